// The look at a text's encoding (EncodingProbe, with its look for damage and, when wanted, the
// tally of pairs) over a source that can be read at any offset, in parts on several threads:
// each part after the first starts behind a line end, and the looks of the parts, joined in
// their order, answer as one look over the whole text would.
#pragma once

#include <cstdint>

#include "engine/EncodingProbe.h"
#include "engine/MangleProbe.h"
#include "engine/bulk/PairTally.h"
#include "engine/bulk/PartCounter.h"

namespace zv {

// The fewest bytes of a part: below twice this a text is looked at in one pass.
inline constexpr std::uint64_t kLookPartMinimum = 4u << 20;

// Looks at the source of `total` bytes (its size as the source reports it; the last part
// reads on to its real end) in up to `threads` parts of at least `minimumPart` bytes. `probe`
// (fresh, set up with its scan and with `damage` as its damage look) and `tally` (may be null)
// look at the first part; each other part gets looks of its own, set up alike (`plainScan` is
// the scan `probe` was set up with), joined into these in order at the end. Returns true when
// the text was looked at in parts and the three are finished; false when it was not (a text
// too short or without line ends to part it at, fewer than two threads, a read that failed or
// came short before a part's end, a thread that did not start), and the three are then in no
// defined state: the caller looks at the text in one pass, and tells a read error itself.
bool LookInParts(const PartCounter::ReadAtFn& readAt, std::uint64_t total, unsigned threads,
                 bool plainScan, EncodingProbe& probe, MangleProbe& damage, bulk::PairTally* tally,
                 std::uint64_t minimumPart = kLookPartMinimum);

}  // namespace zv
