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
// The key is the sixteen bytes in view before the pair and the sixteen from the pair on, with
// every byte outside the word set to 0 (never a word byte). A word with more than 15 bytes
// before the pair or more than 13 after it, or whose ends are not in view, gets no key; its
// pairs go to their rules every time. The first byte before the pair and the last byte from
// it are therefore always 0 in a key: the first carries the last-step record, and the last
// holds the verdict in the table.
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
    alignas(16) std::uint8_t bytes[2 * kSide];  // before the pair, then from the pair on
    std::uint32_t set;  // where in the table it belongs
  };

  // The key of the pair at `pair`: `before` points just past the last byte in view before the
  // pair, with `beforeCount` bytes in view; `pairCount` bytes are in view from the pair on.
  // `record` is the last-step record (0-6, or 7 for none). False when there is no key.
  static bool MakeKey(const std::uint8_t* before, std::int32_t beforeCount,
                      const std::uint8_t* pair, std::int32_t pairCount, std::uint8_t record,
                      Key& key) {
    if (beforeCount < kSide || pairCount < kSide) return false;
#if defined(__SSE2__)
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(before - kSide));
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pair));
    const auto wordB = static_cast<std::uint32_t>(_mm_movemask_epi8(WordBytes(b)));
    const auto wordF = static_cast<std::uint32_t>(_mm_movemask_epi8(WordBytes(f)));
#else
    std::uint32_t wordB = 0;
    std::uint32_t wordF = 0;
    for (int i = 0; i < kSide; ++i) {
      wordB |= static_cast<std::uint32_t>(IsWordByte(before[i - kSide])) << i;
      wordF |= static_cast<std::uint32_t>(IsWordByte(pair[i])) << i;
    }
#endif
    // The word begins after the last non-word byte before the pair and ends at the first
    // non-word byte after it; both must lie within the sixteen bytes on their side.
    const std::uint32_t gapsB = ~wordB & 0xFFFFu;
    const std::uint32_t gapsF = ~wordF & 0xFFFCu;  // the pair itself is two letters
    if (gapsB == 0 || gapsF == 0) return false;
    const int first = 32 - __builtin_clz(gapsB);  // where the word begins before the pair
    const int end = __builtin_ctz(gapsF);         // where it ends after the pair
#if defined(__SSE2__)
    const __m128i keepB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLaneMasks + 32 - first));
    const __m128i keepF = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLaneMasks + 16 - end));
    const __m128i kb = _mm_or_si128(_mm_and_si128(b, keepB), _mm_cvtsi32_si128(record));
    const __m128i kf = _mm_and_si128(f, keepF);
    _mm_store_si128(reinterpret_cast<__m128i*>(key.bytes), kb);
    _mm_store_si128(reinterpret_cast<__m128i*>(key.bytes + kSide), kf);
    // The eight bytes on each side next to the pair say most about the word: they decide the
    // set, taken from the registers rather than from the key just stored.
    const auto nearBefore = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(kb, kb)));
    const auto nearFrom = static_cast<std::uint64_t>(_mm_cvtsi128_si64(kf));
#else
    for (int i = 0; i < kSide; ++i) {
      key.bytes[i] = i >= first ? before[i - kSide] : 0;
      key.bytes[kSide + i] = i < end ? pair[i] : 0;
    }
    key.bytes[0] = record;
    std::uint64_t nearBefore;
    std::uint64_t nearFrom;
    std::memcpy(&nearBefore, key.bytes + 8, 8);
    std::memcpy(&nearFrom, key.bytes + kSide, 8);
#endif
    const std::uint64_t h = (nearBefore * 0x9E3779B97F4A7C15ull) ^ (nearFrom * 0xC2B2AE3D27D4EB4Full) ^
                            (static_cast<std::uint64_t>(end) << 40) ^ record;
    key.set = static_cast<std::uint32_t>((h * 0x165667B19E3779F9ull) >> (64 - kSetBits));
    return true;
  }

  // The packed verdict remembered for the key, or 0.
  std::uint8_t Find(const Key& key) const {
    if (!m_slots) return 0;
    const Slot* set = &m_slots[key.set * kWays];
    for (int w = 0; w < kWays; ++w)
      if (SameKey(set[w].bytes, key.bytes)) return set[w].bytes[2 * kSide - 1];
    return 0;
  }

  // Remembers the verdict in the first way of its set; what was there moves to the second.
  void Store(const Key& key, std::uint8_t packed) {
    if (!m_slots) m_slots = std::make_unique<Slot[]>(kSets * kWays);
    Slot* set = &m_slots[key.set * kWays];
    set[1] = set[0];
    std::memcpy(set[0].bytes, key.bytes, 2 * kSide - 1);
    set[0].bytes[2 * kSide - 1] = packed;
  }

  // Forgets every verdict, as a new pass (with its own target type) must. An empty slot is
  // all zero, which no key is: the pair's bytes are letters.
  void Clear() {
    if (m_slots) std::memset(static_cast<void*>(m_slots.get()), 0, sizeof(Slot) * kSets * kWays);
  }

 private:
  // Whether a slot holds the key: all but the last byte (the verdict) are equal.
  static bool SameKey(const std::uint8_t* slot, const std::uint8_t* key) {
#if defined(__SSE2__)
    const auto* s = reinterpret_cast<const __m128i*>(slot);
    const auto* k = reinterpret_cast<const __m128i*>(key);
    const auto low = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(s), _mm_load_si128(k))));
    const auto high =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(s + 1), _mm_load_si128(k + 1))));
    return (low & (high | 0x8000u)) == 0xFFFFu;
#else
    return std::memcmp(slot, key, 2 * kSide - 1) == 0;
#endif
  }

#if defined(__SSE2__)
  // Sixteen bytes from kLaneMasks + 16 - n are 0xFF in the first n lanes and 0 after them;
  // from kLaneMasks + 32 - n they are 0 in the first n lanes and 0xFF after them.
  static constexpr std::uint8_t kLaneMasks[48] = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

  // 0xFF in every lane that holds a word byte.
  static __m128i WordBytes(__m128i v) {
    // Lower-case letters start at -128 after the shift; 0x80-0xFF are negative as they are.
    const __m128i shifted = _mm_add_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)),
                                         _mm_set1_epi8(static_cast<char>(0x80 - 'a')));
    const __m128i letter = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + 26)));
    return _mm_or_si128(letter, _mm_cmplt_epi8(v, _mm_setzero_si128()));
  }
#endif

  // 2048 sets of two ways: 128 KiB.
  static constexpr int kSetBits = 11;
  static constexpr std::int32_t kSets = 1 << kSetBits;
  static constexpr std::int32_t kWays = 2;
  struct Slot {
    alignas(32) std::uint8_t bytes[2 * kSide];  // the key, its last byte the packed verdict
  };
  std::unique_ptr<Slot[]> m_slots;
};

}  // namespace zv
