// Remembered verdicts of the restoration rules, keyed by the word around the pair.
//
// Every byte a rule compares is a word byte (IsWordByte: an ASCII letter or a byte 0x80-0xFF,
// where all spellings of the special letters lie), and every test it makes stops at the first
// other byte: a fragment holding a non-word byte cannot match, a letter count ends there. So
// once a byte that ends the word is in view on each side of the pair, the verdict is fixed by
// the word bytes between those two ends, the pair's place in them and the last-step record;
// what lies beyond the ends, and how much of it the queues hold, cannot change it. Natural
// text repeats its words, so a bulk run asks each rule once per word and remembers the answer.
//
// The key is a window of bytes around the pair with every byte outside the word set to 0
// (never a word byte): sixteen bytes from seven before the pair for a word with at most six
// bytes on either side of it (most words), else the sixteen bytes before the pair and the
// sixteen from it on. A word with more than 15 bytes before the pair or more than 13 after
// it, or whose ends are not in view, gets no key; its pairs go to their rules every time.
// The first and the last byte of a window are therefore always 0 in a key: the first
// carries the last-step record, and the last holds the verdict in the table. Short and long
// keys have tables of their own.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/restore/ContextTests.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zv {

// A verdict is kept as one byte that is never 0 (PairVerdict::Packed, PairCount::Packed).
class CVerdictCache {
 public:
  static constexpr std::int32_t kSide = 16;

  struct Key {
    alignas(16) std::uint8_t bytes[2 * kSide];  // the window; a short key uses the first half
    std::uint8_t record;                        // goes into the window's first byte
    std::uint32_t set;                          // where in its table it belongs
    bool wide;                                  // a long key
  };

  // The key of the pair at `pair`: `before` points just past the last byte in view before the
  // pair, with `beforeCount` bytes in view; `pairCount` bytes are in view from the pair on.
  // `record` is the last-step record (0-6, or 7 for none). False when there is no key. The
  // nine bytes from `before` on must be readable, whatever they hold.
  static bool MakeKey(const std::uint8_t* before, std::int32_t beforeCount,
                      const std::uint8_t* pair, std::int32_t pairCount, std::uint8_t record,
                      Key& key) {
    if (beforeCount >= kShortBefore && pairCount >= kSide - kShortBefore &&
        MakeShortKey(before, pair, record, key))
      return true;
    return MakeLongKey(before, beforeCount, pair, pairCount, record, key);
  }

  // The packed verdict remembered for the key, or 0. The record is compared apart from the
  // word, which is known sooner.
  std::uint8_t Find(const Key& key) const {
    if (key.wide) {
      if (!m_long) return 0;
      const LongSlot* set = &m_long[key.set * kWays];
      for (int w = 0; w < kWays; ++w)
        if (SameWindow(set[w].bytes, key.bytes, 0xFFFEu) && SameWindow(set[w].bytes + kSide, key.bytes + kSide) &&
            set[w].bytes[0] == key.record)
          return set[w].bytes[2 * kSide - 1];
      return 0;
    }
    if (!m_short) return 0;
    const ShortSlot* set = &m_short[key.set * kWays];
    for (int w = 0; w < kWays; ++w)
      if (SameWindow(set[w].bytes, key.bytes, 0x7FFEu) && set[w].bytes[0] == key.record)
        return set[w].bytes[kSide - 1];
    return 0;
  }

  // Remembers the verdict in the first way of its set; what was there moves to the second.
  void Store(const Key& key, std::uint8_t packed) {
    if (key.wide) {
      if (!m_long) m_long = std::make_unique<LongSlot[]>(kSets * kWays);
      LongSlot* set = &m_long[key.set * kWays];
      set[1] = set[0];
      std::memcpy(set[0].bytes, key.bytes, 2 * kSide - 1);
      set[0].bytes[0] = key.record;
      set[0].bytes[2 * kSide - 1] = packed;
    } else {
      if (!m_short) m_short = std::make_unique<ShortSlot[]>(kSets * kWays);
      ShortSlot* set = &m_short[key.set * kWays];
      set[1] = set[0];
      std::memcpy(set[0].bytes, key.bytes, kSide - 1);
      set[0].bytes[0] = key.record;
      set[0].bytes[kSide - 1] = packed;
    }
  }

  // Forgets every verdict, as a new pass (with its own target type) must. An empty slot is
  // all zero, which no key is: the pair's bytes are letters.
  void Clear() {
    if (m_short) std::memset(static_cast<void*>(m_short.get()), 0, sizeof(ShortSlot) * kSets * kWays);
    if (m_long) std::memset(static_cast<void*>(m_long.get()), 0, sizeof(LongSlot) * kSets * kWays);
  }

 private:
  static constexpr std::int32_t kShortBefore = 7;  // window bytes before the pair in a short key

  // The short key: the window from kShortBefore bytes before the pair, when the word has a
  // non-word byte (or its end) within it on both sides.
  static bool MakeShortKey(const std::uint8_t* before, const std::uint8_t* pair, std::uint8_t record,
                           Key& key) {
    // The bytes before the pair and those from it on may lie in different buffers; when they
    // do not, the window is read where it stands.
    alignas(16) std::uint8_t joined[kSide];
    const std::uint8_t* window = before - kShortBefore;
    if (before != pair) {
#if defined(__SSE2__)
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
      const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pair));
      _mm_store_si128(reinterpret_cast<__m128i*>(joined),
                      _mm_or_si128(_mm_srli_si128(_mm_slli_si128(b, kSide - kShortBefore), kSide - kShortBefore),
                                   _mm_slli_si128(f, kShortBefore)));
#else
      std::memcpy(joined, window, kShortBefore);
      std::memcpy(joined + kShortBefore, pair, kSide - kShortBefore);
#endif
      window = joined;
    }
    const std::uint32_t word = WordMask(window);
    const std::uint32_t gapsB = ~word & ((1u << kShortBefore) - 1);
    const std::uint32_t gapsF = ~word & 0xFFFFu & (0xFFFFu << (kShortBefore + 2));
    if (gapsB == 0 || gapsF == 0) return false;
    const int first = 32 - __builtin_clz(gapsB);
    const int end = __builtin_ctz(gapsF);
    key.set = static_cast<std::uint32_t>(KeepWord(window, first, end, key.bytes) >> (64 - kSetBits));
    key.record = record;
    key.wide = false;
    return true;
  }

  // The long key: the sixteen bytes before the pair and the sixteen from it on.
  static bool MakeLongKey(const std::uint8_t* before, std::int32_t beforeCount, const std::uint8_t* pair,
                          std::int32_t pairCount, std::uint8_t record, Key& key) {
    if (beforeCount < kSide || pairCount < kSide) return false;
    const std::uint32_t gapsB = ~WordMask(before - kSide) & 0xFFFFu;
    const std::uint32_t gapsF = ~WordMask(pair) & 0xFFFCu;  // the pair itself is two letters
    if (gapsB == 0 || gapsF == 0) return false;
    const int first = 32 - __builtin_clz(gapsB);  // where the word begins before the pair
    const int end = __builtin_ctz(gapsF);         // where it ends after the pair
    const std::uint64_t h = KeepWord(before - kSide, first, kSide, key.bytes) +
                            KeepWord(pair, 0, end, key.bytes + kSide) * 0x165667B19E3779F9ull;
    key.set = static_cast<std::uint32_t>(h >> (64 - kSetBits));
    key.record = record;
    key.wide = true;
    return true;
  }

  // A bit for every word byte of the sixteen at p.
  static std::uint32_t WordMask(const std::uint8_t* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Lower-case letters start at -128 after the shift; 0x80-0xFF are negative as they are.
    const __m128i shifted = _mm_add_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)),
                                         _mm_set1_epi8(static_cast<char>(0x80 - 'a')));
    const __m128i letter = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + 26)));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(letter, _mm_cmplt_epi8(v, _mm_setzero_si128()))));
#else
    std::uint32_t mask = 0;
    for (int i = 0; i < kSide; ++i) mask |= static_cast<std::uint32_t>(IsWordByte(p[i])) << i;
    return mask;
#endif
  }

  // Writes the sixteen bytes at p to `out` with those outside [first, end) set to 0 (first is
  // never 0 where a record will go) and returns a hash of them.
  static std::uint64_t KeepWord(const std::uint8_t* p, int first, int end, std::uint8_t* out) {
#if defined(__SSE2__)
    const __m128i keep =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kLaneMasks + 32 - first)),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLaneMasks + 16 - end)));
    const __m128i word = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), keep);
    _mm_store_si128(reinterpret_cast<__m128i*>(out), word);
    const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(word));
    const auto high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(word, word)));
#else
    for (int i = 0; i < kSide; ++i) out[i] = (i >= first && i < end) ? p[i] : 0;
    std::uint64_t low;
    std::uint64_t high;
    std::memcpy(&low, out, 8);
    std::memcpy(&high, out + 8, 8);
#endif
    return (low * 0x9E3779B97F4A7C15ull) ^ (high * 0xC2B2AE3D27D4EB4Full);
  }

  // Whether sixteen bytes of a slot hold the sixteen of a key; `compared` leaves out the last
  // by default (the verdict, where a slot ends).
  static bool SameWindow(const std::uint8_t* slot, const std::uint8_t* key, unsigned compared = 0x7FFFu) {
#if defined(__SSE2__)
    const __m128i eq = _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(slot)),
                                      _mm_load_si128(reinterpret_cast<const __m128i*>(key)));
    return (static_cast<unsigned>(_mm_movemask_epi8(eq)) & compared) == compared;
#else
    for (int i = 0; i < kSide; ++i)
      if (((compared >> i) & 1u) != 0 && slot[i] != key[i]) return false;
    return true;
#endif
  }

  // Sixteen bytes from kLaneMasks + 16 - n are 0xFF in the first n lanes and 0 after them;
  // from kLaneMasks + 32 - n they are 0 in the first n lanes and 0xFF after them.
  static constexpr std::uint8_t kLaneMasks[48] = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

  // 2048 sets of two ways in each table: 64 KiB of short keys, 128 KiB of long ones.
  static constexpr int kSetBits = 11;
  static constexpr std::int32_t kSets = 1 << kSetBits;
  static constexpr std::int32_t kWays = 2;
  struct ShortSlot {
    alignas(16) std::uint8_t bytes[kSide];  // the key, its last byte the packed verdict
  };
  struct LongSlot {
    alignas(32) std::uint8_t bytes[2 * kSide];  // the key, its last byte the packed verdict
  };
  std::unique_ptr<ShortSlot[]> m_short;
  std::unique_ptr<LongSlot[]> m_long;
};

}  // namespace zv
