// The statistics steps over a span of text, as the driver's bulk runs make them and as the
// statistics pass makes them when it counts a large source in parts on two threads.
#pragma once

#include <cstdint>

#include "engine/BulkScan.h"
#include "engine/StopScan.h"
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

// A last-step record (`met`, `index`: what bLastUmlaut and iLastUmlaut hold) brought up to a
// step that met `last`, the way the bulk runs track it: -2 no step (the record stays), -1 a
// plain byte, otherwise a letter's index (which the record then keeps).
inline void AdvanceRecord(std::int32_t last, std::int32_t& met, std::int32_t& index) {
  if (last == -2) return;
  met = last >= 0 ? 1 : 0;
  if (last >= 0) index = last;
}

// The record a verdict is remembered under after a step that met `last` (as above, with the
// job's own record `met`/`index`): 0-6 the letter, 7 none; false when the record holds no
// letter index.
inline bool RecordOf(std::int32_t last, std::int32_t met, std::int32_t index, std::uint8_t& record) {
  AdvanceRecord(last, met, index);
  if (met == 1 && (index < 0 || index > Umlauts::sz)) return false;
  record = static_cast<std::uint8_t>(met == 1 ? index : 7);
  return true;
}

// What a pair step does, by the packed verdict (PairCount::Packed): the counts it adds, the
// bytes it takes and the record it leaves.
struct PairStep {
  std::uint8_t ss;
  std::uint8_t sz;
  std::uint8_t taken;
  std::int8_t last;
};
struct PairStepTable {
  PairStep of[256];
};
constexpr PairStepTable MakePairSteps() {
  PairStepTable t{};
  for (int v = 0; v < 256; ++v) {
    const PairCount pair = PairCount::FromPacked(static_cast<std::uint8_t>(v));
    t.of[v] = {static_cast<std::uint8_t>(pair.countSs), static_cast<std::uint8_t>(pair.countSz),
               static_cast<std::uint8_t>(pair.stands ? 2 : 1), static_cast<std::int8_t>(pair.stands ? pair.index : -1)};
  }
  return t;
}
inline constexpr PairStepTable kPairSteps = MakePairSteps();

// The statistics steps over p[0, n), the first of them after the record `last` (-2, -1 or a
// letter's index as above; `met`/`index` the job's record): code-page letters are counted,
// and each pair that a rule must judge gets the verdict remembered for its word or, failing
// that, ask(i, record) at offset i. `aheadCount` bytes are in view from p[0] on, and p[0,
// n + 65) must be readable for the scan; before offset i the bytes in view end at
// behind + i, behindCount + i of them. Leaves in `last` the record after the last step and
// returns the bytes taken: n, or n + 1 when the last step took a pair across the end.
template <class Ask>
std::int32_t CountSpan(const std::uint8_t* p, std::int32_t n, std::int32_t aheadCount,
                       const std::uint8_t* behind, std::int32_t behindCount, std::int32_t met,
                       std::int32_t index, std::int32_t& last, Counts& counts,
                       VerdictCache& verdicts, Ask&& ask) {
  const StopScanFn scan = BestStopScan();
  Counts c = counts;
  std::int32_t now = last;  // the record so far
  std::int32_t i = 0;       // where the next step begins
  for (std::int32_t block = 0; block < n; block += 64) {
    // The steps that are not a plain byte, 64 positions at a time: candidate pairs and bytes
    // from 0x80 up (never part of a pair). A pair that stood may have taken the first byte.
    const StopMasks stops = scan(p + block);
    std::uint64_t mask = stops.pairs;
    if (i > block) mask &= ~std::uint64_t{0} << (i - block);
    mask |= stops.high;
    if (n - block < 64) mask &= (std::uint64_t{1} << (n - block)) - 1;
    while (mask != 0) {
      const std::int32_t at = block + __builtin_ctzll(mask);
      mask &= mask - 1;
      if (at < i) continue;  // the second byte of a pair that stood
      if (at > i) now = -1;  // plain bytes came between
      if (p[at] >= 0x80) {
        const CountEntry e = kCountTable.e[p[at]];
        c.dos += e.rows & 1u;
        c.windows += (e.rows >> 1) & 1u;
        c.mac += (e.rows >> 2) & 1u;
        now = e.lastIndex;
        i = at + 1;
        continue;
      }
      VerdictCache::Key key;
      std::uint8_t record = 0;
      const bool keyed = RecordOf(now, met, index, record) &&
                         VerdictCache::MakeKey(behind + at, behindCount + at, p + at, aheadCount - at, record, key);
      std::uint8_t v = keyed ? verdicts.Find(key) : 0;
      if (v == 0) {
        v = ask(at, now).Packed();
        if (keyed) verdicts.Store(key, v);
      }
      const PairStep& step = kPairSteps.of[v];
      c.ss += step.ss;
      c.sz += step.sz;
      i = at + step.taken;
      now = step.last;
    }
  }
  if (i < n) {  // plain bytes up to the end
    i = n;
    now = -1;
  }
  counts = c;
  last = now;
  return i;
}

}  // namespace zv::bulk
