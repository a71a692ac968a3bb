// How the per-character steps offer transliterated pairs to the rules.
#pragma once

#include <cstdint>

#include "engine/TextTypes.h"
#include "engine/restore/RuleContext.h"

namespace zv {

struct PairVerdict {
  std::int32_t index = -1;  // UmlautIndex of the candidate, -1 when there is none
  bool stands = false;      // the rule accepted it
};

// Conversion step, source type 2 or 3: the candidate at the front of the input ("sz" only for
// type 2, "ss" only for type 3) and its rule's verdict. Takes nothing from the queues.
PairVerdict OfferConvertPair(const RuleContext& c, TextType srcType);

// Statistics step: the vowel pairs, "ss" and "sz" alike. A standing vowel pair counts for both
// transliterations, "ss" for StandardSs only, "sz" for StandardSz only.
struct PairCount {
  std::int32_t index = -1;
  bool stands = false;
  bool countSs = false;
  bool countSz = false;
};
PairCount OfferCountPair(const RuleContext& c);

}  // namespace zv
