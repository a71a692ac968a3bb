// "oe" -> ö and "Oe" -> Ö. Both restore unless an exception applies. "oe" is frequent in
// Greek and Latin loan words and in names, so the lower-case rule carries the longest
// exception list of the vowel rules, plus two special cases of its own: a "d" that ends the
// word after the pair, and words of four letters with the pair in the middle.
#include "engine/restore/ContextTests.h"
#include "engine/restore/FragmentTable.h"
#include "engine/restore/Rules.h"

namespace zv {

namespace {

using frag::LettersAfterIs;
using frag::Row;

// "oe" at the end of a word or of the text is ö only after these.
//  preceding text ends with    but not          text after begins with         but not
constexpr Row kOeWordEndRows[] = {
    {"alm", "", "", ""},
    {"b", "ob|Ob", "", ""},
    {"B", "", "", ""},
};
constexpr auto kOeWordEnd = frag::Compile<kOeWordEndRows>();

// A word ending in "d" right after the pair keeps "oe" unless one of these precedes.
constexpr Row kOeBeforeFinalDRows[] = {
    {"l|pr|chn", "", "", ""},
};
constexpr auto kOeBeforeFinalD = frag::Compile<kOeBeforeFinalDRows>();

// Four-letter words with the pair in the middle: ö only in these shapes.
constexpr Row kOeFourLetterRows[] = {
    {"b|B|d|D", "", "", "r"},
    {"h|H", "", "r", ""},
};
constexpr auto kOeFourLetter = frag::Compile<kOeFourLetterRows>();

// Exceptions of "oe" (a letter follows, no special case decided); every row keeps the pair.
//  preceding text ends with    but not          text after begins with         but not
constexpr Row kOeExceptionRows[] = {
    {"y", "", "", ""},
    {"", "", "y", ""},
    {"", "", "i", "ig"},
    {"", "", "u", ""},
    {"", "", "ffekt|lekt|lect|nerg|ro", ""},
    {"", "", "bisfelde|cotropholog|lsnitz|uvre|ynhausen", ""},
    {"astr|Astr", "", "", ""},
    {"aut", "raut", "", ""},
    {"Aut", "", "", ""},
    {"bi|Bi", "", "", ""},
    {"brutt|Brutt", "", "", ""},
    {"c|C", "", "", ""},
    {"d", "", "r|s", "", LettersAfterIs(2, 1)},
    {"ech|Ech", "", "", ""},
    {"ect|Ect", "", "", ""},
    {"end|End", "", "", ""},
    {"ex|Ex", "", "", ""},
    {"g", "", "s", ""},
    {"hyp|Hyp", "", "", ""},
    {"is", "ris|ais", "", ""},
    {"Is", "", "", ""},
    {"acr|akr|ening|eur", "", "", ""},
    {"ferr|Ferr", "", "", ""},
    {"hlor|hromb|icr|ikr|oli", "", "", ""},
    {"lectr|lektr|euk|luor|mmun|neum|ydr|ymph", "", "", ""},
    {"G", "", "the", ""},
    {"k|K", "", "ffi|xist|duka", ""},
    {"Kont", "", "", ""},
    {"akr", "", "xpan", ""},
    {"nett|Nett", "", "", ""},
    {"N|n", "", "ther", ""},
    {"opt|Opt", "", "", ""},
    {"orth|Orth", "", "", ""},
    {"P", "", "sie", ""},
    {"p", "", "t", "tt"},
    {"P", "", "t", ""},
    {"otat|yr|adi", "", "", ""},
    {"homb", "", "d", ""},
    {"s|S", "", "ben", ""},
    {"herm", "", "", ""},
};
constexpr auto kOeExceptions = frag::Compile<kOeExceptionRows>();

// Exceptions of "Oe"; every row keeps the pair.
constexpr Row kOeCapExceptionRows[] = {
    {"", "", "bisfelde|cotropholog|lsnitz|nothera|rsted|sophagus|uvre|ynhausen", ""},
};
constexpr auto kOeCapExceptions = frag::Compile<kOeCapExceptionRows>();

}  // namespace

std::int32_t RestoreOe(const RuleContext& c) {
  // 1. At the end of a word: ö only after a few endings (Malmö, a "b" but not "Oboe").
  if (!LetterFollows(c)) return frag::AnyRowHolds(kOeWordEnd, c) ? 1 : 0;

  // 2. A "d" that ends the word right after the pair, with a letter before it: keep the pair,
  //    unless "l", "pr" or "chn" precedes it (blöd, spröd, schnöd).
  if (FollowedBy(c, "d") && LettersAfter(c, 2) == 1 && LettersBefore(c, 2) != 0 &&
      !frag::AnyRowHolds(kOeBeforeFinalD, c))
    return 0;

  // 3. A word of four letters with the pair in its middle.
  if (LettersBefore(c, 2) == 1 && LettersAfter(c, 2) == 1)
    return frag::AnyRowHolds(kOeFourLetter, c) ? 1 : 0;

  // 4. The exception list.
  if (frag::AnyRowHolds(kOeExceptions, c)) return 0;

  // 5.
  return 1;
}

std::int32_t RestoreOeCap(const RuleContext& c) {
  if (frag::AnyRowHolds(kOeCapExceptions, c)) return 0;
  return 1;
}

}  // namespace zv
