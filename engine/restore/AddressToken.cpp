#include "engine/restore/AddressToken.h"

#include <cstring>
#include <string_view>

#include "engine/TextTypes.h"

namespace zv {

namespace {

constexpr bool EndsToken(std::uint8_t b) { return b <= 0x20; }
constexpr bool IsDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }
// A byte that may stand next to '@', before '.' or around an extension: a letter, a digit or
// a byte from 0x80 up (a special letter in any of the encodings).
constexpr bool IsNameByte(std::uint8_t b) { return IsLetter(b) || IsDigit(b) || b >= 0x80; }
constexpr std::uint8_t Lower(std::uint8_t b) {
  return b >= 'A' && b <= 'Z' ? static_cast<std::uint8_t>(b + ('a' - 'A')) : b;
}

// Extensions longer than four bytes that count as well, in lower case.
// clang-format off
constexpr std::string_view kLongExtensions[] = {
    "xhtml",
    "shtml",
    "patch",
    "class",
    "desktop",
    "service",
    "markdown",
};
// clang-format on

// Whether the `length` bytes at p begin with an extension that ends there or before a byte
// that is no name byte.
bool StartsWithExtension(const std::uint8_t* p, std::int32_t length) {
  std::int32_t n = 0;
  while (n < length && IsNameByte(p[n])) ++n;
  if (n == 0) return false;
  const std::string_view ext(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
  if (n <= 4) {
    bool lower = false;
    bool upper = false;
    for (std::int32_t k = 0; k < n; ++k) {
      if (p[k] >= 'a' && p[k] <= 'z') {
        lower = true;
      } else if (p[k] >= 'A' && p[k] <= 'Z') {
        upper = true;
      } else if (!IsDigit(p[k])) {
        return false;  // a byte from 0x80 up: a word, not an extension
      }
    }
    return lower != upper;
  }
  for (std::string_view known : kLongExtensions)
    if (ext == known) return true;
  return false;
}

bool IsWww(const std::uint8_t* token, std::int32_t dot) {
  if (dot < 3) return false;
  for (std::int32_t k = 1; k <= 3; ++k)
    if (Lower(token[dot - k]) != 'w') return false;
  return dot == 3 || !IsNameByte(token[dot - 4]);
}

}  // namespace

bool AddressToken::IsAddress(const std::uint8_t* token, std::int32_t length) {
  for (std::int32_t p = 0; p < length; ++p) {
    switch (token[p]) {
      case '@':
        if (p > 0 && p + 1 < length && IsNameByte(token[p - 1]) && IsNameByte(token[p + 1]))
          return true;
        break;
      case ':':
        if (p > 0 && p + 2 < length && IsLetter(token[p - 1]) && token[p + 1] == '/' &&
            token[p + 2] == '/')
          return true;
        break;
      case '.':
        if (IsWww(token, p)) return true;
        if (p > 0 && IsNameByte(token[p - 1]) && StartsWithExtension(token + p + 1, length - p - 1))
          return true;
        break;
      default: break;
    }
  }
  return false;
}

bool AddressToken::Holds(const std::uint8_t* before, std::int32_t beforeCount,
                         const std::uint8_t* pair, std::int32_t pairCount) {
  std::int32_t back = 0;
  while (back < beforeCount && !EndsToken(before[-1 - back]))
    if (++back > kReach) return true;
  std::int32_t ahead = 0;
  while (ahead < pairCount && !EndsToken(pair[ahead]))
    if (back + ++ahead > kReach) return true;
  std::uint8_t token[kReach];
  std::memcpy(token, before - back, static_cast<std::size_t>(back));
  std::memcpy(token + back, pair, static_cast<std::size_t>(ahead));
  return IsAddress(token, back + ahead);
}

}  // namespace zv
