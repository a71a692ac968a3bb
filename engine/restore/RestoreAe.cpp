// "ae" -> ä and "Ae" -> Ä. Both restore unless an exception applies; the exceptions are
// mostly loan words and names of Greek or Latin origin.
#include "engine/restore/ContextTests.h"
#include "engine/restore/FragmentTable.h"
#include "engine/restore/Rules.h"

namespace zv {

namespace {

using frag::Row;

// Exceptions of "ae" when a letter follows the pair; every row keeps the pair.
//  preceding text ends with    but not          text after begins with         but not
constexpr Row kAeExceptionRows[] = {
    {"", "", "y", ""},
    {"", "", "i", "isch"},
    {"", "", "ro|rial|rifizier|ril", ""},
    {"", "ph|ilit", "risch", ""},
    {"C", "", "n", ""},
    {"choler|Choler", "", "", ""},
    {"dodek|Dodek", "", "d", ""},
    {"xtr", "", "", ""},
    {"hex|Hex", "", "d", ""},
    {"isr|Isr", "", "l", ""},
    {"m|M", "", "stri|stro", ""},
    {"met|Met", "", "", ""},
    {"Mich", "", "l", ""},
    {"okt|Okt", "", "d", ""},
    {"p|P", "", "lla", ""},
    {"Raph|Raff", "", "l", ""},
    {"sund|Sund", "", "", ""},
    {"tetr|Tetr", "", "d", ""},
    {"Vit", "", "", ""},
};
constexpr auto kAeExceptions = frag::Compile<kAeExceptionRows>();

// Exceptions of "Ae"; every row keeps the pair.
constexpr Row kAeCapExceptionRows[] = {
    {"", "", "ro|chmea|raemie|renchym|rial|rifizier|ril|tit|tosaurus", ""},
    {"", "ph|ilit", "risch", ""},
};
constexpr auto kAeCapExceptions = frag::Compile<kAeCapExceptionRows>();

}  // namespace

std::int32_t RestoreAe(const RuleContext& c) {
  // At the end of a word: only a lone "ae" between non-letters is ä.
  if (!LetterFollows(c)) return LettersBefore(c, 1) == 0 ? 1 : 0;
  if (frag::AnyRowHolds(kAeExceptions, c)) return 0;
  return 1;
}

std::int32_t RestoreAeCap(const RuleContext& c) {
  if (frag::AnyRowHolds(kAeCapExceptions, c)) return 0;
  return 1;
}

}  // namespace zv
