/*
 * Matches the first two input bytes to a single restore rule and turns its answer into a verdict
 * for conversion or a count for statistics.
 */
#include "engine/restore/PairSteps.h"

#include "engine/restore/Rules.h"

namespace zv {

namespace {
using Rule = std::int32_t (*)(const RuleContext&);
// Indexed by the candidate's index, so the order here must match the Umlauts values below sz.
constexpr Rule kVowelRules[6] = {RestoreAe,    RestoreAeCap, RestoreOe,
                                 RestoreOeCap, RestoreUe,    RestoreUeCap};
}  // namespace

PairVerdict OfferConvertPair(const RuleContext& c, TextType srcType) {
  PairVerdict v;
  if (c.in.GetCount() < 2) return v;
  v.index = TransliterationCandidate(c.in.PeekFront(), c.in.GetAt(c.in.CheckIndex(1)), srcType);
  if (v.index < 0) return v;
  // ß has one index but two rules, so the source type picks between them.
  Rule rule = v.index < Umlauts::sz ? kVowelRules[v.index]
                                    : (srcType == TextTypes::StandardSz ? RestoreSz : RestoreSs);
  // A refused pair still reports its index, with stands false.
  v.stands = rule(c) == 1;
  return v;
}

PairCount OfferCountPair(const RuleContext& c) {
  PairCount r;
  if (c.in.GetCount() < 2) return r;
  const std::uint8_t b0 = c.in.GetAt(0);
  const std::uint8_t b1 = c.in.GetAt(1);
  if (b1 == 'e') {
    const std::int32_t i = TransliterationCandidate(b0, b1, TextTypes::StandardSs);
    // A refused pair leaves r at index -1, the same result as no pair at all.
    if (i >= 0 && kVowelRules[i](c) == 1) {
      r = {i, true, true, true};
    }
  } else if (b0 == 's' && b1 == 's') {
    if (RestoreSs(c) == 1) r = {Umlauts::sz, true, true, false};
  } else if (b0 == 's' && b1 == 'z') {
    if (RestoreSz(c) == 1) r = {Umlauts::sz, true, false, true};
  }
  return r;
}

}  // namespace zv
