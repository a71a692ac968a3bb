// Tables and scans behind the bulk steps of the driver: runs of bytes that no rule needs to
// see are moved in one go, and only candidate pairs go through the per-character step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/CountNewlines.h"
#include "engine/EnginePath.h"
#include "engine/TextTypes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Writes table[b] for every byte b of in[0, n) to out. The table must map every ASCII byte to
// itself: ASCII is copied in blocks, and only the other bytes are looked up. Sixteen bytes at
// once where the processor allows, eight otherwise; both give the same bytes.
inline void TranslateBytesPortable(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                                   const std::uint8_t* table) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, in + i, 8);
    std::memcpy(out + i, &w, 8);
    for (std::uint64_t high = w & kHigh; high != 0; high &= high - 1) {
      const std::size_t k = i + static_cast<std::size_t>(__builtin_ctzll(high) >> 3);
      out[k] = table[in[k]];
    }
  }
  for (; i < n; ++i) out[i] = table[in[i]];
}

// TranslateBytes for a table in which a byte whose character the target lacks becomes 0 (no
// other byte from 0x80 up does): translates up to the first such byte and returns where it
// stands (or n), with the line ends before it counted in the same look when CountLines.
struct Translated {
  std::size_t at;
  std::uint64_t newlines;
};
template <bool CountLines>
Translated TranslateBytesUntilFailing(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                                      const std::uint8_t* table) {
  std::size_t i = 0;
  std::uint64_t newlines = 0;
#if defined(__SSE2__)
  if (!PortableScans()) {
    // Newlines are counted down in byte lanes (a match is -1), added up at most every 255
    // blocks, as CountNewlines does.
    const __m128i zero = _mm_setzero_si128();
    const __m128i nl = _mm_set1_epi8('\n');
    auto add = [&](__m128i lanes) {
      const __m128i sums = _mm_sad_epu8(lanes, zero);
      newlines += static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
                  static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    };
    while (i + 16 <= n) {
      __m128i lanes = zero;
      for (int block = 0; block < 255 && i + 16 <= n; ++block, i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
        for (unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v)); high != 0;
             high &= high - 1) {
          const std::size_t k = i + static_cast<std::size_t>(__builtin_ctz(high));
          out[k] = table[in[k]];
          if (out[k] == 0) {
            if (!CountLines) return {k, 0};
            add(lanes);
            return {k, newlines + CountNewlines(in + i, k - i)};
          }
        }
        if (CountLines) lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, nl));
      }
      if (CountLines) add(lanes);
    }
  }
#endif
  for (; i < n; ++i) {
    out[i] = in[i] < 0x80 ? in[i] : table[in[i]];
    if (in[i] >= 0x80 && out[i] == 0) break;
    if (in[i] == '\n') ++newlines;
  }
  return {i, newlines};
}

// Bytes that may open a transliterated pair: a A o O u U (before 'e') and s (before 's' or
// 'z').
struct PairStartTable {
  bool starts[256];
};
constexpr PairStartTable MakePairStarts() {
  PairStartTable t{};
  for (char c : {'a', 'A', 'o', 'O', 'u', 'U', 's'}) t.starts[static_cast<unsigned char>(c)] = true;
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
// and the letter it is in the last row that holds it (-1 for none).
struct CountEntry {
  std::uint8_t rows;
  std::int8_t letter;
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
        t.e[b].letter = static_cast<std::int8_t>(i);
      }
    }
  }
  return t;
}
inline constexpr CountTable kCountTable = MakeCountTable();

// The candidate pairs that begin in p[0, 16), a bit per position: pairs b0 b1 that the
// conversion step offers for source type src, or for src 255 (Autodetect) those that the
// statistics step offers. Reads p[0, 17). Sixteen positions at once where the processor
// allows, one by one otherwise; both give the same answer.
inline unsigned CandidateMaskPortable(const std::uint8_t* p, TextType src) {
  const bool counting = src == TextTypes::Autodetect;
  unsigned mask = 0;
  for (int i = 0; i < 16; ++i)
    if (counting ? IsCountCandidate(p[i], p[i + 1]) : IsConvertCandidate(p[i], p[i + 1], src))
      mask |= 1u << i;
  return mask;
}

// The same for pairs in any case ("ae", "AE", "aE" ...), where pairs in capitals are judged
// too: the conversion step offers each of them, and takes those that are no pair as they are.
inline unsigned CandidateMaskAnyCase(const std::uint8_t* p, TextType src) {
  std::uint8_t lower[17];
  for (int i = 0; i < 17; ++i) lower[i] = static_cast<std::uint8_t>(p[i] | 0x20);
  unsigned mask = 0;
  for (int i = 0; i < 16; ++i)
    if (IsConvertCandidate(lower[i], lower[i + 1], src)) mask |= 1u << i;
  return mask;
}
inline unsigned CandidateMask(const std::uint8_t* p, TextType src) {
#if defined(__SSE2__)
  if (PortableScans()) return CandidateMaskPortable(p, src);
  const bool counting = src == TextTypes::Autodetect;
  const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
  // Only 'A' and 'a' give 'a' with the case bit set, and so on for o and u.
  const __m128i lower = _mm_or_si128(b0, _mm_set1_epi8(0x20));
  const __m128i vowel = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(lower, _mm_set1_epi8('a')),
                                                  _mm_cmpeq_epi8(lower, _mm_set1_epi8('o'))),
                                     _mm_cmpeq_epi8(lower, _mm_set1_epi8('u')));
  __m128i second = _mm_setzero_si128();
  if (counting || src == TextTypes::StandardSs)
    second = _mm_or_si128(second, _mm_cmpeq_epi8(b1, _mm_set1_epi8('s')));
  if (counting || src == TextTypes::StandardSz)
    second = _mm_or_si128(second, _mm_cmpeq_epi8(b1, _mm_set1_epi8('z')));
  const __m128i stop = _mm_or_si128(_mm_and_si128(vowel, _mm_cmpeq_epi8(b1, _mm_set1_epi8('e'))),
                                    _mm_and_si128(_mm_cmpeq_epi8(b0, _mm_set1_epi8('s')), second));
  return static_cast<unsigned>(_mm_movemask_epi8(stop));
#else
  return CandidateMaskPortable(p, src);
#endif
}

// The bytes from 0x80 up in p[0, 16), a bit per position.
inline unsigned HighBytesPortable(const std::uint8_t* p) {
  unsigned mask = 0;
  for (int i = 0; i < 16; ++i) mask |= static_cast<unsigned>(p[i] >> 7) << i;
  return mask;
}
inline unsigned HighBytes(const std::uint8_t* p) {
#if defined(__SSE2__)
  if (PortableScans()) return HighBytesPortable(p);
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
#else
  return HighBytesPortable(p);
#endif
}

inline void TranslateBytes(const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                           const std::uint8_t* table) {
#if defined(__SSE2__)
  if (PortableScans()) {
    TranslateBytesPortable(in, n, out, table);
    return;
  }
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    for (unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v)); high != 0; high &= high - 1) {
      const std::size_t k = i + static_cast<std::size_t>(__builtin_ctz(high));
      out[k] = table[in[k]];
    }
  }
  TranslateBytesPortable(in + i, n - i, out + i, table);
#else
  TranslateBytesPortable(in, n, out, table);
#endif
}

// The candidate pairs that begin in p[0, 64), a bit per position, as CandidateMask (or, with
// anyCase, CandidateMaskAnyCase) has them. Reads p[0, 65).
inline std::uint64_t CandidateMask64(const std::uint8_t* p, TextType src, bool anyCase) {
  std::uint64_t mask = 0;
  for (int k = 0; k < 4; ++k)
    mask |= static_cast<std::uint64_t>(anyCase ? CandidateMaskAnyCase(p + 16 * k, src)
                                               : CandidateMask(p + 16 * k, src))
            << (16 * k);
  return mask;
}

// Copies n bytes from src to dest in sixteen-byte blocks, at least two of them: it may read
// and write up to 31 bytes beyond n, so both buffers must have that room. Short runs between
// candidate pairs are the common case: this costs no call, and runs of up to 32 bytes no
// loop. `portable`: a plain copy, as on a processor without SSE2.
inline void CopyWithSlack(std::uint8_t* dest, const std::uint8_t* src, std::size_t n,
                          [[maybe_unused]] bool portable) {
#if defined(__SSE2__)
  if (portable) {
    std::memcpy(dest, src, n);
    return;
  }
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), a);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + 16), b);
  for (std::size_t i = 32; i < n; i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
#else
  std::memcpy(dest, src, n);
#endif
}

}  // namespace zv::bulk
