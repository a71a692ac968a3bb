// The statistics steps over a span of text, as the driver's bulk runs make them and as the
// statistics pass makes them when it counts a large source in parts on two threads.
#pragma once

#include <cstdint>

#include "engine/StepRecord.h"
#include "engine/bulk/BulkScan.h"
#include "engine/bulk/StopScan.h"
#include "engine/bulk/VerdictCache.h"
#include "engine/restore/PairSteps.h"

namespace zv::bulk {

struct Counts {
  std::uint32_t dos = 0;
  std::uint32_t windows = 0;
  std::uint32_t mac = 0;
  std::uint32_t ss = 0;
  std::uint32_t sz = 0;

  Counts& operator+=(const Counts& other) {
    dos += other.dos;
    windows += other.windows;
    mac += other.mac;
    ss += other.ss;
    sz += other.sz;
    return *this;
  }
};

// What a pair step does, by the packed verdict (PairCount::Packed): the counts it adds, the
// bytes it takes and the letter it meets (-1 for none).
struct PairStep {
  std::uint8_t ss;
  std::uint8_t sz;
  std::uint8_t taken;
  std::int8_t letter;
};
struct PairStepTable {
  PairStep of[256];
};
constexpr PairStepTable MakePairSteps() {
  PairStepTable t{};
  for (int v = 0; v < 256; ++v) {
    const PairCount pair = PairCount::FromPacked(static_cast<std::uint8_t>(v));
    t.of[v] = {static_cast<std::uint8_t>(pair.countSs), static_cast<std::uint8_t>(pair.countSz),
               static_cast<std::uint8_t>(pair.stands ? 2 : 1),
               static_cast<std::int8_t>(pair.stands ? pair.index : -1)};
  }
  return t;
}
inline constexpr PairStepTable kPairSteps = MakePairSteps();

// The statistics steps over p[0, n), the first of them after `record`, which is left as the
// last of them leaves it: code-page letters are counted, and each pair that a rule must judge
// gets the verdict remembered for its word or, failing that, ask(i, record) at offset i.
// `aheadCount` bytes are in view from p[0] on, and p[0, n + 65) must be readable for the
// scan; before offset i the bytes in view end at behind + i, behindCount + i of them. Returns
// the bytes taken: n, or n + 1 when the last step took a pair across the end.
template <class Ask>
std::int32_t CountSpan(const std::uint8_t* p, std::int32_t n, std::int32_t aheadCount,
                       const std::uint8_t* behind, std::int32_t behindCount, StepRecord& record,
                       Counts& counts, VerdictCache& verdicts, Ask&& ask) {
  const StopScanFn scan = BestStopScan();
  Counts c = counts;
  StepRecord now = record;
  std::int32_t i = 0;  // where the next step begins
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
      if (at < i) continue;     // the second byte of a pair that stood
      if (at > i) now.Plain();  // plain bytes came between
      if (p[at] >= 0x80) {
        const CountEntry e = kCountTable.e[p[at]];
        c.dos += e.rows & 1u;
        c.windows += (e.rows >> 1) & 1u;
        c.mac += (e.rows >> 2) & 1u;
        now.Step(e.letter >= 0, e.letter);
        i = at + 1;
        continue;
      }
      VerdictCache::Key key;
      std::uint8_t keyByte = 0;
      const bool keyed =
          now.KeyByte(keyByte) && VerdictCache::MakeKey(behind + at, behindCount + at, p + at,
                                                        aheadCount - at, keyByte, key);
      std::uint8_t v = keyed ? verdicts.Find(key) : 0;
      if (v == 0) {
        v = ask(at, now).Packed();
        if (keyed) verdicts.Store(key, v);
      }
      const PairStep& step = kPairSteps.of[v];
      c.ss += step.ss;
      c.sz += step.sz;
      i = at + step.taken;
      now.Step(step.letter >= 0, step.letter);
    }
  }
  if (i < n) {  // plain bytes up to the end
    i = n;
    now.Plain();
  }
  counts = c;
  record = now;
  return i;
}

}  // namespace zv::bulk
