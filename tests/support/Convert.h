// Converts a byte string in memory mode, as most engine tests need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/QueryPace.h"
#include "engine/TextTypes.h"
#include "engine/Utf8.h"

namespace zv {
class CTextConverter;
}

namespace zv::test {

// A clock that stands still for ConversionJob::SetQueryClock: a watched run then asks only
// after refills, so the messages it sends do not depend on how fast the machine is.
inline QueryPace::Clock::time_point StillClock() { return QueryPace::Clock::time_point{}; }

struct MemoryResult {
  int ok;
  std::string text;
};

// Memory-mode conversion of src from type `from` to type `to` (no windows).
MemoryResult ConvertMemory(const std::string& src, TextType from, TextType to,
                           bool referencePath = false);
// The same with the job's choices made by `setup` before the run.
MemoryResult ConvertMemory(const std::string& src, TextType from, TextType to, bool referencePath,
                           const std::function<void(CTextConverter&)>& setup);
// Shorthand: the converted text of a run expected to succeed.
std::string Converted(const std::string& src, TextType from, TextType to);
// The statistics text of a statistics-only job over src.
std::string Statistics(const std::string& src);
// The type DetectSourceType finds for src (255 on failure).
TextType Detect(const std::string& src);

// text in UTF-8.
inline std::string Utf8Text(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    std::uint8_t u[4];
    out.append(reinterpret_cast<const char*>(u), static_cast<std::size_t>(utf8::Encode(c, u)));
  }
  return out;
}

}  // namespace zv::test
