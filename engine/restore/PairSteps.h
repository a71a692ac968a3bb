// How the per-character steps offer transliterated pairs to the rules.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/TextTypes.h"
#include "engine/restore/RuleContext.h"

namespace zv {

struct PairVerdict {
  std::int32_t index = -1;  // UmlautIndex of the candidate, -1 when there is none
  bool stands = false;      // the rule accepted it
  bool capital = false;     // a pair in capitals (AE ... SS), written back in capitals

  // One byte, never 0, for VerdictCache.
  constexpr std::uint8_t Packed() const {
    return static_cast<std::uint8_t>(0x80 | (capital ? 0x10 : 0) | (stands ? 0x08 : 0) |
                                     ((index + 1) & 0x07));
  }
  static constexpr PairVerdict FromPacked(std::uint8_t b) {
    return {(b & 0x07) - 1, (b & 0x08) != 0, (b & 0x10) != 0};
  }
};

// The target bytes of a pair that stands, in the case it was written in.
inline std::string_view VerdictForm(const PairVerdict& v, TextType destType) {
  return v.capital ? CapitalForm(destType, v.index) : TargetForm(destType, v.index);
}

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

  // One byte, never 0, for VerdictCache.
  constexpr std::uint8_t Packed() const {
    return static_cast<std::uint8_t>(0x80 | (countSz ? 0x20 : 0) | (countSs ? 0x10 : 0) |
                                     (stands ? 0x08 : 0) | ((index + 1) & 0x07));
  }
  static constexpr PairCount FromPacked(std::uint8_t b) {
    return {(b & 0x07) - 1, (b & 0x08) != 0, (b & 0x10) != 0, (b & 0x20) != 0};
  }
};
PairCount OfferCountPair(const RuleContext& c);

}  // namespace zv
