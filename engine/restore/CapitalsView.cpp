#include "engine/restore/CapitalsView.h"

#include <algorithm>

namespace zv {

namespace {

// The letter a pair in capitals stands for, or -1.
UmlautIndex CapitalPair(std::uint8_t b0, std::uint8_t b1, TextType src) {
  if (b1 == 'E') {
    if (b0 == 'A') return Umlauts::Ae;
    if (b0 == 'O') return Umlauts::Oe;
    if (b0 == 'U') return Umlauts::Ue;
    return -1;
  }
  if (b0 == 'S' && b1 == (src == TextTypes::StandardSz ? 'Z' : 'S')) return Umlauts::sz;
  return -1;
}

// Whether b is a lower-case letter: ASCII, or ä ö ü ß in the code page `row` (may be null).
bool IsLower(std::uint8_t b, const std::uint8_t* row) {
  if (b >= 'a' && b <= 'z') return true;
  if (!row) return false;
  for (int i : {Umlauts::ae, Umlauts::oe, Umlauts::ue, Umlauts::sz})
    if (b == row[i]) return true;
  return false;
}

// b in lower case: ASCII, and Ä Ö Ü of the code page `row`.
std::uint8_t Lower(std::uint8_t b, const std::uint8_t* row) {
  if (b >= 'A' && b <= 'Z') return static_cast<std::uint8_t>(b | 0x20);
  if (row)
    for (int i : {Umlauts::Ae, Umlauts::Oe, Umlauts::Ue})
      if (b == row[i]) return row[i - 1];
  return b;
}

}  // namespace

std::optional<RuleContext> CapitalsView::Of(const RuleContext& c, TextType srcType,
                                            UmlautIndex* letter) {
  const std::int32_t inCount = c.in.GetCount();
  const std::int32_t outCount = c.out.GetCount();
  if (inCount < 2) return std::nullopt;
  const std::uint8_t* in = c.in.Front();
  const std::uint8_t* outEnd = c.out.Front() + outCount;
  *letter = CapitalPair(in[0], in[1], srcType);
  if (*letter < 0) return std::nullopt;

  // The word around the pair, as far as a rule can see; it must hold no lower-case letter.
  const std::uint8_t* row = CodePageRow(c.iDestType);
  const std::int32_t before = std::min(outCount, kWindow);
  const std::int32_t after = std::min(inCount, kWindow);
  std::int32_t wordBefore = 0;
  while (wordBefore < before && IsWordByte(outEnd[-1 - wordBefore])) ++wordBefore;
  std::int32_t wordAfter = 0;
  while (wordAfter < after && IsWordByte(in[wordAfter])) ++wordAfter;
  for (std::int32_t k = 1; k <= wordBefore; ++k)
    if (IsLower(outEnd[-k], row)) return std::nullopt;
  for (std::int32_t k = 0; k < wordAfter; ++k)
    if (IsLower(in[k], row)) return std::nullopt;

  // The view: the word in lower case but for its first letter.
  m_out.Clear();
  for (std::int32_t k = before; k >= 1; --k) {
    const std::uint8_t b = outEnd[-k];
    m_out.Push(k <= wordBefore && k != wordBefore ? Lower(b, row) : b);
  }
  m_in.Clear();
  for (std::int32_t k = 0; k < after; ++k) {
    const std::uint8_t b = in[k];
    m_in.Push(k < wordAfter && (k > 0 || wordBefore > 0) ? Lower(b, row) : b);
  }
  // A capital letter that the step before wrote is a small one in the view, unless it began
  // the word.
  StepRecord record = c.record;
  const std::int32_t index = record.iLastUmlaut;
  if (record.bLastUmlaut == 1 && wordBefore > 1 &&
      (index == Umlauts::Ae || index == Umlauts::Oe || index == Umlauts::Ue))
    record.iLastUmlaut = index - 1;
  return RuleContext{m_in, m_out, record, c.iDestType};
}

}  // namespace zv
