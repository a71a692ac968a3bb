// Tables and scans behind the bulk steps of the driver: runs of bytes that no rule needs to
// see are moved in one go, and only candidate pairs go through the per-character step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/TextTypes.h"

namespace zv::bulk {

// Length of the leading run of ASCII bytes (below 0x80) in p[0, n). No code page has a
// special letter there, so such a run converts to itself.
inline std::size_t AsciiRun(const std::uint8_t* p, std::size_t n) {
  std::size_t i = 0;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  while (i + 8 <= n) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & kHigh) break;
    i += 8;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// Bytes that may open a transliterated pair: a A o O u U (before 'e') and s (before 's' or
// 'z').
struct PairStartTable {
  bool starts[256];
};
constexpr PairStartTable MakePairStarts() {
  PairStartTable t{};
  for (unsigned char c : {'a', 'A', 'o', 'O', 'u', 'U', 's'}) t.starts[c] = true;
  return t;
}
inline constexpr PairStartTable kPairStarts = MakePairStarts();

// Whether b0 b1 is a pair that the conversion step offers for source type src.
inline bool IsConvertCandidate(std::uint8_t b0, std::uint8_t b1, TextType src) {
  return TransliterationCandidate(b0, b1, src) >= 0;
}
// Whether b0 b1 is a pair that the statistics step offers: the vowel pairs, "ss" and "sz".
inline bool IsCountCandidate(std::uint8_t b0, std::uint8_t b1) {
  if (b0 == 's') return b1 == 's' || b1 == 'z';
  return b1 == 'e' && kPairStarts.starts[b0];
}

// Code-page hits of one byte for the statistics step: a bit per row (DOS, Windows, Mac-OS)
// and the index in the last row that holds it.
struct CountEntry {
  std::uint8_t rows;
  std::int8_t lastIndex;
};
struct CountTable {
  CountEntry e[256];
};
constexpr CountTable MakeCountTable() {
  CountTable t{};
  for (int b = 0; b < 256; ++b) {
    t.e[b] = {0, -1};
    for (int row = 0; row < 3; ++row) {
      const int i = kCodePageIndex.index[row][b];
      if (i >= 0) {
        t.e[b].rows = static_cast<std::uint8_t>(t.e[b].rows | (1u << row));
        t.e[b].lastIndex = static_cast<std::int8_t>(i);
      }
    }
  }
  return t;
}
inline constexpr CountTable kCountTable = MakeCountTable();

}  // namespace zv::bulk
