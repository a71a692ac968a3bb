// The eight restoration rules. Each answers 1 when the pair at the front of the input stands
// for its letter, 0 when the two letters stay. Rules only read their context.
#pragma once

#include <cstdint>

#include "engine/restore/RuleContext.h"

namespace zv {

std::int32_t RestoreAe(const RuleContext& c);     // "ae" -> ä
std::int32_t RestoreAeCap(const RuleContext& c);  // "Ae" -> Ä
std::int32_t RestoreOe(const RuleContext& c);     // "oe" -> ö
std::int32_t RestoreOeCap(const RuleContext& c);  // "Oe" -> Ö
std::int32_t RestoreUe(const RuleContext& c);     // "ue" -> ü
std::int32_t RestoreUeCap(const RuleContext& c);  // "Ue" -> Ü
std::int32_t RestoreSs(const RuleContext& c);     // "ss" -> ß
std::int32_t RestoreSz(const RuleContext& c);     // "sz" -> ß

}  // namespace zv
