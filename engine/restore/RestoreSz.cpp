// PLACEHOLDER: replaced by the real rule.
#include "engine/restore/Rules.h"

namespace zv {
std::int32_t RestoreSz(const RuleContext&) { return 0; }
}  // namespace zv
