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
// unless the text ends there (then its bytes are not UTF-8).
void WindowsFormView::Append(CByteQueue& to, const std::uint8_t* p, std::int32_t n,
                              bool endOfText) {
  const CodePageTable& windows = *CodePageTable::For(TextTypes::Windows);
  std::int32_t i = 0;
  while (i < n) {
    if (p[i] < 0x80 && utf8::DiaeresisBase(p[i]) < 0) {
      to.Push(p[i++]);
      continue;
    }
    const auto left = static_cast<std::size_t>(n - i);
    if (!endOfText && utf8::Decode(p + i, left).length == 0) break;
    const utf8::Unit u = utf8::ReadUnit(p + i, left);
    if (!u.valid) {
      for (int k = 0; k < u.length; ++k) to.Push(p[i + k]);
    } else {
      const std::int32_t b = windows.FromUnicode(u.cp);
      to.Push(b >= 0 ? static_cast<std::uint8_t>(b) : kElsewhere);
    }
    i += u.length;
  }
}

RuleContext WindowsFormView::Of(const CByteQueue& in, const CByteQueue& out,
                                 const StepRecord& record) {
  const std::int32_t outCount = out.GetCount();
  const std::int32_t inCount = in.GetCount();
  const std::int32_t before = std::min(outCount, kRuleReach + 1);
  const std::int32_t after = std::min(inCount, kRuleReach + 3);
  if (!AnyHigh(out.Front() + outCount - before, before) && !AnyHigh(in.Front(), after))
    return RuleContext{in, out, record, TextTypes::Windows};

  // Behind the pair: from a character boundary about kWindow bytes back (or the start of
  // what the queue holds) up to the pair.
  m_out.Clear();
  std::int32_t from = std::max(0, outCount - kWindow);
  while (from > 0 && from < outCount && utf8::IsContinuation(out.Front()[from])) ++from;
  Append(m_out, out.Front() + from, outCount - from, true);

  // The pair itself is ASCII; after it as much as the window holds.
  m_in.Clear();
  const std::int32_t ahead = std::min(inCount, kWindow);
  Append(m_in, in.Front(), ahead, ahead == inCount);
  return RuleContext{m_in, m_out, record, TextTypes::Windows};
}

}  // namespace zv
