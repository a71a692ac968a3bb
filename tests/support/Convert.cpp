/*
 * Runs a CTextConverter over a string held in memory and hands back what it produced. Conversions
 * write into a local buffer that is copied into the result, while the statistics and detection
 * helpers pass a null output and Autodetect for both types.
 */
#include "tests/support/Convert.h"

#include <vector>

#include "app/TextConverter.h"

namespace zv::test {

MemoryResult ConvertMemory(const std::string& src, TextType from, TextType to, bool referencePath) {
  return ConvertMemory(src, from, to, referencePath, [](CTextConverter&) {});
}

MemoryResult ConvertMemory(const std::string& src, TextType from, TextType to, bool referencePath,
                           const std::function<void(CTextConverter&)>& setup) {
  // Four output bytes for each source byte plus two: a 10-byte source gets 42, and an empty one
  // still gets a real buffer.
  std::vector<std::uint8_t> out(4 * src.size() + 2, 0);
  CTextConverter job(reinterpret_cast<const std::uint8_t*>(src.data()),
                     static_cast<std::int32_t>(src.size()), from, out.data(), to, 0, 0);
  job.SetDestCapacity(out.size());
  job.UseReferencePath(referencePath);
  // Runs last before Convert, so setup can override the capacity and path chosen above.
  setup(job);
  const int ok = job.Convert();
  // The length comes from BytesWritten, so zero bytes inside the output are kept and the unused
  // tail is dropped.
  return {ok, std::string(reinterpret_cast<const char*>(out.data()), job.BytesWritten())};
}

std::string Converted(const std::string& src, TextType from, TextType to) {
  // Drops ok, so a failed run shows up here only through its text.
  return ConvertMemory(src, from, to).text;
}

std::string Statistics(const std::string& src) {
  CTextConverter job(reinterpret_cast<const std::uint8_t*>(src.data()),
                     static_cast<std::int32_t>(src.size()), TextTypes::Autodetect, nullptr,
                     TextTypes::Autodetect, 0, 0);
  std::string text;
  job.CollectStatistics(&text);
  return text;
}

TextType Detect(const std::string& src) {
  CTextConverter job(reinterpret_cast<const std::uint8_t*>(src.data()),
                     static_cast<std::int32_t>(src.size()), TextTypes::Autodetect, nullptr,
                     TextTypes::Autodetect, 0, 0);
  TextType t = 0;
  job.DetectSourceType(&t);
  return t;
}

}  // namespace zv::test
