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
// pairs go to their rules every time.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/restore/ContextTests.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zv {

template <class Verdict>
class CVerdictCache {
 public:
  static constexpr std::int32_t kSide = 16;

  struct Key {
    alignas(16) std::uint8_t before[kSide];  // the word's bytes before the pair, at the end
    alignas(16) std::uint8_t from[kSide];    // the pair and the word's bytes after it
    std::uint8_t record;                     // the last-step record: 0-6 the letter, 7 none
    std::uint64_t hash;  // its top bits choose the slot (the low bits of products mix little)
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
    // non-word byte after it; both must lie within the sixteen bytes.
    const std::uint32_t gapsB = ~wordB & 0xFFFFu;
    const std::uint32_t gapsF = ~wordF & 0xFFFCu;  // the pair itself is two letters
    if (gapsB == 0 || gapsF == 0) return false;
    const int first = 32 - __builtin_clz(gapsB);  // lane of the word's first byte before the pair
    const int end = __builtin_ctz(gapsF);         // lane of the byte that ends the word
#if defined(__SSE2__)
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i keepB = _mm_cmpgt_epi8(lanes, _mm_set1_epi8(static_cast<char>(first - 1)));
    const __m128i keepF = _mm_cmplt_epi8(lanes, _mm_set1_epi8(static_cast<char>(end)));
    const __m128i kb = _mm_and_si128(b, keepB);
    const __m128i kf = _mm_and_si128(f, keepF);
    _mm_store_si128(reinterpret_cast<__m128i*>(key.before), kb);
    _mm_store_si128(reinterpret_cast<__m128i*>(key.from), kf);
#else
    for (int i = 0; i < kSide; ++i) {
      key.before[i] = i >= first ? before[i - kSide] : 0;
      key.from[i] = i < end ? pair[i] : 0;
    }
#endif
    key.record = record;
    std::uint64_t w[4];
    std::memcpy(w, key.before, 16);
    std::memcpy(w + 2, key.from, 16);
    const std::uint64_t h = (w[0] * 0x9E3779B97F4A7C15ull) ^ (w[1] * 0xC2B2AE3D27D4EB4Full) ^
                            (w[2] * 0x165667B19E3779F9ull) ^ (w[3] * 0x27D4EB2F165667C5ull) ^
                            record;
    key.hash = h;
    return true;
  }

  // The verdict remembered for the key, or null.
  const Verdict* Find(const Key& key) const {
    if (!m_slots) return nullptr;
    const Slot& s = m_slots[key.hash >> (64 - kSlotBits)];
    if (s.generation != m_generation || s.record != key.record ||
        std::memcmp(s.before, key.before, kSide) != 0 || std::memcmp(s.from, key.from, kSide) != 0)
      return nullptr;
    return &s.verdict;
  }

  void Store(const Key& key, const Verdict& verdict) {
    if (!m_slots) m_slots = std::make_unique<Slot[]>(kSlots);
    Slot& s = m_slots[key.hash >> (64 - kSlotBits)];
    std::memcpy(s.before, key.before, kSide);
    std::memcpy(s.from, key.from, kSide);
    s.record = key.record;
    s.generation = m_generation;
    s.verdict = verdict;
  }

  // Forgets every verdict, as a new pass (with its own target type) must.
  void Clear() {
    if (++m_generation == 0 && m_slots) {
      for (std::int32_t i = 0; i < kSlots; ++i) m_slots[i].generation = 0;
      m_generation = 1;
    }
  }

 private:
#if defined(__SSE2__)
  // 0xFF in every lane that holds a word byte.
  static __m128i WordBytes(__m128i v) {
    // Lower-case letters start at -128 after the shift; 0x80-0xFF are negative as they are.
    const __m128i shifted = _mm_add_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)),
                                         _mm_set1_epi8(static_cast<char>(0x80 - 'a')));
    const __m128i letter = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + 26)));
    return _mm_or_si128(letter, _mm_cmplt_epi8(v, _mm_setzero_si128()));
  }
#endif

  static constexpr int kSlotBits = 12;
  static constexpr std::int32_t kSlots = 1 << kSlotBits;
  struct Slot {
    std::uint8_t before[kSide];
    std::uint8_t from[kSide];
    std::uint8_t record;
    std::uint32_t generation;
    Verdict verdict;
  };
  std::unique_ptr<Slot[]> m_slots;
  std::uint32_t m_generation = 1;
};

}  // namespace zv
