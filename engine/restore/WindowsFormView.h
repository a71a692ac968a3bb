// What the rules see when they restore a transliterated text into UTF-8: the text around the
// pair in its Windows-1252 form, so that every pair is decided exactly as when the same text
// is restored into Windows. A letter written earlier as its two UTF-8 bytes is one Windows
// byte again (and the "ue" rule's look at the target's ä finds it); a character that
// Windows-1252 lacks stands as a byte that no rule matches; bytes that are not UTF-8 stand as
// themselves, as a Windows text would hold them.
#pragma once

#include <cstdint>

#include "engine/ByteQueue.h"
#include "engine/restore/ContextTests.h"

namespace zv {

class WindowsFormView {
 public:
  // The context of the pair at the front of `in`, with `out` the UTF-8 output before it. It
  // refers to the queues themselves while both hold ASCII only within a rule's reach, and to
  // this view's own copies otherwise; it stays valid until the next call.
  RuleContext Of(const CByteQueue& in, const CByteQueue& out, const StepRecord& record);

  // Stands for a character that Windows-1252 lacks: a byte of no code page's row.
  static constexpr std::uint8_t kElsewhere = 0x90;

 private:
  // Bytes of UTF-8 looked at on each side: enough for every character within a rule's reach.
  static constexpr std::int32_t kWindow = 4 * (kRuleReach + 2);

  void Append(CByteQueue& to, const std::uint8_t* p, std::int32_t n, bool endOfText);

  CByteQueue m_in{2 * kWindow};
  CByteQueue m_out{2 * kWindow};
};

}  // namespace zv
