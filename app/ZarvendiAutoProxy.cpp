#include "app/ZarvendiAutoProxy.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "app/TextConverter.h"

namespace zv {

namespace {

// A string_view may carry a null pointer (the empty default); the converter takes a null
// source as "not ready", so an empty text points at a real, empty block instead.
const std::uint8_t* Bytes(std::string_view text) {
  static const std::uint8_t kEmpty[1] = {0};
  return text.data() ? reinterpret_cast<const std::uint8_t*>(text.data()) : kEmpty;
}

// The interface knows the five original types and 255. UTF-8 is handed to the engine as a
// type it does not know, so it fails exactly where any other unknown type fails.
constexpr TextType kUnknownType = -1;
TextType InterfaceType(std::int32_t t) { return t == TextTypes::UTF8 ? kUnknownType : t; }

}  // namespace

std::int32_t CZarvendiAutoProxy::UsableLength(std::string_view text, std::int32_t nLength) {
  if (nLength <= 0) return 0;
  const std::size_t arrived =
      std::min<std::size_t>(text.size(), std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(
      std::min<std::size_t>(static_cast<std::size_t>(nLength), arrived));
}

std::string CZarvendiAutoProxy::AutodetectTextType(std::string_view /*lpszReserved1*/,
                                                   std::string_view /*lpszReserved2*/,
                                                   std::string_view lpszText,
                                                   std::int32_t nLength) const {
  const std::int32_t length = UsableLength(lpszText, nLength);
  try {
    CTextConverter converter(Bytes(lpszText), length, TextTypes::Autodetect, nullptr,
                             TextTypes::Autodetect, 0, 0);
    converter.SetDetectUtf8(false);
    std::string statistics;
    if (converter.CollectStatistics(&statistics) == 1) return statistics;
    // The partial statistics of a failed pass are dropped.
    return std::string(kAutodetectError);
  } catch (const std::bad_alloc&) {
    return std::string(kAutodetectError);
  }
}

std::string CZarvendiAutoProxy::ConvertText(std::string_view /*lpszReserved1*/,
                                            std::string_view /*lpszReserved2*/,
                                            std::string_view lpszText, std::int32_t nLength,
                                            std::int32_t nSrcType, std::int32_t nDestType) const {
  const std::int32_t length = UsableLength(lpszText, nLength);
  // Every source byte gives at most two target bytes; two more zero bytes keep the result
  // terminated.
  const std::size_t regionSize = 2 * static_cast<std::size_t>(length) + 2;
  std::unique_ptr<std::uint8_t[]> region(new (std::nothrow) std::uint8_t[regionSize]);
  if (!region) return std::string();
  std::memset(region.get(), 0, regionSize);
  try {
    CTextConverter converter(Bytes(lpszText), length, InterfaceType(nSrcType), region.get(),
                             InterfaceType(nDestType), 0, 0);
    converter.SetDestCapacity(regionSize - 2);
    // Detection chooses among the five original types only. The text came as characters in
    // the Windows code page, so a transliteration's other characters are Windows ones.
    converter.SetDetectUtf8(false);
    converter.SetSourceEncoding(TextTypes::Windows);
    converter.SetTargetEncoding(TextTypes::Windows);
    if (converter.Convert() != 1) return std::string();
  } catch (const std::bad_alloc&) {
    return std::string();
  }
  const std::uint8_t* end = std::find(region.get(), region.get() + regionSize, 0);
  return std::string(reinterpret_cast<const char*>(region.get()),
                     static_cast<std::size_t>(end - region.get()));
}

}  // namespace zv
