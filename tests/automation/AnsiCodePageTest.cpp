/*
 * Checks the mapping between single bytes and Unicode characters in both directions. The first
 * test sends all 256 byte values there and back, the second pins single pairs, and the third
 * covers characters that have no byte and become a question mark.
 */
#include "app/AnsiCodePage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zv {
namespace {

TEST(AnsiCodePage, EveryByteComesBackUnchanged) {
  std::string all;
  for (int b = 0; b <= 0xFF; ++b) all.push_back(static_cast<char>(b));
  const QString text = AnsiCodePage::ToUnicode(all);
  ASSERT_EQ(text.size(), 256);
  // A byte can come back unchanged only if no other byte shares its character, so 256 different
  // characters are needed.
  std::set<char16_t> seen;
  for (QChar c : text) seen.insert(c.unicode());
  EXPECT_EQ(seen.size(), 256u) << "two bytes share a character";
  EXPECT_EQ(AnsiCodePage::FromUnicode(text), all);
}

TEST(AnsiCodePage, CharactersOfTheCodePage) {
  // clang-format off
  const struct {
    unsigned char byte;
    char16_t ch;
  } cases[] = {
      {0x41, u'A'},     {0x80, 0x20AC}, {0x84, 0x201E}, {0x8E, 0x017D}, {0x94, 0x201D},
      {0x99, 0x2122},   {0x9A, 0x0161}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE4, 0x00E4},
      {0xDF, 0x00DF},   {0xFF, 0x00FF},
      // The five bytes that Windows-1252 leaves undefined.
      {0x81, 0x0081},   {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiCodePage::ToUnicode(c.byte), c.ch) << int(c.byte);
    EXPECT_EQ(AnsiCodePage::FromUnicode(QString(QChar(c.ch))),
              std::string(1, static_cast<char>(c.byte)))
        << int(c.byte);
  }
}

TEST(AnsiCodePage, CharactersOutsideBecomeTheDefaultCharacter) {
  // clang-format off
  const struct {
    const char* name;
    // Byte 0x80 is the euro sign, so U+0080 has no byte left and becomes "?", unlike U+0081, whose
    // byte is otherwise undefined. The character outside the BMP takes two units in a QString but
    // gives one "?", and so does half a pair.
    QString text;
    std::string expected;
  } cases[] = {
      {"Latin Extended", QString::fromUtf8("\xC4\x80"), "?"},                   // U+0100
      {"CJK between letters", QString::fromUtf8("a\xE4\xB8\xAD" "b"), "a?b"},   // U+4E2D
      {"C1 control the code page does not use", QString(QChar(0x0080)), "?"},
      {"C1 control 0x9E", QString(QChar(0x009E)), "?"},
      {"outside the BMP counts once", QString::fromUtf8("x\xF0\x9F\x98\x80y"), "x?y"},
      {"lone surrogate", QString(QChar(0xD800)) + QLatin1Char('z'), "?z"},
      {"Umlauts map to their Windows bytes", QString::fromUtf8("\xC3\xA4\xC3\x9F"), "\xE4\xDF"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(AnsiCodePage::FromUnicode(c.text), c.expected) << c.name;
}

}  // namespace
}  // namespace zv
