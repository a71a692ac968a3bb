// Restoring a transliterated text into UTF-8 decides every pair exactly as restoring the same
// text into Windows does: the two results are the same text, letter for letter.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/CodePageTable.h"
#include "engine/TextTypes.h"
#include "tests/support/Convert.h"

namespace zv {
namespace {

// The Windows-1252 text w in UTF-8.
std::string Utf8Of(const std::string& w) {
  const CodePageTable& table = *CodePageTable::For(TextTypes::Windows);
  std::string r;
  for (char ch : w) {
    const auto b = static_cast<std::uint8_t>(ch);
    r.append(reinterpret_cast<const char*>(table.Utf8(b)), table.Utf8Length(b));
  }
  return r;
}

// Paragraphs in Windows-1252: transliterated words beside words that already hold real
// letters (so that the rules look at letters an earlier step or the source wrote), accents,
// typographic quotes, dashes and the euro sign.
std::string Paragraph(std::mt19937& rng, std::size_t size) {
  // clang-format off
  static const char* const kWords[] = {
      "Kapitaen", "Michael", "Israel", "Aerger", "Poesie", "Goethe", "boese", "Menue", "Statue",
      "Quelle", "neue", "Saeue", "Bauer", "geuebt", "Softwareueberpruefung", "schoentuer",
      "Schoentuerei", "grosstuer", "Grosstuerei", "Strasse", "Gefaesse", "gewissermassen",
      "Massstab", "aussen", "Strasze", "auszer", "Faszination", "Eiszeit", "Gruesse", "Muell",
      "S\xE4ue", "sch\xF6ntuer", "gro\xDFtuer", "Gr\xFC\x73se", "M\xFCllabfuhr", "Ma\xDFstab",
      "f\xE4hrt", "\xC4rger", "Caf\xE9", "S\xE9" "ance", "\x84" "Zitat\x93", "\x96", "5 \x80",
      "na\xEFv", "Fa\xE7" "ade", "\xBD", "und", "der", "ss", "ue",
  };
  // clang-format on
  static const char* const kGaps[] = {" ", " ", ", ", ". ", "\n", "-", "\xA0"};
  std::string s;
  while (s.size() < size) {
    s += kWords[rng() % std::size(kWords)];
    s += kGaps[rng() % std::size(kGaps)];
  }
  return s;
}

TEST(Utf8Restore, SameVerdictsAsIntoWindows) {
  std::mt19937 rng(1312);
  for (std::size_t size : {40u, 3000u, 90000u}) {
    const std::string windows = Paragraph(rng, size);
    const std::string utf8 = Utf8Of(windows);
    for (TextType from : {TextTypes::StandardSs, TextTypes::StandardSz}) {
      for (bool reference : {true, false}) {
        const auto intoWindows = test::ConvertMemory(windows, from, TextTypes::Windows, reference);
        const auto intoUtf8 = test::ConvertMemory(utf8, from, TextTypes::UTF8, reference);
        ASSERT_EQ(intoWindows.ok, 1);
        ASSERT_EQ(intoUtf8.ok, 1);
        const std::string expected = Utf8Of(intoWindows.text);
        ASSERT_EQ(intoUtf8.text.size(), expected.size()) << size << " from " << from;
        if (intoUtf8.text != expected) {
          std::size_t i = 0;
          while (intoUtf8.text[i] == expected[i]) ++i;
          FAIL() << "from " << from << ", size " << size << (reference ? " per step" : " bulk")
                 << ": differs at " << i << ": ..." << expected.substr(i > 30 ? i - 30 : 0, 60);
        }
      }
    }
  }
}

// Words whose verdicts depend on a letter written before the pair: the "ue" after a restored
// ä, the exceptions that name an ö or ß before the pair.
TEST(Utf8Restore, LettersBeforeThePairCountInUtf8) {
  struct Case {
    const char* ss;
    const char* utf8;
  } cases[] = {
      {"Saeue", "Säue"},
      {"Säue", "Säue"},
      {"schoentuer", "schöntuer"},
      {"grosstuer Grossmutter", "großtuer Großmutter"},
      {"Gruesse aus dem Café – 5 €", "Grüße aus dem Café – 5 €"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(test::Converted(c.ss, TextTypes::StandardSs, TextTypes::UTF8), c.utf8) << c.ss;
}

}  // namespace
}  // namespace zv
