// "ue" -> ü and "Ue" -> Ü. "ue" is ambiguous far more often than "ae" or "oe": after "q"
// (Quelle), in the diphthongs "au", "eu" and "äu" (Bauer, neue, Säue) and in many loan words
// (aktuell, Duell). So "ue" first passes a long exception list and is then decided by the
// byte just before the pair. "Ue" only knows three place-name beginnings.
#include "engine/restore/ContextTests.h"
#include "engine/restore/FragmentTable.h"
#include "engine/restore/Rules.h"

namespace zv {

namespace {

using frag::Row;

// "ue" at the end of a word (no letter follows): only these endings give ü (Menü); every
// other word-final "ue" stays (neue, Blue, Statue).
//  preceding text ends with    but not          text after begins with         but not
constexpr Row kUeWordEndRows[] = {
    {"at", "tat", "", ""},
    {"At|men|Men", "", "", ""},
};
constexpr auto kUeWordEnd = frag::Compile<kUeWordEndRows>();

// Exceptions of "ue" when a letter follows the pair; every row keeps the pair.
//  preceding text ends with    but not          text after begins with         but not
constexpr Row kUeExceptionRows[] = {
    {"y|c", "", "", ""},
    {"", "", "y|i|u|rdinge", ""},
    {"f|F", "", "l", "ll"},
    {"gr|Gr", "", "l", ""},
    {"akt|Akt", "", "ll", ""},
    {"abz|Abz", "", "ss", ""},
    {"aufz|Aufz", "", "r", ""},
    {"aven|Aven", "", "", ""},
    {"g", "", "tt|se", ""},
    {"bl|Bl", "", "", "ff|h|m|t"},
    {"B", "", "no", ""},
    {"Caz", "", "la", ""},
    {"cl|Cl|cr|Cr", "", "", ""},
    {"congr|Congr", "", "n", ""},
    {"contin|Contin", "", "", ""},
    {"d|D", "", "l|t", ""},
    {"einz|Einz", "", "b|n", ""},
    {"event|Event", "", "ll", ""},
    {"Geheimnist", "", "rei", ""},
    {"geheimt|Geheimt", "", "ri", ""},
    {"Get", "", "s", ""},
    {"g|G", "", "rill", ""},
    {"roßt", "", "", ""},
    {"mlicht", "", "r", ""},
    {"hinz", "", "rf", ""},
    {"individ|Individ", "", "", ""},
    {"fl", "", "n", ""},
    {"intellekt|Intellekt", "", "ll", ""},
    {"iss|Iss", "", "", ""},
    {"onfl", "", "n", ""},
    {"kongr|Kongr", "", "n", ""},
    {"konzept|Konzept", "", "ll", ""},
    {"ang", "", "doc", ""},
    {"ag|og", "", "", ""},
    {"ig", "fig|Fig", "", ""},
    {"man|Man", "", "l", ""},
    {"mitz", "", "rl", ""},
    {"punkt|Punkt", "", "ll", ""},
    {"esid", "", "n", ""},
    {"rev|Rev", "", "", ""},
    {"rit|Rit", "", "ll", ""},
    {"Sam", "", "l", ""},
    {"chönt", "", "", ""},
    {"sex|Sex", "", "ll", ""},
    {"stat|Stat", "", "", ""},
    {"s|S", "", "z", ""},
    {"text|Text", "", "ll", ""},
    {"u|U", "", "ncod", ""},
    {"t", "St|st", "nd", ""},
    {"tr|Tr", "", "r", ""},
    {"tr|Tr", "", "st", "", frag::LettersAfterIs(3, 2)},
    {"Vak", "", "n", ""},
    {"vag|Vag|val|Val", "", "", ""},
    {"venez|Venez", "", "la", ""},
    {"virt|Virt", "", "ll", ""},
    {"vis|Vis", "", "ll", ""},
    {"tigt", "", "r", ""},
    {"z", "", "rl|rh", ""},
    {"z|Z", "", "i|rk|rst", ""},
};
constexpr auto kUeExceptions = frag::Compile<kUeExceptionRows>();

// "ue" after an "e": ü only in "geüb..." and "Softwareüber...".
constexpr Row kUeAfterERows[] = {
    {"ge|Ge", "", "b", ""},
    {"ware", "", "ber", ""},
};
constexpr auto kUeAfterE = frag::Compile<kUeAfterERows>();

// Exceptions of "Ue"; every row keeps the pair (Ueckermünde, Uelzen, Uerdingen).
constexpr Row kUeCapExceptionRows[] = {
    {"", "", "cker|lzen|rdingen", ""},
};
constexpr auto kUeCapExceptions = frag::Compile<kUeCapExceptionRows>();

}  // namespace

std::int32_t RestoreUe(const RuleContext& c) {
  if (!LetterFollows(c)) return frag::AnyRowHolds(kUeWordEnd, c) ? 1 : 0;
  if (frag::AnyRowHolds(kUeExceptions, c)) return 0;
  if (NothingEmitted(c)) return 1;

  const std::uint8_t b = LastByte(c);
  switch (b) {
    case 'A':
    case 'E':
    case 'Q':
    case 'a':
    case 'q': return 0;
    case 'e': return frag::AnyRowHolds(kUeAfterE, c) ? 1 : 0;
    case 'o': return PrecededBy(c, "adio") ? 1 : 0;
    default: {
      // The diphthong "äu": the ä that an earlier step wrote in the target's code page. A
      // transliterated target writes it as "ae", which the "e" case above keeps.
      const std::uint8_t* row = CodePageRow(c.iDestType);
      if (row != nullptr && b == row[Umlauts::ae]) return 0;
      return 1;
    }
  }
}

std::int32_t RestoreUeCap(const RuleContext& c) {
  if (frag::AnyRowHolds(kUeCapExceptions, c)) return 0;
  return 1;
}

}  // namespace zv
