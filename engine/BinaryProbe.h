// The rule by which every front end tells a binary file from a text: a NUL byte among the
// first kBinaryProbeBytes bytes. Text in any of the program's types holds none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zv {

inline constexpr std::size_t kBinaryProbeBytes = 64 * 1024;

// Whether a text whose first bytes are p[0, n) is binary; only the first kBinaryProbeBytes
// of them count.
inline bool LooksBinary(const std::uint8_t* p, std::size_t n) {
  return n > 0 && std::memchr(p, 0, n < kBinaryProbeBytes ? n : kBinaryProbeBytes) != nullptr;
}

}  // namespace zv
