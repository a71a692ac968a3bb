// The statistics steps over a span of text, as the driver's bulk runs make them and as the
// statistics pass makes them when it counts two parts of a source at once.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/BulkScan.h"
#include "engine/restore/PairSteps.h"
#include "engine/restore/VerdictCache.h"

namespace zv::bulk {

struct Counts {
  std::uint32_t dos = 0;
  std::uint32_t windows = 0;
  std::uint32_t mac = 0;
  std::uint32_t ss = 0;
  std::uint32_t sz = 0;
};

// What the step before a pair met, the way the bulk runs track it: -2 nothing yet (the job's
// own last-step record `met`/`index` stands), -1 a plain byte, otherwise a letter's index.
// Gives the record a verdict is remembered under (0-6 the letter, 7 none), or false when the
// job's own record holds no letter index.
inline bool RecordOf(std::int32_t last, std::int32_t met, std::int32_t index, std::uint8_t& record) {
  if (last != -2) {
    met = last >= 0 ? 1 : 0;
    index = last;
  }
  if (met == 1 && (index < 0 || index > Umlauts::sz)) return false;
  record = static_cast<std::uint8_t>(met == 1 ? index : 7);
  return true;
}

// The code-page hits among p[0, n): each byte from 0x80 up counts for every row that holds
// it. Such bytes are single steps of their own (no pair holds one), so they are counted apart
// from the pairs.
inline void CountCodePageBytes(const std::uint8_t* p, std::int32_t n, Counts& counts) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  auto count = [&](std::uint8_t b) {
    const CountEntry e = kCountTable.e[b];
    counts.dos += e.rows & 1u;
    counts.windows += (e.rows >> 1) & 1u;
    counts.mac += (e.rows >> 2) & 1u;
  };
  std::int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if ((w & kHigh) == 0) continue;
    for (int k = 0; k < 8; ++k)
      if (p[i + k] >= 0x80) count(p[i + k]);
  }
  for (; i < n; ++i)
    if (p[i] >= 0x80) count(p[i]);
}

// The statistics steps over p[0, n), the first of them after the record `last` as above
// (`met`/`index` the job's record): code-page letters are counted, and each pair that a rule
// must judge gets the verdict remembered for its word or, failing that, ask(i, record) at
// offset i. `aheadCount` bytes are in view from p[0] on (at least n + 17, as FindStop and a
// pair at the end need); before offset i the bytes in view end at behind + i, behindCount + i
// of them. Leaves in `last` the record after the last step and returns the bytes taken: n, or
// n + 1 when the last step took a pair across the end.
template <class Ask>
std::int32_t CountSpan(const std::uint8_t* p, std::int32_t n, std::int32_t aheadCount,
                       const std::uint8_t* behind, std::int32_t behindCount, std::int32_t met,
                       std::int32_t index, std::int32_t& last, Counts& counts,
                       CVerdictCache<PairCount>& verdicts, Ask&& ask) {
  CountCodePageBytes(p, n, counts);
  // The record a step boundary at `at` has: the pair that ended there, or the single step
  // on the byte before it (a letter of a code page, or a plain byte).
  const std::int32_t lastBefore = last;
  std::int32_t pairEnd = -1;
  std::int32_t pairIndex = 0;
  auto recordAt = [&](std::int32_t at) -> std::int32_t {
    if (at == pairEnd) return pairIndex;
    if (at == 0) return lastBefore;
    const std::uint8_t b = p[at - 1];
    return b >= 0x80 ? kCountTable.e[b].lastIndex : -1;
  };
  std::int32_t i = 0;
  while (i < n) {
    i += static_cast<std::int32_t>(
        FindStop(p + i, static_cast<std::size_t>(n - i), TextTypes::Autodetect));
    if (i >= n) break;
    const std::int32_t before = recordAt(i);
    typename CVerdictCache<PairCount>::Key key;
    std::uint8_t record = 0;
    const bool keyed = RecordOf(before, met, index, record) &&
                       verdicts.MakeKey(behind + i, behindCount + i, p + i, aheadCount - i, record, key);
    const PairCount* known = keyed ? verdicts.Find(key) : nullptr;
    const PairCount pair = known ? *known : ask(i, before);
    if (keyed && !known) verdicts.Store(key, pair);
    if (pair.stands) {
      counts.ss += pair.countSs ? 1u : 0u;
      counts.sz += pair.countSz ? 1u : 0u;
      i += 2;
      pairEnd = i;
      pairIndex = pair.index;
    } else {
      i += 1;
    }
  }
  last = recordAt(i);
  return i;
}

}  // namespace zv::bulk
