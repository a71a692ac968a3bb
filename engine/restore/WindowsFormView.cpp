#include "engine/restore/WindowsFormView.h"

#include <algorithm>

#include "engine/CodePageTable.h"
#include "engine/Utf8.h"
#include "engine/restore/ContextTests.h"

namespace zv {

namespace {
bool AnyHigh(const std::uint8_t* p, std::int32_t n) {
  return std::any_of(p, p + n, [](std::uint8_t b) { return b >= 0x80; });
}
}  // namespace

// The Windows form of the UTF-8 text p[0, n). A sequence cut off at the end is dropped
// unless the text ends there (then its bytes are not UTF-8). `to` is empty and has room for
// n bytes (no character becomes more than one byte).
void WindowsFormView::Append(CByteQueue& to, const std::uint8_t* p, std::int32_t n,
                             bool endOfText) {
  const CodePageTable& windows = *CodePageTable::For(TextTypes::Windows);
  std::uint8_t* out = to.TailSpace();
  std::int32_t o = 0;
  std::int32_t i = 0;
  while (i < n) {
    const std::uint8_t b = p[i];
    if (b < 0x80 && utf8::DiaeresisBase(b) < 0) {
      out[o++] = b;
      ++i;
      continue;
    }
    // Latin-1's upper half, where Windows-1252 has every character at its own code point.
    if ((b == 0xC2 || b == 0xC3) && i + 1 < n && p[i + 1] >= (b == 0xC2 ? 0xA0 : 0x80) &&
        p[i + 1] <= 0xBF) {
      out[o++] = static_cast<std::uint8_t>(b == 0xC2 ? p[i + 1] : p[i + 1] + 0x40);
      i += 2;
      continue;
    }
    const auto left = static_cast<std::size_t>(n - i);
    if (!endOfText && utf8::Decode(p + i, left).length == 0) break;
    const utf8::Unit u = utf8::ReadUnit(p + i, left);
    if (!u.valid) {
      for (int k = 0; k < u.length; ++k) out[o++] = p[i + k];
    } else {
      const std::int32_t w = windows.FromUnicode(u.cp);
      out[o++] = w >= 0 ? static_cast<std::uint8_t>(w) : kElsewhere;
    }
    i += u.length;
  }
  to.Commit(o);
}

RuleContext WindowsFormView::Of(const CByteQueue& in, const CByteQueue& out,
                                const StepRecord& record) {
  const std::int32_t outCount = out.GetCount();
  const std::int32_t inCount = in.GetCount();
  const std::int32_t before = std::min(outCount, kRuleReach + 1);
  const std::int32_t after = std::min(inCount, kRuleReach + 3);
  if (!AnyHigh(out.Front() + outCount - before, before) && !AnyHigh(in.Front(), after))
    return RuleContext{in, out, record, TextTypes::Windows};

  // Behind the pair: from a character boundary enough characters back (or the start of what
  // the queue holds) up to the pair. Every character has one lead byte, and a decomposed
  // letter has two, so counting lead bytes never takes too few.
  m_out.Clear();
  const std::uint8_t* o = out.Front();
  std::int32_t from = outCount;
  for (std::int32_t leads = 0; from > 0 && from > outCount - kWindow && leads < kRuleReach + 2;) {
    --from;
    if (!utf8::IsContinuation(o[from])) ++leads;
  }
  while (from > 0 && from < outCount && utf8::IsContinuation(o[from])) ++from;
  Append(m_out, o + from, outCount - from, true);

  // The pair itself is ASCII; after it enough characters, and the bytes of a diaeresis that
  // may follow the last.
  m_in.Clear();
  const std::uint8_t* p = in.Front();
  const std::int32_t most = std::min(inCount, kWindow);
  std::int32_t ahead = 0;
  for (std::int32_t leads = 0; ahead < most && leads <= kRuleReach + 4; ++ahead)
    if (!utf8::IsContinuation(p[ahead])) ++leads;
  while (ahead < most && utf8::IsContinuation(p[ahead])) ++ahead;
  ahead = std::min(most, ahead + 2);
  Append(m_in, p, ahead, ahead == inCount);
  return RuleContext{m_in, m_out, record, TextTypes::Windows};
}

}  // namespace zv
