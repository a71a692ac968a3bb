// Detection that says no: UTF-16, Czech and Polish in Latin-2, Russian in KOI8-R and
// Windows-1251 are "unknown"; German in every form, French beside it, DOS tables and binary
// files keep their answers. The fixtures are made here from Unicode text.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/TextConverter.h"
#include "engine/Detection.h"

namespace zv {
namespace {

// Runs detection alone on a text in memory. Convert is not called, so a single byte is enough as
// the destination.
Detection DetectBytes(const std::string& text) {
  std::uint8_t unused = 0;
  CTextConverter job(reinterpret_cast<const std::uint8_t*>(text.data()),
                     static_cast<std::int32_t>(text.size()), TextTypes::Autodetect, &unused,
                     TextTypes::Autodetect, 0, 0);
  Detection d;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
  // return one.
  EXPECT_EQ(job.Detect(&d), 1);
  return d;
}

// Characters below 0x80 as they are, the others through the table (a character the table
// lacks fails the test).
using Table = std::map<char32_t, std::uint8_t>;
std::string Encode(const std::u32string& text, const Table& table) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    const auto it = table.find(c);
    EXPECT_NE(it, table.end()) << "no byte for U+" << std::hex << static_cast<unsigned>(c);
    // After a recorded failure the character is left out, as dereferencing end() would be
    // undefined.
    if (it != table.end()) out += static_cast<char>(it->second);
  }
  return out;
}

// Writes one 16-bit unit per character and no surrogate pairs, so the text must stay within
// U+FFFF, as all samples here do. 'G' becomes 47 00 in little-endian order and 00 47 in
// big-endian.
std::string Utf16(const std::u32string& text, bool bigEndian, bool mark) {
  std::string out;
  auto unit = [&](unsigned u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  // The mark goes through the same byte order as the text: FF FE or FE FF.
  if (mark) unit(0xFEFF);
  for (char32_t c : text) unit(static_cast<unsigned>(c));
  return out;
}

// The Cyrillic small letters а-я in alphabetical order, and where KOI8-R puts them.
const std::u32string kCyrillic = U"абвгдежзийклмнопрстуфхцчшщъыьэюя";
// The position is the byte's distance from 0xC0: ю is 0xC0, а 0xC1, б 0xC2. Moving a letter
// changes its code.
const std::u32string kKoi8Order = U"юабцдефгхийклмнопярстужвьызшэщчъ";

Table Koi8r() {
  Table t;
  for (std::size_t i = 0; i < kKoi8Order.size(); ++i) {
    t[kKoi8Order[i]] = static_cast<std::uint8_t>(0xC0 + i);
    // In Unicode а is U+0430 and А is U+0410, so taking 0x20 from the small letter gives its
    // capital.
    t[kKoi8Order[i] - 0x20] = static_cast<std::uint8_t>(0xE0 + i);  // the capital
  }
  // ё lies outside the run а-я and needs its own entry. Its capital is left out, as kRussian has
  // none.
  t[U'ё'] = 0xA3;
  return t;
}

// The halves lie the other way round from KOI8-R: small letters from 0xE0, capitals from 0xC0. The
// byte 0xC0 is thus А here and ю there.
Table Windows1251() {
  Table t;
  for (std::size_t i = 0; i < kCyrillic.size(); ++i) {
    t[kCyrillic[i]] = static_cast<std::uint8_t>(0xE0 + i);
    t[kCyrillic[i] - 0x20] = static_cast<std::uint8_t>(0xC0 + i);
  }
  t[U'ё'] = 0xB8;
  return t;
}

// ISO 8859-2, the letters of Czech and Polish.
const Table kLatin2 = {
    {U'á', 0xE1}, {U'č', 0xE8}, {U'ď', 0xEF}, {U'é', 0xE9}, {U'ě', 0xEC}, {U'í', 0xED},
    {U'ň', 0xF2}, {U'ó', 0xF3}, {U'ř', 0xF8}, {U'š', 0xB9}, {U'ť', 0xBB}, {U'ú', 0xFA},
    {U'ů', 0xF9}, {U'ý', 0xFD}, {U'ž', 0xBE}, {U'Č', 0xC8}, {U'Ř', 0xD8}, {U'Š', 0xA9},
    {U'Ž', 0xAE}, {U'ą', 0xB1}, {U'ć', 0xE6}, {U'ę', 0xEA}, {U'ł', 0xB3}, {U'ń', 0xF1},
    {U'ś', 0xB6}, {U'ź', 0xBC}, {U'ż', 0xBF}, {U'Ł', 0xA3}, {U'Ś', 0xA6}, {U'Ż', 0xAF},
};
// Windows-1252, code page 850 and Mac OS Roman: the seven letters, é è à, and line drawing.
const Table kWindows = {{U'ä', 0xE4}, {U'ö', 0xF6}, {U'ü', 0xFC}, {U'Ä', 0xC4},
                        {U'Ö', 0xD6}, {U'Ü', 0xDC}, {U'ß', 0xDF}, {U'é', 0xE9},
                        {U'è', 0xE8}, {U'à', 0xE0}, {U'û', 0xFB}};
const Table kDos = {{U'ä', 0x84}, {U'ö', 0x94}, {U'ü', 0x81}, {U'Ä', 0x8E},
                    {U'Ö', 0x99}, {U'Ü', 0x9A}, {U'ß', 0xE1}, {U'é', 0x82},
                    {U'è', 0x8A}, {U'à', 0x85}, {U'┌', 0xDA}, {U'─', 0xC4},
                    {U'┐', 0xBF}, {U'│', 0xB3}, {U'└', 0xC0}, {U'┘', 0xD9}};
// Takes the table by value, so the additions do not reach the caller's table.
Table WithNordic(Table t) {
  t[U'ø'] = 0xF8;
  t[U'å'] = 0xE5;
  t[U'Å'] = 0xC5;
  return t;
}
// Must stay below kWindows: objects of one source file are initialized in the order of their
// definition, and a copy made earlier would miss its entries.
const Table kWindowsNordic = WithNordic(kWindows);
const Table kMac = {{U'ä', 0x8A}, {U'ö', 0x9A}, {U'ü', 0x9F}, {U'Ä', 0x80}, {U'Ö', 0x85},
                    {U'Ü', 0x86}, {U'ß', 0xA7}, {U'é', 0x8E}, {U'è', 0x8F}, {U'à', 0x88}};

// Holds all seven letters, so each German encoding is tried with its whole set. All its characters
// lie below U+0100, which makes every high byte NUL in UTF-16.
const std::u32string kGerman =
    U"Grüße aus Köln. Die Straße ist schön, und der Bär läuft über die Brücke zum Fluß.\n"
    U"Öfter als früher hören wir Übungen im Saal; Äpfel und Nüsse gibt es später.\n";
const std::u32string kGermanWithFrench =
    U"Das Café liegt an der Straße, wo Herr Müller à la carte isst; die Crème brûlée ist "
    U"süß, das Rosé kühl und die Atmosphäre fröhlich.\n";
const std::u32string kCzech =
    U"Příliš žluťoučký kůň úpěl ďábelské ódy. Všechny děti se učí číst a psát ve škole.\n"
    U"Řeka teče přes město a lidé chodí po mostě. Šťastný člověk žije v míru.\n";
const std::u32string kPolish =
    U"Zażółć gęślą jaźń. Łódź jest dużym miastem w środkowej Polsce, a ludzie często mówią "
    U"o pięknej pogodzie. Żółw śpi przy źródle.\n";
// In UTF-16 the Cyrillic units have the high byte 0x04, so only spaces, punctuation and line ends
// bring NUL bytes.
const std::u32string kRussian =
    U"Съешь же ещё этих мягких французских булок, да выпей чаю. Москва - столица России, "
    U"и там живут миллионы людей. Летом погода тёплая, а зимой идёт снег.\n";

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

TEST(UnknownDetection, TextsOfNoGermanFormAreUnknown) {
  // Without umlauts, but with "ss" and "ue" pairs that could otherwise speak for a
  // transliteration.
  const std::u32string ascii = U"Die Strasse ist lang, und die Gruesse sind herzlich.\n";
  struct Case {
    const char* name;
    std::string text;
    int atLeast;  // the least confidence expected
  };
  // UTF-16 must be certain, with or without a mark, while foreign alphabets need only 50. The
  // repeated Czech text is 154 bytes times 2000, or 308000 bytes.
  const Case cases[] = {
      {"UTF-16LE with a mark", Utf16(kGerman, false, true), 100},
      {"UTF-16BE with a mark", Utf16(kGerman, true, true), 100},
      {"UTF-16LE without a mark", Utf16(kGerman, false, false), 100},
      {"UTF-16BE without a mark", Utf16(ascii, true, false), 100},
      {"UTF-16LE Russian, NUL bytes only between words", Utf16(kRussian, false, false), 100},
      {"Czech in ISO 8859-2", Encode(kCzech, kLatin2), 50},
      {"Polish in ISO 8859-2", Encode(kPolish, kLatin2), 50},
      {"Russian in KOI8-R", Encode(kRussian, Koi8r()), 50},
      {"Russian in Windows-1251", Encode(kRussian, Windows1251()), 50},
      {"Czech, repeated past a refill", Repeat(Encode(kCzech, kLatin2), 2000), 50},
  };
  for (const Case& c : cases) {
    const Detection d = DetectBytes(c.text);
    EXPECT_EQ(d.kind, Detection::Kind::Unknown) << c.name;
    EXPECT_GE(d.confidence, c.atLeast) << c.name;
    EXPECT_LE(d.confidence, 100) << c.name;
    // An unknown text names no encoding, so the field stays at Autodetect.
    EXPECT_EQ(d.encoding, TextTypes::Autodetect) << c.name;
  }
}

// The counterpart to the test above: foreign letters beside German ones, or a few Nordic names,
// must not tip a text into Unknown.
TEST(UnknownDetection, GermanFormsKeepTheirAnswers) {
  const std::u32string table = U"┌──────────┐\n│ Ärger    │\n└──────────┘\n";
  struct Case {
    const char* name;
    std::string text;
    Detection::Kind kind;
    TextType encoding;
  };
  // The binary sample is given its length, 10, because a string built from the literal alone would
  // end at the first NUL. Its NULs at offsets 4, 5, 7, 8 and 9 are both even and odd, unlike those
  // of UTF-16 text.
  const Case cases[] = {
      {"German in Windows-1252", Encode(kGerman, kWindows), Detection::Kind::Text,
       TextTypes::Windows},
      {"German in code page 850", Encode(kGerman, kDos), Detection::Kind::Text, TextTypes::DOS},
      {"German in Mac OS Roman", Encode(kGerman, kMac), Detection::Kind::Text, TextTypes::MacOS},
      {"German with French words", Encode(kGermanWithFrench, kWindows), Detection::Kind::Text,
       TextTypes::Windows},
      {"Czech in UTF-8",
       reinterpret_cast<const char*>(u8"Příliš žluťoučký kůň úpěl ďábelské ódy.\n"),
       Detection::Kind::Text, TextTypes::UTF8},
      {"a few Nordic names in a German text",
       Encode(kGerman + U"Grüße an Søren, Åse und Bjørn aus Århus.\n", kWindowsNordic),
       Detection::Kind::Text, TextTypes::Windows},
      {"binary: NUL bytes at both offsets", std::string("PK\x03\x04\x00\x00\x08\x00\x00\x00", 10),
       Detection::Kind::Binary, TextTypes::Autodetect},
  };
  for (const Case& c : cases) {
    const Detection d = DetectBytes(c.text);
    EXPECT_EQ(d.kind, c.kind) << c.name;
    EXPECT_EQ(d.encoding, c.encoding) << c.name;
  }
  // Line drawing counts for neither side: a table of it is no foreign alphabet (the ─ that
  // Windows reads as Ä may make the counting rule call it Windows).
  const Detection tableDetection = DetectBytes(Encode(kGerman + table + table + table, kDos));
  // The three tables bring 60 bytes 0xC4 for ─ against few letters, so only the kind is checked
  // and not the encoding.
  EXPECT_EQ(tableDetection.kind, Detection::Kind::Text);
}

}  // namespace
}  // namespace zv
