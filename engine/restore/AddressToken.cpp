#include "engine/restore/AddressToken.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/TextTypes.h"

namespace zv {

namespace {

constexpr bool EndsToken(std::uint8_t b) { return b <= 0x20; }

// What a byte is to the scan of a token: its end, or one of the marks that every address
// holds.
constexpr std::uint8_t kEnds = 1;
constexpr std::uint8_t kMarks = 2;
struct TokenClass {
  std::uint8_t of[256] = {};
  constexpr TokenClass() {
    for (int b = 0; b < 256; ++b) of[b] = EndsToken(static_cast<std::uint8_t>(b)) ? kEnds : 0;
    for (const std::uint8_t mark : {std::uint8_t{'@'}, std::uint8_t{':'}, std::uint8_t{'.'}})
      of[mark] = kMarks;
  }
};
constexpr TokenClass kTokenClass;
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

#if defined(__SSE2__)
namespace {

// The bytes of 16 at p that end a token (0x00-0x20) and those that are marks, as bit masks.
struct Lanes {
  unsigned ends;
  unsigned marks;
};
inline Lanes Classify(const std::uint8_t* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i ends = _mm_cmpeq_epi8(_mm_max_epu8(v, space), space);
  const __m128i marks = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('@')), _mm_cmpeq_epi8(v, _mm_set1_epi8(':'))),
      _mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
  return {static_cast<unsigned>(_mm_movemask_epi8(ends)),
          static_cast<unsigned>(_mm_movemask_epi8(marks))};
}

}  // namespace
#endif

bool AddressToken::Holds(const std::uint8_t* before, std::int32_t beforeCount,
                         const std::uint8_t* pair, std::int32_t pairCount) {
  // Most tokens of prose hold none of '@', ':' and '.', which every address has: those are
  // told apart by one look at each byte, without a copy; most words take one look of sixteen
  // bytes on each side.
  std::uint8_t seen = 0;
  std::int32_t back = -1;
  std::int32_t ahead = -1;
#if defined(__SSE2__)
  if (beforeCount >= 16) {
    const Lanes l = Classify(before - 16);
    if (l.ends != 0) {
      back = 15 - (31 - __builtin_clz(l.ends));  // bytes after the last end
      if (l.marks >> (16 - back)) seen |= kMarks;
    }
  }
  if (pairCount >= 16) {
    const Lanes l = Classify(pair);
    if (l.ends != 0) {
      ahead = __builtin_ctz(l.ends);
      if (l.marks & ((1u << ahead) - 1)) seen |= kMarks;
    }
  }
#endif
  if (back < 0) {
    back = 0;
    const std::int32_t limit = std::min(beforeCount, kReach + 1);
    for (; back < limit; ++back) {
      const std::uint8_t c = kTokenClass.of[before[-1 - back]];
      if (c & kEnds) break;
      seen |= c;
    }
    if (back > kReach) return true;
  }
  if (ahead < 0) {
    ahead = 0;
    const std::int32_t limit = std::min(pairCount, kReach + 1 - back);
    for (; ahead < limit; ++ahead) {
      const std::uint8_t c = kTokenClass.of[pair[ahead]];
      if (c & kEnds) break;
      seen |= c;
    }
  }
  if (back + ahead > kReach) return true;
  if (!(seen & kMarks)) return false;
  std::uint8_t token[kReach];
  std::memcpy(token, before - back, static_cast<std::size_t>(back));
  std::memcpy(token + back, pair, static_cast<std::size_t>(ahead));
  return IsAddress(token, back + ahead);
}

}  // namespace zv
