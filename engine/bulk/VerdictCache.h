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
// The first and the last byte of a key are therefore always 0: the first carries the
// last-step record, and the last holds the verdict in the table. Short and long keys have
// tables of their own.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/StepRecord.h"
#include "engine/restore/ContextTests.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zv {

// A verdict is kept as one byte that is never 0 (PairVerdict::Packed, PairCount::Packed).
class VerdictCache {
 public:
  static constexpr std::int32_t kSide = 16;

  struct Key {
    alignas(16) std::uint8_t bytes[2 * kSide];  // the window; a short key uses the first half
    std::uint8_t record;                        // goes into the window's first byte
    std::uint32_t set;                          // where in its table it belongs
    bool wide;                                  // a long key
    std::int8_t reach;                          // bytes before the pair it depends on
  };

  // A look-up made ahead of the steps, from the input alone: the verdict remembered for the
  // word around a pair after a step that met no letter (packed, or 0). It is what the key of
  // the output gives as long as the output holds the bytes that the input holds in the
  // `reach` bytes before the pair: the word's part before the pair and the byte that ends
  // it. Reach 0: nothing was looked up.
  struct Ahead {
    std::uint8_t packed;
    std::int8_t reach;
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

  // The packed verdict remembered for the key, or 0.
  std::uint8_t Find(const Key& key) const {
    return key.wide ? m_long.Find(key) : m_short.Find(key);
  }

  // The look-up ahead for the pair at `pair`, of which `beforeCount` bytes before it and
  // `pairCount` from it on are in view.
  Ahead LookAhead(const std::uint8_t* pair, std::int32_t beforeCount,
                  std::int32_t pairCount) const {
    Key key;
    if (!MakeKey(pair, beforeCount, pair, pairCount, StepRecord::kNoLetter, key)) return {0, 0};
    return {key.wide ? m_long.FindWithoutBranch(key) : m_short.FindWithoutBranch(key), key.reach};
  }

  // Remembers the verdict in the first way of its set; what was there moves to the second.
  void Store(const Key& key, std::uint8_t packed) {
    if (key.wide)
      m_long.Store(key, packed);
    else
      m_short.Store(key, packed);
  }

  // Forgets every verdict, as a new pass (with its own target type) must.
  void Clear() {
    m_short.Clear();
    m_long.Clear();
  }

 private:
  static constexpr std::int32_t kShortBefore = 7;  // window bytes before the pair in a short key

  // The short key: the window from kShortBefore bytes before the pair, when the word has a
  // non-word byte (or its end) within it on both sides.
  static bool MakeShortKey(const std::uint8_t* before, const std::uint8_t* pair,
                           std::uint8_t record, Key& key) {
    // The bytes before the pair and those from it on may lie in different buffers; when they
    // do not, the window is read where it stands.
    alignas(16) std::uint8_t joined[kSide];
    const std::uint8_t* window = before - kShortBefore;
    if (before != pair) {
#if defined(__SSE2__)
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
      const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pair));
      _mm_store_si128(reinterpret_cast<__m128i*>(joined),
                      _mm_or_si128(_mm_srli_si128(_mm_slli_si128(b, kSide - kShortBefore),
                                                  kSide - kShortBefore),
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
    key.set =
        static_cast<std::uint32_t>(KeepWord(window, first, end, key.bytes) >> (64 - kSetBits));
    key.record = record;
    key.wide = false;
    key.reach = static_cast<std::int8_t>(kShortBefore - first + 1);
    return true;
  }

  // The long key: the sixteen bytes before the pair and the sixteen from it on.
  static bool MakeLongKey(const std::uint8_t* before, std::int32_t beforeCount,
                          const std::uint8_t* pair, std::int32_t pairCount, std::uint8_t record,
                          Key& key) {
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
    key.reach = static_cast<std::int8_t>(kSide - first + 1);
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
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(letter, _mm_cmplt_epi8(v, _mm_setzero_si128()))));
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
#else
    for (int i = 0; i < kSide; ++i) out[i] = (i >= first && i < end) ? p[i] : 0;
#endif
#if defined(__SSE2__) && defined(__x86_64__)
    // Straight from the register: reading back what was just stored would wait for the store.
    const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(word));
    const auto high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(word, word)));
#else
    std::uint64_t low;
    std::uint64_t high;
    std::memcpy(&low, out, 8);
    std::memcpy(&high, out + 8, 8);
#endif
    return (low * 0x9E3779B97F4A7C15ull) ^ (high * 0xC2B2AE3D27D4EB4Full);
  }

  // A bit for every lane in which sixteen bytes of a slot equal those of a key.
  static unsigned EqualLanes(const std::uint8_t* slot, const std::uint8_t* key) {
#if defined(__SSE2__)
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(slot)),
                                         _mm_load_si128(reinterpret_cast<const __m128i*>(key)))));
#else
    unsigned mask = 0;
    for (int i = 0; i < kSide; ++i) mask |= static_cast<unsigned>(slot[i] == key[i]) << i;
    return mask;
#endif
  }

  // Whether sixteen bytes of a slot hold the sixteen of a key in the lanes `compared` has.
  static bool SameWindow(const std::uint8_t* slot, const std::uint8_t* key, unsigned compared) {
    return (EqualLanes(slot, key) & compared) == compared;
  }

  // Sixteen bytes from kLaneMasks + 16 - n are 0xFF in the first n lanes and 0 after them;
  // from kLaneMasks + 32 - n they are 0 in the first n lanes and 0xFF after them.
  static constexpr std::uint8_t kLaneMasks[48] = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0,    0,    0,    0,    0,
      0,    0,    0,    0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

  // 2048 sets of two ways in each table: 64 KiB of short keys, 128 KiB of long ones.
  static constexpr int kSetBits = 11;
  static constexpr std::int32_t kSets = 1 << kSetBits;
  static constexpr std::int32_t kWays = 2;

  // The keys of one size: `Windows` sixteen-byte windows a slot, the last byte holding the
  // packed verdict. An empty slot is all zero, which no key is: the pair's bytes are letters.
  template <int Windows>
  class Table {
   public:
    std::uint8_t Find(const Key& key) const {
      if (!m_sets) return 0;
      const Slot* set = m_sets[key.set].ways;
      for (int w = 0; w < kWays; ++w)
        if (Holds(set[w], key)) return set[w].bytes[kBytes - 1];
      return 0;
    }
    // The same without a branch on which way holds the key, which is as good as random: for
    // look-ups of which many are under way at once. A key is never in both ways.
    std::uint8_t FindWithoutBranch(const Key& key) const {
      if (!m_sets) return 0;
      const Slot* set = m_sets[key.set].ways;
      unsigned packed = 0;
      for (int w = 0; w < kWays; ++w) packed |= set[w].bytes[kBytes - 1] & SameMask(set[w], key);
      return static_cast<std::uint8_t>(packed);
    }
    void Store(const Key& key, std::uint8_t packed) {
      if (!m_sets) m_sets = std::make_unique<Set[]>(kSets);
      Slot* set = m_sets[key.set].ways;
      set[1] = set[0];
      std::memcpy(set[0].bytes, key.bytes, kBytes - 1);
      set[0].bytes[0] = key.record;
      set[0].bytes[kBytes - 1] = packed;
    }
    void Clear() {
      if (m_sets) std::memset(static_cast<void*>(m_sets.get()), 0, sizeof(Set) * kSets);
    }

   private:
    static constexpr int kBytes = Windows * kSide;
    struct Slot {
      alignas(16) std::uint8_t bytes[kBytes];
    };
    // A set lies within one cache line (32 or 64 bytes, aligned to its size), so a look-up
    // touches one line.
    struct Set {
      alignas(kWays* kBytes) Slot ways[kWays];
    };
    // The lanes of window w that hold the key's window bytes: all but the record (the first
    // of the first window) and the verdict (the last of the last).
    static constexpr unsigned WindowLanes(int w) {
      return 0xFFFFu & (w == 0 ? ~1u : ~0u) & (w == Windows - 1 ? 0x7FFFu : ~0u);
    }
    // All ones when the slot holds the key, else 0, computed without a branch.
    static unsigned SameMask(const Slot& slot, const Key& key) {
      unsigned differ = slot.bytes[0] ^ key.record;
      for (int w = 0; w < Windows; ++w)
        differ |= ~EqualLanes(slot.bytes + w * kSide, key.bytes + w * kSide) & WindowLanes(w);
      return (differ == 0) ? ~0u : 0u;
    }
    // The word bytes are compared first: they are known before the record is.
    static bool Holds(const Slot& slot, const Key& key) {
      for (int w = 0; w < Windows; ++w)
        if (!SameWindow(slot.bytes + w * kSide, key.bytes + w * kSide, WindowLanes(w)))
          return false;
      return slot.bytes[0] == key.record;
    }
    std::unique_ptr<Set[]> m_sets;
  };
  Table<1> m_short;
  Table<2> m_long;
};

}  // namespace zv
