// The last-step record: whether the step before the current one met one of the seven letters,
// and which letter was met last. The restoration rules read it; the per-character steps and
// the bulk runs keep it up to date, the runs exactly as single steps would.
#pragma once

#include <cstdint>

#include "engine/TextTypes.h"

namespace zv {

struct StepRecord {
  std::int32_t bLastUmlaut = 0;  // 1: the last step met a letter
  std::int32_t iLastUmlaut = 0;  // the UmlautIndex met last; read only while bLastUmlaut is 1

  // A step that met a letter (`met`), or not; `index` is the letter it looked at, or -1. A
  // pair whose rule rejected it still leaves its index behind.
  constexpr void Step(bool met, std::int32_t index) {
    bLastUmlaut = met ? 1 : 0;
    if (index >= 0) iLastUmlaut = index;
  }
  // A step over a byte that is no letter.
  constexpr void Plain() { bLastUmlaut = 0; }

  // The record as one byte, for keys of remembered verdicts: the letter 0-6, or kNoLetter
  // when the last step met none. False when it names no letter that a key can hold.
  static constexpr std::uint8_t kNoLetter = 7;
  constexpr bool KeyByte(std::uint8_t& byte) const {
    if (bLastUmlaut != 1) {
      byte = kNoLetter;
      return true;
    }
    if (iLastUmlaut < 0 || iLastUmlaut > Umlauts::sz) return false;
    byte = static_cast<std::uint8_t>(iLastUmlaut);
    return true;
  }
};

}  // namespace zv
