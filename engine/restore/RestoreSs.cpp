// "ss" -> ß. In the "ss" transliteration ß and the ordinary double s look alike, so the pair
// stays unless a known case calls for ß: directly after a restored umlaut, at the end of a
// word, after "ma" (Maß, gewissermaßen, but Masse, Massage) and a list for everything else.
//
// The preceding text holds earlier restorations in the target's representation, so every
// fragment written below with an umlaut or ß matches all of its spellings: the three code-page
// bytes and the pair ("ae", "oe", "ue", "Ae"; "sz" and "ss" for ß).
#include "engine/restore/ContextTests.h"
#include "engine/restore/FragmentTable.h"
#include "engine/restore/Rules.h"

namespace zv {

namespace {

using frag::Row;

//  preceding text ends with    but not          text after begins with         but not

// ß after ä; the fragments end with the ä that the step before produced.
constexpr Row kAfterAeRows[] = {
    {"efä|frä|Gesä|mä|Mä|Spä|vergä|Vergä", "", "", ""},
    {"sä", "lsä", "e", ""},
    {"Sä", "", "e", ""},
};
constexpr auto kAfterAe = frag::Compile<kAfterAeRows>();

// After ö these keep the pair; every other "ss" after ö is ß.
constexpr Row kAfterOeRows[] = {
    {"berflö|entflö|eschö|genö|hlö|Lö|prö", "", "", ""},
};
constexpr auto kAfterOe = frag::Compile<kAfterOeRows>();

// ß after ü.
constexpr Row kAfterUeRows[] = {
    {"bü|Bü|fü|Fü|grü|Grü|sü|Sü", "", "", ""},
    {"mü|Mü", "", "ig", ""},
};
constexpr auto kAfterUe = frag::Compile<kAfterUeRows>();

// ß at the end of a word.
constexpr Row kWordEndRows[] = {
    {"a", "", "", "", frag::LettersBeforeIs(2, 1)},
    {"A|au|Bu|ei|ie|to|wega", "", "", ""},
    {"fra|Fra|fu|Fu|ma|Ma", "", "", ""},
    {"gro|Gro|spa|Spa|verga|Verga", "", "", ""},
    {"lo", "olo|flo|hlo", "", ""},
    {"ru", "dru", "", ""},
    {"Ru", "", "", ""},
    {"sa", "Elsa", "", ""},
};
constexpr auto kWordEnd = frag::Compile<kWordEndRows>();

// ß after "ma" before "e" or "i".
constexpr Row kAfterMaRows[] = {
    {"anma|bema", "", "", "", frag::LettersBeforeIs(5, 4)},
    {"ausma|derma|mutma", "", "", "", frag::LettersBeforeIs(6, 5)},
    {"verma", "", "", "el", frag::LettersBeforeIs(6, 5)},
    {"Anma|Ausma|Bema|Derma|Mutma|Verma|Versma", "", "", ""},
    {"Außenma|Bezugsma|Coatingma|Elektronikma|Flächenma", "", "", ""},
    {"Gliedma|Höchstma|Justierma|Meterma|Mindestma", "", "", ""},
    {"Papierma|Qualitätsma|Strafma|Streckma|Winkelma", "", "", ""},
    {"bekannterma|Bekannterma|bewiesenerma|Bewiesenerma", "", "", ""},
    {"eingestandenerma|Eingestandenerma|einigerma|Einigerma", "", "", ""},
    {"erwiesenerma|Erwiesenerma|folgenderma|Folgenderma", "", "", ""},
    {"gewisserma|Gewisserma|gezwungenerma|Gezwungenerma", "", "", ""},
    {"gleicherma|Gleicherma|solcherma|Solcherma", "", "", ""},
    {"verdienterma|Verdienterma|zugegebenerma|Zugegebenerma", "", "", ""},
};
constexpr auto kAfterMa = frag::Compile<kAfterMaRows>();

// ß elsewhere.
constexpr Row kElsewhereRows[] = {
    {"a", "", "en|est", "", frag::LettersBeforeIs(2, 1)},
    {"A", "", "en|est", ""},
    {"äu|Äu", "", "e", ""},
    {"au|Au", "", "en", "ende"},
    {"au|Au", "", "er", ""},
    {"blo|Blo", "", "", ""},
    {"Geldbu", "", "", ""},
    {"inbu", "leinbu", "", ""},
    {"bu", "", "fertig", ""},
    {"Bu", "", "geld|predig|sakrament|tag", ""},
    {"chie|drie", "", "", ""},
    {"ei", "", "e", "ek|enk"},
    {"ei", "ewei|prei|Prei|krei|Krei", "t", ""},
    {"ei", "", "ung", ""},
    {"eu", "", "", ""},
    {"Flo|Klo", "", "es", ""},
    {"fra|Fra|fu|Fu", "", "", ""},
    {"Gei|gie|Gie|gro|Gru", "", "", ""},
    {"Gro", "", "", "is"},
    {"hei|Hei|hwei", "", "", ""},
    {"ho", "", "k", ""},
    {"ie", "", "b|t", ""},
    {"ie", "die|Die", "e", ""},
    {"lei|lie|nie|pie|prie", "", "", ""},
    {"Ma", "", "", "e|i|ak|ag"},
    {"Ma", "", "einhei", ""},
    {"Ma", "", "es", "", frag::LettersAfterIs(3, 2)},
    {"Mu", "", "e", "elin"},
    {"rei", "krei|Krei|prei|Prei", "", ""},
    {"rei", "", "saa|sä", ""},
    {"Rei", "", "", ""},
    {"ru|Ru", "", "ge|ig|t", ""},
    {"sa", "nsa", "e", ""},
    {"Sa", "", "e", ""},
    {"Scho|So|spa|Spa|Stei|sto|Sto", "", "", ""},
    {"stra|Stra|Strau", "", "e", ""},
    {"verga|Verga", "", "", ""},
    {"wei", "bewei|Bewei|inwei", "", "a"},
    {"Wei", "", "", "a"},
};
constexpr auto kElsewhere = frag::Compile<kElsewhereRows>();

}  // namespace

std::int32_t RestoreSs(const RuleContext& c) {
  if (NothingEmitted(c)) return 0;
  // At the start of a word "ss" is never ß.
  if (!IsLetter(LastByte(c)) && c.record.bLastUmlaut != 1) return 0;

  // Directly after an umlaut or ß that the step before produced.
  if (c.record.bLastUmlaut == 1) {
    switch (c.record.iLastUmlaut) {
      case Umlauts::ae: return frag::AnyRowHolds(kAfterAe, c) ? 1 : 0;
      case Umlauts::oe: return frag::AnyRowHolds(kAfterOe, c) ? 0 : 1;
      case Umlauts::ue: return frag::AnyRowHolds(kAfterUe, c) ? 1 : 0;
      default: return 0;  // Ä, Ö, Ü, ß
    }
  }

  if (!LetterFollows(c)) return frag::AnyRowHolds(kWordEnd, c) ? 1 : 0;
  if (FollowedBy(c, "uppe")) return 0;

  if (PrecededBy(c, "ma")) {
    // The whole word is "maßen".
    if (LettersBefore(c, 3) == 2 && FollowedBy(c, "en") && LettersAfter(c, 3) == 2) return 1;
    const bool i = FollowedBy(c, "i");
    const bool e = FollowedBy(c, "e");
    if (!i && (!e || FollowedBy(c, "es") || FollowedBy(c, "et")))
      return (FollowedBy(c, "age") || FollowedBy(c, "akrier")) ? 0 : 1;
    return frag::AnyRowHolds(kAfterMa, c) ? 1 : 0;
  }

  return frag::AnyRowHolds(kElsewhere, c) ? 1 : 0;
}

}  // namespace zv
