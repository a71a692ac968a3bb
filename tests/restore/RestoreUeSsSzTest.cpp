// The "ue", "ss" and "sz" rules, through whole conversions of a transliterated text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TextConverter.h"
#include "engine/ByteQueue.h"
#include "engine/TextTypes.h"
#include "engine/restore/Rules.h"
#include "tests/support/Convert.h"

namespace zv {
namespace {

using test::Converted;

// The rules' view of bytes that a source holds in the target's code page (or in none): only
// the letters change, every other byte passes as it is.
std::string LettersOnly(const std::string& src, TextType from, TextType to) {
  return test::ConvertMemory(src, from, to, false,
                             [](CTextConverter& job) { job.SetLettersOnly(true); })
      .text;
}
using test::Detect;

// The UTF-8 text `utf8` with each of ä Ä ö Ö ü Ü ß written in type t's form: one code-page
// byte, or the pair of a transliteration. Everything else is copied.
std::string Spell(const std::string& utf8, TextType t) {
  std::string r;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(utf8[i]);
    if (b == 0xC3 && i + 1 < utf8.size()) {
      int letter = -1;
      switch (static_cast<std::uint8_t>(utf8[i + 1])) {
        case 0xA4: letter = 0; break;
        case 0x84: letter = 1; break;
        case 0xB6: letter = 2; break;
        case 0x96: letter = 3; break;
        case 0xBC: letter = 4; break;
        case 0x9C: letter = 5; break;
        case 0x9F: letter = 6; break;
        default: break;
      }
      if (letter >= 0) {
        r += TargetForm(t, letter);
        ++i;
        continue;
      }
    }
    r += static_cast<char>(b);
  }
  return r;
}

struct WordCase {
  const char* source;    // transliterated
  const char* expected;  // UTF-8, compared in the Windows code page
};

void ExpectWords(const std::vector<WordCase>& cases, TextType from) {
  for (const WordCase& w : cases) {
    EXPECT_EQ(Converted(w.source, from, TextTypes::Windows), Spell(w.expected, TextTypes::Windows))
        << "source: " << w.source;
  }
}

TEST(RestoreUe, WordsFromTheSsTransliteration) {
  ExpectWords(
      {
          // End of a word: only "at" (not "tat"), "At", "men" and "Men" give ü.
          {"Menue", "Menü"},
          {"Statue", "Statue"},
          {"Blue", "Blue"},
          {"neue", "neue"},
          {"Menues", "Menüs"},
          // At the very start of the text.
          {"ueber", "über"},
          {"uebel", "übel"},
          // By the byte before the pair.
          {"Quelle", "Quelle"},
          {"Bauer", "Bauer"},
          {"neuen", "neuen"},
          {"geuebt", "geübt"},
          {"Softwareueberpruefung", "Softwareüberprüfung"},
          {"Radiouebertragung", "Radioübertragung"},
          {"Duo Frue", "Duo Frue"},
          // Exceptions.
          {"aktuell", "aktuell"},
          {"Aktuelles", "Aktuelles"},
          {"Duell", "Duell"},
          {"Fuel", "Fuel"},
          {"Blues", "Blues"},
          {"Konstrukteur", "Konstrukteur"},
          {"Statuen", "Statuen"},
          {"Individuen", "Individuen"},
          {"Truest", "Truest"},
          {"Bluemchen Bluete", "Blümchen Blüte"},
          // Restored.
          {"fuellen", "füllen"},
          {"bluehen", "blühen"},
          {"Tuer", "Tür"},
          {"tuerkis", "türkis"},
          {"Fruehling", "Frühling"},
          {"Muesli", "Müsli"},
          {"Trueffel", "Trüffel"},
          {"Truempfe", "Trümpfe"},
          // "Ue" knows three place names.
          {"Uelzen", "Uelzen"},
          {"Ueckermuende", "Ueckermünde"},
          {"Uebung Ue", "Übung Ü"},
      },
      TextTypes::StandardSs);
}

TEST(RestoreUe, UmlautBeforeThePairIsReadInTheTargetCodePage) {
  struct Case {
    const char* source;
    TextType to;
    const char* expected;
  } cases[] = {
      // The "ue" of Säue ends the word and stays in every target.
      {"Saeue", TextTypes::Windows, "S\xE4ue"},
      {"Saeue", TextTypes::DOS, "S\x84ue"},
      {"Saeue", TextTypes::StandardSs, "Saeue"},
      // Before a letter the byte before the pair decides: an ä of the target's own code page
      // keeps the pair, any other byte (here one copied unchanged from the source) gives ü.
      {"S\xE4uen", TextTypes::Windows, "S\xE4uen"},
      {"S\xE4uen", TextTypes::DOS, "S\xE4\x81n"},
      {"S\x84uen", TextTypes::DOS, "S\x84uen"},
      {"S\x84uen", TextTypes::Windows, "S\x84\xFCn"},
      {"S\x8Auen", TextTypes::MacOS, "S\x8Auen"},
      {"S\x8Auen", TextTypes::Windows, "S\x8A\xFCn"},
      {"S\xE4uen", TextTypes::StandardSz, "S\xE4uen"},  // the "ue" stays a pair either way
      {"S\xE4uen x\xFC", TextTypes::StandardSz, "S\xE4uen x\xFC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LettersOnly(c.source, TextTypes::StandardSs, c.to), c.expected)
        << c.source << " -> type " << c.to;
  }
}

// The target type is read only for a code page: a job without one (the statistics pass)
// restores "ue" after any byte that is not a decided letter.
TEST(RestoreUe, WithoutATargetCodePageTheByteBeforeDoesNotKeepThePair) {
  CByteQueue in(16), out(16);
  const std::uint8_t before[] = {'S', 0xE4};
  const std::uint8_t pending[] = {'u', 'e', 'n'};
  out.Write(before, 2);
  in.Write(pending, 3);
  EXPECT_EQ(RestoreUe(RuleContext{in, out, 0, 0, TextTypes::Windows}), 0);
  EXPECT_EQ(RestoreUe(RuleContext{in, out, 0, 0, TextTypes::DOS}), 1);
  EXPECT_EQ(RestoreUe(RuleContext{in, out, 0, 0, TextTypes::Autodetect}), 1);
}

TEST(RestoreSs, WordsFromTheSsTransliteration) {
  ExpectWords(
      {
          // Start of the text or of a word.
          {"ss", "ss"},
          {"x ssy", "x ssy"},
          // After a restored umlaut.
          {"Gefaesse", "Gefäße"},
          {"gefraessig", "gefräßig"},
          {"Fuesse", "Füße"},
          {"Gruesse", "Grüße"},
          {"muessig", "müßig"},
          {"Muessiggang", "Müßiggang"},
          {"Laessig", "Lässig"},
          {"muessen", "müssen"},
          {"groesser", "größer"},
          {"zeitgenoessisch", "zeitgenössisch"},
          // End of a word.
          {"Fuss", "Fuß"},
          {"Gruss", "Gruß"},
          {"weiss", "weiß"},
          {"Floss", "Floß"},
          {"Spass", "Spaß"},
          {"gross", "groß"},
          {"ass", "aß"},
          {"Fluss", "Fluss"},
          {"Kuss", "Kuss"},
          {"Ross", "Ross"},
          {"Schloss", "Schloss"},
          {"dass", "dass"},
          {"Kongress", "Kongress"},
          {"Prozess", "Prozess"},
          {"Elsass Gefaess.", "Elsass Gefäß."},
          // After "ma".
          {"massen", "maßen"},
          {"gewissermassen", "gewissermaßen"},
          {"massage", "massage"},
          {"massiv", "massiv"},
          {"massvoll", "maßvoll"},
          {"Ausmasse vermasselt", "Ausmaße vermasselt"},
          // Elsewhere.
          {"Strasse", "Straße"},
          {"Strausse", "Strauße"},
          {"aussen", "außen"},
          {"Grosse", "Große"},
          {"beissen", "beißen"},
          {"heissen", "heißen"},
          {"Bussgeld", "Bußgeld"},
          {"Einbusse", "Einbuße"},
          {"bussfertig", "bußfertig"},
          {"Kreisssaal", "Kreißsaal"},
          {"Reissverschluss", "Reißverschluss"},
          {"Massstab", "Maßstab"},
          {"Massnahme", "Maßnahme"},
          {"Masse", "Masse"},
          {"Massage", "Massage"},
          {"Passagier", "Passagier"},
          {"Kleinbusse", "Kleinbusse"},
          {"Klassen", "Klassen"},
          {"Tasse", "Tasse"},
          {"Aussenmasse", "Außenmaße"},
          {"Reissuppe", "Reissuppe"},
          {"Ausstellung Beweissicherung", "Ausstellung Beweissicherung"},
      },
      TextTypes::StandardSs);
}

TEST(RestoreSs, EarlierRestorationsAreRecognisedInEveryTargetSpelling) {
  EXPECT_EQ(Converted("Gefaesse", TextTypes::StandardSs, TextTypes::DOS),
            "Gef\x84\xE1"
            "e");
  EXPECT_EQ(Converted("Gefaesse", TextTypes::StandardSs, TextTypes::StandardSz), "Gefaesze");
  EXPECT_EQ(Converted("Gefaesse", TextTypes::StandardSs, TextTypes::MacOS),
            "Gef\x8A\xA7"
            "e");
  for (TextType to : {TextTypes::DOS, TextTypes::Windows, TextTypes::MacOS, TextTypes::StandardSz,
                      TextTypes::StandardSs}) {
    EXPECT_EQ(Converted("Aussenmasse", TextTypes::StandardSs, to), Spell("Außenmaße", to))
        << "target " << to;
    EXPECT_EQ(Converted("Qualitaetsmasse", TextTypes::StandardSs, to), Spell("Qualitätsmaße", to))
        << "target " << to;
  }
}

TEST(RestoreSz, WordsFromTheSzTransliteration) {
  ExpectWords(
      {
          // Start of the text or of a word; capitals are no candidates.
          {"sz", "sz"},
          {"x szy", "x szy"},
          {"MASZ", "MASZ"},
          {"Oszillator", "Oszillator"},
          // By the vowel before the pair.
          {"Strasze", "Straße"},
          {"Fasz", "Faß"},
          {"Masz", "Maß"},
          {"grosz", "groß"},
          {"weisz", "weiß"},
          {"hiesz", "hieß"},
          {"auszer", "außer"},
          {"Fusze", "Fuße"},
          {"Strausze", "Strauße"},
          {"Fuszball", "Fußball"},
          {"Faszination", "Faszination"},
          {"laszive", "laszive"},
          {"Eiszeit", "Eiszeit"},
          {"oszillieren", "oszillieren"},
          {"Diagnoszier", "Diagnoszier"},
          {"Auszug", "Auszug"},
          {"Geiszel Kreiszylinder", "Geißel Kreiszylinder"},
          {"Lesz", "Lesz"},
          // After a restored umlaut.
          {"Gruesze", "Grüße"},
          {"Gefaesze", "Gefäße"},
          {"groeszer", "größer"},
          {"Aeszer", "Äszer"},
          // "Asz" needs a non-letter after it.
          {"Asz", "Asz"},
          {"Asz.", "Aß."},
          {"Aszt", "Aszt"},
      },
      TextTypes::StandardSz);
}

// After a restored letter the byte written for it does not count as the byte before the pair:
// written as "ue" or "ae" in a transliterated target, it would otherwise read as a plain "e".
TEST(RestoreSz, RestoredLetterCountsAsNoByteWhateverItsSpelling) {
  EXPECT_EQ(Converted("Gruesze", TextTypes::StandardSz, TextTypes::StandardSs), "Gruesse");
  EXPECT_EQ(Converted("Gefaesze", TextTypes::StandardSz, TextTypes::StandardSs), "Gefaesse");
  EXPECT_EQ(Converted("Gruesze", TextTypes::StandardSz, TextTypes::MacOS),
            "Gr\x9F\xA7"
            "e");
}

// IsLetterOrUmlaut decides after "au": a DOS or Windows umlaut byte after the pair is part of
// the word, a Mac one is not.
TEST(RestoreSz, AfterAuTheByteAfterThePairDecides) {
  // clang-format off
  struct Case {
    const char* source;
    const char* expected;
  } cases[] = {
      {"ausz.", "au\xDF."},
      {"auszu", "auszu"},
      {"ausz\x84", "ausz\x84"},  // DOS ä
      {"ausz\xFC", "ausz\xFC"},  // Windows ü
      {"ausz\x8A", "au\xDF\x8A"},  // Mac ä: not a letter here
      {"uszx", "uszx"},            // "u" first in the text
      {"usz", "u\xDF"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(LettersOnly(c.source, TextTypes::StandardSz, TextTypes::Windows), c.expected)
        << c.source;
  }
}

// A German paragraph, written once in UTF-8; the test spells it in each representation.
constexpr const char* kParagraph =
    "Die Straße vor unserem Haus ist im Frühling voller Blüten, und die Bäume werfen große "
    "Schatten. Außerdem grüßen uns die Nachbarn jeden Morgen mit einem fröhlichen Lächeln. "
    "Mein Großvater fährt täglich mit dem Fahrrad über die Brücke zum Bäcker, obwohl ihm "
    "seine Füße wehtun. Er weiß, dass die Brötchen dort süß und knusprig sind. Der Bauer holt "
    "frisches Wasser aus der neuen Quelle. Gestern hieß es im Radio, dass die Übertragung des "
    "Fußballspiels ausfällt. Wir mussten deshalb draußen im Garten spielen, bis es dunkel "
    "wurde. Die Kinder aßen Käse und tranken Wasser aus großen Gläsern. Später saßen wir "
    "gemütlich am Feuer und erzählten uns Märchen über Ärger, Öl und Übermut. Schließlich "
    "müssen wir zugeben, dass wir den Abend sehr genossen haben. Viele Grüße aus Österreich!\n";

// The rules read only the bytes the queues hold. Each pair of some texts is judged twice: with
// queues exactly as large as their bytes (so that a sanitizer build traps any read past them),
// and with an output queue whose storage holds taken letters before its first byte.
TEST(RestoreUeSsSz, RulesSeeOnlyTheHeldBytes) {
  struct RuleOf {
    const char* pair;
    std::int32_t (*rule)(const RuleContext&);
  } rules[] = {{"ue", RestoreUe}, {"Ue", RestoreUeCap}, {"ss", RestoreSs}, {"sz", RestoreSz}};
  const std::string stale = "Aussenmassstrassegrosswei";
  const std::string texts[] = {"ss",
                               "sz",
                               "ue",
                               "Ue",
                               "ass",
                               "Asz",
                               "usz",
                               "uss",
                               "Menue",
                               "Aussenmasse",
                               "Kreisssaal",
                               "auszer",
                               "Uelzen",
                               "Gruesze ",
                               Spell(kParagraph, TextTypes::StandardSs),
                               Spell(kParagraph, TextTypes::StandardSz)};
  int judged = 0;
  for (const std::string& text : texts) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      for (const RuleOf& r : rules) {
        if (text.compare(i, 2, r.pair) != 0) continue;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        const auto before = static_cast<std::int32_t>(i);
        const auto after = static_cast<std::int32_t>(text.size() - i);
        CByteQueue exactIn(after), exactOut(before);
        exactIn.Write(bytes + i, after);
        exactOut.Write(bytes, before);
        CByteQueue staleOut(before + static_cast<std::int32_t>(stale.size()));
        staleOut.Write(reinterpret_cast<const std::uint8_t*>(stale.data()),
                       static_cast<std::int32_t>(stale.size()));
        std::vector<std::uint8_t> sink(stale.size());
        staleOut.Read(sink.data(), static_cast<std::uint32_t>(sink.size()));
        for (std::int32_t k = 0; k < before; ++k) staleOut.Push(bytes[k]);
        ASSERT_EQ(staleOut.GetCount(), before);
        for (const auto& [last, index] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 4}}) {
          const int exact = r.rule(RuleContext{exactIn, exactOut, last, index, TextTypes::Windows});
          const int framed =
              r.rule(RuleContext{exactIn, staleOut, last, index, TextTypes::Windows});
          EXPECT_EQ(exact, framed) << r.pair << " after \"" << text.substr(0, i) << "\"";
          ++judged;
        }
      }
    }
  }
  EXPECT_GT(judged, 100);
}

TEST(RestoreTransliteration, ParagraphConvertsBackAndIsDetected) {
  const std::string windows = Spell(kParagraph, TextTypes::Windows);
  const std::string ss = Spell(kParagraph, TextTypes::StandardSs);
  const std::string sz = Spell(kParagraph, TextTypes::StandardSz);
  ASSERT_NE(ss, sz);
  EXPECT_EQ(Converted(ss, TextTypes::StandardSs, TextTypes::Windows), windows);
  EXPECT_EQ(Converted(sz, TextTypes::StandardSz, TextTypes::Windows), windows);
  EXPECT_EQ(Detect(ss), TextTypes::StandardSs);
  EXPECT_EQ(Detect(sz), TextTypes::StandardSz);
  // With autodetection the whole round trip needs no type at all.
  EXPECT_EQ(Converted(sz, TextTypes::Autodetect, TextTypes::Windows), windows);
  EXPECT_EQ(Converted(ss, TextTypes::Autodetect, TextTypes::DOS),
            Spell(kParagraph, TextTypes::DOS));
}

}  // namespace
}  // namespace zv
