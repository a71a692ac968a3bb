// Builds control files byte by byte for the tests of the batch run.
#pragma once

#include <cstdint>
#include <string>

namespace zv::test {

inline std::string LE32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}
inline std::string LE16(std::uint16_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8)};
}
// A text field as written: length, then the bytes given (terminator included by the caller).
inline std::string RawText(const std::string& bytes) {
  return LE32(static_cast<std::uint32_t>(bytes.size())) + bytes;
}
// A well-formed text field: the characters and their terminating zero byte.
inline std::string Text(const std::string& chars) { return RawText(chars + std::string(1, '\0')); }

struct ControlFileBytes {
  std::string magic = "Zarv";
  std::uint32_t version = 1;
  std::string reserved1 = Text("");
  std::string reserved2 = Text("");
  std::string src = Text("");
  std::uint16_t srcType = 0;
  std::string dest = Text("");
  std::uint16_t destType = 1;
  std::uint32_t progress = 0;
  std::uint32_t notify = 0;
  std::string trailing;

  std::string Bytes() const {
    return magic + LE32(version) + reserved1 + reserved2 + src + LE16(srcType) + dest +
           LE16(destType) + LE32(progress) + LE32(notify) + trailing;
  }
};

}  // namespace zv::test
