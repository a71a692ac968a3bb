#include "engine/restore/ContextTests.h"

namespace zv {

bool PrecededBy(const RuleContext& c, const char* text) { return c.out.CompareTail(text) == 0; }

bool FollowedBy(const RuleContext& c, const char* text) { return c.in.CompareAt(text, 2) == 0; }

std::int32_t LettersBefore(const RuleContext& c, std::int32_t n) {
  std::int32_t count = 0;
  std::int32_t p = c.out.GetLastIndex();
  while (count < n && p >= 0) {
    if (!IsLetter(c.out.GetPrev(p))) break;
    ++count;
  }
  return count;
}

std::int32_t LettersAfter(const RuleContext& c, std::int32_t n) {
  std::int32_t count = 0;
  for (std::int32_t i = 2; count < n && c.in.CheckIndex(i) == i; ++i) {
    if (!IsLetter(c.in.GetAt(i))) break;
    ++count;
  }
  return count;
}

bool LetterFollows(const RuleContext& c) { return c.in.GetCount() >= 3 && IsLetter(c.in.GetAt(2)); }

}  // namespace zv
