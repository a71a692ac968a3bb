// The full tables of the code pages against the system's own converter (iconv), and every
// byte through a conversion into UTF-8 and back.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>

#include "engine/CodePageTable.h"
#include "engine/Utf8.h"
#include "tests/support/Convert.h"

namespace zv {
namespace {

// The character that iconv reads byte b as in `charset`, or 0 when it reads none.
char32_t IconvChar(const char* charset, std::uint8_t b) {
  iconv_t cd = iconv_open("UTF-32LE", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char in[1] = {static_cast<char>(b)};
  char out[8] = {};
  char* pin = in;
  char* pout = out;
  std::size_t nin = 1;
  std::size_t nout = sizeof out;
  const std::size_t r = iconv(cd, &pin, &nin, &pout, &nout);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || pout - out != 4) return 0;
  return static_cast<char32_t>(static_cast<std::uint8_t>(out[0]) |
                               static_cast<std::uint8_t>(out[1]) << 8 |
                               static_cast<std::uint8_t>(out[2]) << 16);
}

struct TableCase {
  const char* name;
  TextType type;
  int codePage;
  const char* charset;
};
constexpr TableCase kTables[] = {
    {"437", TextTypes::DOS, 437, "CP437"},
    {"850", TextTypes::DOS, 850, "CP850"},
    {"858", TextTypes::DOS, 858, "CP858"},
    {"1252", TextTypes::Windows, 850, "CP1252"},
    {"Latin-1", TextTypes::Windows, 28591, "ISO-8859-1"},
    {"Latin-9", TextTypes::Windows, 28605, "ISO-8859-15"},
    {"Mac OS Roman", TextTypes::MacOS, 850, "MACINTOSH"},
};

TEST(CodePageTable, EveryByteAsThePublishedTableHasIt) {
  if (IconvChar("CP1252", 'A') != 'A') GTEST_SKIP() << "the system's iconv lacks the code pages";
  for (const TableCase& t : kTables) {
    const CodePageTable& table = *CodePageTable::For(t.type, t.codePage);
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      char32_t expected = IconvChar(t.charset, byte);
      // Where iconv leaves Windows-1252 undefined, the byte stands for the C1 control of the
      // same number, so that every byte comes back.
      if (expected == 0 && t.codePage == 850 && t.type == TextTypes::Windows && b >= 0x80)
        expected = byte;
      // The system's Mac table still has the older Δ and a private character for the Apple
      // logo; Apple's own table has the increment sign and U+F8FF.
      if (t.type == TextTypes::MacOS && b == 0xC6) expected = 0x2206;
      if (t.type == TextTypes::MacOS && b == 0xF0) expected = 0xF8FF;
      if (b == 0) expected = 0;
      EXPECT_EQ(table.ToUnicode(byte), expected) << t.name << " byte " << b;
      EXPECT_EQ(table.FromUnicode(table.ToUnicode(byte)), b) << t.name << " byte " << b;
    }
  }
}

TEST(CodePageTable, CharactersAPageLacksHaveNoByte) {
  const CodePageTable& dos = *CodePageTable::For(TextTypes::DOS);
  const CodePageTable& windows = *CodePageTable::For(TextTypes::Windows);
  const CodePageTable& mac = *CodePageTable::For(TextTypes::MacOS);
  EXPECT_EQ(dos.FromUnicode(0x20AC), -1);      // € is not in 850
  EXPECT_EQ(windows.FromUnicode(0x2192), -1);  // →
  EXPECT_EQ(windows.FromUnicode(0x0394), -1);  // Δ
  EXPECT_EQ(mac.FromUnicode(0x0394), -1);
  EXPECT_EQ(mac.FromUnicode(0x1F642), -1);
  EXPECT_EQ(windows.FromUnicode(0x20AC), 0x80);
  EXPECT_EQ(mac.FromUnicode(0x20AC), 0xDB);
  EXPECT_EQ(CodePageTable::For(TextTypes::DOS, 437)->FromUnicode(0x2554), 0xC9);  // ╔
  // The euro sign: 0xD5 in 858 (where 850 has ı), none in Latin-1, 0xA4 in Latin-9 (where
  // Latin-1 has ¤, which Latin-9 lacks).
  const CodePageTable& cp858 = *CodePageTable::For(TextTypes::DOS, CodePageTable::kDos858);
  const CodePageTable& latin1 = *CodePageTable::For(TextTypes::Windows, CodePageTable::kLatin1);
  const CodePageTable& latin9 = *CodePageTable::For(TextTypes::Windows, CodePageTable::kLatin9);
  EXPECT_EQ(cp858.FromUnicode(0x20AC), 0xD5);
  EXPECT_EQ(cp858.FromUnicode(0x0131), -1);
  EXPECT_EQ(latin1.FromUnicode(0x20AC), -1);
  EXPECT_EQ(latin1.FromUnicode(0x0080), 0x80);
  EXPECT_EQ(latin9.FromUnicode(0x20AC), 0xA4);
  EXPECT_EQ(latin9.FromUnicode(0x00A4), -1);
  // ASCII writes nothing from 0x80 up, the seven letters included, and reads as Windows-1252.
  const CodePageTable& ascii = *CodePageTable::For(TextTypes::Windows, CodePageTable::kAscii);
  EXPECT_TRUE(ascii.AsciiOnly());
  EXPECT_FALSE(windows.AsciiOnly());
  for (char32_t cp : {0x7FU, 0x41U})
    EXPECT_EQ(ascii.FromUnicode(cp), static_cast<std::int32_t>(cp));
  for (char32_t cp : {0x80U, 0xE4U, 0xDFU, 0x20ACU, 0x201EU}) EXPECT_EQ(ascii.FromUnicode(cp), -1);
  EXPECT_EQ(ascii.ToUnicode(0x80), 0x20ACU);
  EXPECT_EQ(CodePageTable::For(TextTypes::DOS, CodePageTable::kAscii), &dos);
  // A table number of the other type picks the type's own table.
  EXPECT_EQ(CodePageTable::For(TextTypes::DOS, CodePageTable::kLatin1), &dos);
  EXPECT_EQ(CodePageTable::For(TextTypes::Windows, CodePageTable::kDos437), &windows);
  EXPECT_EQ(CodePageTable::For(TextTypes::StandardSs), nullptr);
}

// All 256 bytes of each code page into UTF-8 give the table's characters, and back again the
// same bytes; the seven letters come out as the same characters through either path.
TEST(CodePageTable, EveryByteThroughUtf8AndBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (TextType type : {TextTypes::DOS, TextTypes::Windows, TextTypes::MacOS}) {
    const CodePageTable& table = *CodePageTable::For(type);
    std::string expected;
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      expected.append(reinterpret_cast<const char*>(table.Utf8(byte)), table.Utf8Length(byte));
    }
    for (bool reference : {true, false}) {
      const auto there = test::ConvertMemory(all, type, TextTypes::UTF8, reference);
      ASSERT_EQ(there.ok, 1) << type;
      EXPECT_EQ(there.text, expected) << type;
      const auto back = test::ConvertMemory(there.text, TextTypes::UTF8, type, reference);
      ASSERT_EQ(back.ok, 1) << type;
      EXPECT_EQ(back.text, all) << type;
    }
  }
}

}  // namespace
}  // namespace zv
