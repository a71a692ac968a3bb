// Built by CTest, not as part of the build: a rule that looks at a text with a byte that is no
// word byte must not compile (ZV_RULE_TEXT "n,"), while the same rule with a word does.
#include "engine/restore/ContextTests.h"

namespace zv {
bool RuleUnderTest(const RuleContext& c) { return FollowedBy(c, ZV_RULE_TEXT); }
}  // namespace zv
