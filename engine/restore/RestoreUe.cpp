// PLACEHOLDER: replaced by the real rule.
#include "engine/restore/Rules.h"

namespace zv {
std::int32_t RestoreUe(const RuleContext&) { return 0; }
std::int32_t RestoreUeCap(const RuleContext&) { return 0; }
}  // namespace zv
