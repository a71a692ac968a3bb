// The automation object: classifies and converts a text in memory. It works on byte strings;
// the transport (the session bus) maps characters to bytes before and after a call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

class CZarvendiAutoProxy {
 public:
  // The result of a failed autodetection.
  static constexpr std::string_view kAutodetectError = "!ERROR!";

  // The statistics text of the first nLength bytes of lpszText, or "!ERROR!" when the
  // statistics pass fails. The two reserved strings are not used.
  std::string AutodetectTextType(std::string_view lpszReserved1, std::string_view lpszReserved2,
                                 std::string_view lpszText, std::int32_t nLength) const;

  // The first nLength bytes of lpszText converted from nSrcType (255: detect it first) to
  // nDestType, cut at the first zero byte; the empty string when the conversion fails.
  // Types are those of the original interface (0-4, 255 as source): 5 (UTF-8) counts as an
  // unknown type, and detection never answers UTF-8. The two reserved strings are not used.
  std::string ConvertText(std::string_view lpszReserved1, std::string_view lpszReserved2,
                          std::string_view lpszText, std::int32_t nLength, std::int32_t nSrcType,
                          std::int32_t nDestType) const;

  // The length a call works with: nLength kept within the bytes that arrived, so a negative
  // length counts as 0 and a length beyond the text as the text's own length.
  static std::int32_t UsableLength(std::string_view text, std::int32_t nLength);
};

}  // namespace zv
