// "sz" -> ß. In the "sz" transliteration the pair is rare in ordinary words, so the rule
// decides mainly by the vowel directly before it, with a few fragments for the words where
// "sz" is a real letter pair (Faszination, lasziv, Eiszeit, Auszug, oszillieren). Like "ss"
// it stays at the start of the text or of a word; after a restored ä, ö or ü it is always ß.
#include "engine/restore/ContextTests.h"
#include "engine/restore/Rules.h"

namespace zv {

namespace {

// The byte at distance i of the output counted back from its end (0 = the last byte).
std::uint8_t OutputFromEnd(const RuleContext& c, std::int32_t i) {
  return c.out.GetAt(c.out.GetCount() - 1 - i);
}

// The first byte after the pair, or -1 when the input ends with the pair.
int ByteAfterPair(const RuleContext& c) { return c.in.GetCount() >= 3 ? c.in.GetAt(2) : -1; }

// "u" directly after "a" or "A" (or as the first byte of the text): the diphthong of außer.
std::int32_t AfterAu(const RuleContext& c) {
  const int next = ByteAfterPair(c);
  if (next < 0 || !IsLetterOrUmlaut(static_cast<std::uint8_t>(next))) return 1;
  if (FollowedBy(c, "en") || FollowedBy(c, "er")) return 1;
  if (PrecededBy(c, "Strau") && FollowedBy(c, "e")) return 1;
  return 0;
}

}  // namespace

std::int32_t RestoreSz(const RuleContext& c) {
  if (NothingEmitted(c)) return 0;
  // At the start of a word "sz" is never ß.
  if (!IsLetter(LastByte(c)) && c.record.bLastUmlaut != 1) return 0;

  // After an umlaut or ß of the step before, whatever was emitted for it, there is no byte to
  // decide by: only the last-step record counts.
  const int last = c.record.bLastUmlaut == 1 ? -1 : LastByte(c);
  const bool twoEmitted = c.out.GetCount() >= 2;
  switch (last) {
    case 'A': {
      const int next = ByteAfterPair(c);
      return (next >= 0 && !IsLetter(static_cast<std::uint8_t>(next))) ? 1 : 0;
    }
    case 'a':
      if ((PrecededBy(c, "fa") || PrecededBy(c, "Fa")) && FollowedBy(c, "in")) return 0;
      if ((PrecededBy(c, "la") || PrecededBy(c, "La")) && FollowedBy(c, "iv")) return 0;
      return 1;
    case 'e': return (twoEmitted && OutputFromEnd(c, 1) == 'i') ? 1 : 0;
    case 'i':
      if (!PrecededBy(c, "ei")) return 0;
      return (FollowedBy(c, "eich") || FollowedBy(c, "eit") || FollowedBy(c, "ett") ||
              FollowedBy(c, "um") || FollowedBy(c, "ylind"))
                 ? 0
                 : 1;
    case 'o':
      if (FollowedBy(c, "ill")) return 0;
      if (PrecededBy(c, "lo") && FollowedBy(c, "u")) return 0;
      if (PrecededBy(c, "no") && FollowedBy(c, "ier")) return 0;
      return 1;
    case 'u':
      if (!twoEmitted || OutputFromEnd(c, 1) == 'a' || OutputFromEnd(c, 1) == 'A')
        return AfterAu(c);
      if (FollowedBy(c, "u") || FollowedBy(c, "ett") || FollowedBy(c, "ei")) return 0;
      if (PrecededBy(c, "Su") && FollowedBy(c, "eptib")) return 0;
      return 1;
    default:
      // Any other byte, or none: ß only after a restored lower-case umlaut.
      if (c.record.bLastUmlaut == 1 &&
          (c.record.iLastUmlaut == Umlauts::ae || c.record.iLastUmlaut == Umlauts::oe ||
           c.record.iLastUmlaut == Umlauts::ue))
        return 1;
      return 0;
  }
}

}  // namespace zv
