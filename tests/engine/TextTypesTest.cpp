/*
 * Checks how a text type is tied to its seven letters and to its names. The letters go by one
 * index, 0 to 6 for ä Ä ö Ö ü Ü ß, which LookupCodePage and TransliterationCandidate return and
 * TargetForm takes, so a change of that order breaks several tests at once. The names go the other
 * way round: ParseNamedType reads what a user types, TypeName and TypeShortName write it, and the
 * tests hold both directions together. Each test stands alone and mostly runs a list of cases.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/CodePageTable.h"
#include "engine/TextTypes.h"

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace zv {
namespace {

// The same byte gives different letters by row: 0x9A is Ü for DOS, ö for MacOS and nothing for
// Windows. StandardSs has no bytes of its own, so even 0x84, the DOS ä, gives -1.
TEST(TextTypes, CodePageLookupDependsOnTheRow) {
  // clang-format off
  struct Case {
    TextType type;
    std::uint8_t byte;
    int index;
  } cases[] = {
      {TextTypes::DOS, 0x9A, Umlauts::Ue},    {TextTypes::MacOS, 0x9A, Umlauts::oe},
      {TextTypes::Windows, 0x9A, -1},         {TextTypes::DOS, 0xE4, -1},
      {TextTypes::Windows, 0xE4, Umlauts::ae}, {TextTypes::DOS, 0xE1, Umlauts::sz},
      {TextTypes::MacOS, 0xA7, Umlauts::sz},  {TextTypes::DOS, 0x00, -1},
      {TextTypes::StandardSs, 0x84, -1},
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(LookupCodePage(c.type, c.byte), c.index) << int(c.type) << " " << int(c.byte);
}

// A byte held twice in a row would stand for two letters, and a zero would turn NUL bytes into a
// letter, against the lookup of 0x00 above.
TEST(TextTypes, EveryRowHoldsSevenDistinctBytesAndNoZero) {
  for (const auto& row : UmlautByteTable)
    for (int i = 0; i < 7; ++i) {
      EXPECT_NE(row[i], 0);
      // Starting at i + 1 compares each pair once, 21 pairs to a row, and never a byte with
      // itself.
      for (int j = i + 1; j < 7; ++j) EXPECT_NE(row[i], row[j]);
    }
}

TEST(TextTypes, TargetForms) {
  EXPECT_EQ(TargetForm(TextTypes::Windows, Umlauts::sz), "\xDF");
  EXPECT_EQ(TargetForm(TextTypes::StandardSz, Umlauts::sz), "sz");
  EXPECT_EQ(TargetForm(TextTypes::StandardSs, Umlauts::sz), "ss");
  EXPECT_EQ(TargetForm(TextTypes::StandardSs, Umlauts::Ae), "Ae");
  EXPECT_EQ(TargetForm(TextTypes::MacOS, Umlauts::Oe), "\x85");
  // A number that is no type and Autodetect both give an empty form, so a caller can ask without
  // checking the type first.
  EXPECT_TRUE(TargetForm(7, Umlauts::ae).empty());
  EXPECT_TRUE(TargetForm(TextTypes::Autodetect, Umlauts::ae).empty());
}

// The first character's case chooses between small and capital letter, while the second must be
// small: "Ae" gives 1, "AE" gives -1. The type matters only for ß: "ss" counts for type 3 alone,
// "sz" for type 2 alone.
TEST(TextTypes, TransliterationCandidatesAreCaseSensitive) {
  // clang-format off
  struct Case {
    const char* pair;
    TextType type;
    int index;
  } cases[] = {
      {"ae", 3, 0}, {"Ae", 3, 1}, {"oe", 2, 2}, {"Oe", 2, 3}, {"ue", 3, 4}, {"Ue", 2, 5},
      {"ss", 3, 6}, {"sz", 2, 6}, {"ss", 2, -1}, {"sz", 3, -1}, {"AE", 3, -1}, {"SS", 3, -1},
      {"sZ", 2, -1}, {"ee", 3, -1}, {"ie", 3, -1},
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(TransliterationCandidate(c.pair[0], c.pair[1], c.type), c.index) << c.pair;
}

TEST(TextTypes, LetterClasses) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) {
    const bool ascii = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    EXPECT_EQ(IsLetter(static_cast<std::uint8_t>(b)), ascii) << b;
  }
  EXPECT_TRUE(IsLetterOrUmlaut(0x9A));  // DOS Ü
  EXPECT_TRUE(IsLetterOrUmlaut(0xDF));  // Windows ß
  EXPECT_TRUE(IsLetterOrUmlaut(0xE1));  // DOS ß
  // These are six of the seven Mac letters. The missing one is ö, 0x9A, which passes above because
  // the same byte is the DOS Ü.
  for (std::uint8_t mac : std::initializer_list<std::uint8_t>{0x8A, 0x80, 0x85, 0x9F, 0x86, 0xA7})
    EXPECT_FALSE(IsLetterOrUmlaut(mac));
  EXPECT_FALSE(IsLetterOrUmlaut('1'));
}

TEST(TextTypes, NamesParseAndRoundTrip) {
  // Reduces the result to the type, so that a refused name compares equal to std::nullopt.
  auto type = [](std::string_view name, bool allowAuto) -> std::optional<TextType> {
    const auto named = ParseNamedType(name, allowAuto);
    return named ? std::optional<TextType>(named->type) : std::nullopt;
  };
  for (TextType t : {0, 1, 2, 3, 4, 5}) {
    EXPECT_EQ(type(TypeShortName(t), false), t);
    EXPECT_EQ(type(std::to_string(t), false), t);
  }
  EXPECT_EQ(type("auto", true), TextTypes::Autodetect);
  EXPECT_EQ(type("255", true), TextTypes::Autodetect);
  for (const char* bad : {"6", "", "1x", "utf", "latin-1x"})
    EXPECT_EQ(type(bad, true), std::nullopt) << bad;
  // Autodetect is a name only where the caller allows it, for instance for a source but not for a
  // result.
  EXPECT_EQ(type("auto", false), std::nullopt);
}

// A transliteration names the encoding of its characters after a colon, with any name of a
// code-page or UTF-8 type; nothing else takes one.
TEST(TextTypes, TransliterationNamesItsEncoding) {
  struct Case {
    const char* name;
    TextType type;
    TextType encoding;
    // The expected codePage: 850 unless the name asks for another table, so "ss:latin1" gives
    // 28591 but "ss:utf8" stays at 850.
    std::int32_t dos;
  };
  const Case cases[] = {
      {"ss:utf8", TextTypes::StandardSs, TextTypes::UTF8, 850},
      {"SZ:UTF-8", TextTypes::StandardSz, TextTypes::UTF8, 850},
      {"ss:cp437", TextTypes::StandardSs, TextTypes::DOS, 437},
      {"sz:CP858", TextTypes::StandardSz, TextTypes::DOS, 858},
      {"ss:latin1", TextTypes::StandardSs, TextTypes::Windows, 28591},
      {"sz:dos", TextTypes::StandardSz, TextTypes::DOS, 850},
      {"3:windows-1252", TextTypes::StandardSs, TextTypes::Windows, 850},
      {"ss:mac", TextTypes::StandardSs, TextTypes::MacOS, 850},
      {"ss:auto", TextTypes::StandardSs, TextTypes::Autodetect, 850},
      {"ss", TextTypes::StandardSs, TextTypes::Autodetect, 850},
  };
  for (const Case& c : cases) {
    const auto named = ParseNamedType(c.name, true);
    // ASSERT ends the test here, since the lines below would dereference an empty optional.
    ASSERT_TRUE(named) << c.name;
    EXPECT_EQ(named->type, c.type) << c.name;
    EXPECT_EQ(named->encoding, c.encoding) << c.name;
    EXPECT_EQ(named->codePage, c.dos) << c.name;
  }
  // Refused are a colon after a type that is no transliteration, a transliteration as encoding, an
  // empty side, a second colon, and the number 255, although "ss:auto" is accepted.
  for (const char* bad :
       {"dos:utf8", "utf8:dos", "ss:sz", "ss:", ":utf8", "ss:utf8:dos", "auto:utf8", "ss:255"})
    EXPECT_FALSE(ParseNamedType(bad, true)) << bad;
  EXPECT_EQ(TypeName(TextTypes::StandardSs, TextTypes::UTF8), "ss:utf8");
  EXPECT_EQ(TypeName(TextTypes::StandardSz, TextTypes::Autodetect), "sz");
  // The encoding shows only behind a transliteration; for Windows it is dropped.
  EXPECT_EQ(TypeName(TextTypes::Windows, TextTypes::UTF8), "windows");
  // Messages name ASCII, the one table that is no code page of its type.
  EXPECT_EQ(TypeName(TextTypes::Windows, TextTypes::Autodetect, CodePageTable::kAscii), "ascii");
  EXPECT_EQ(TypeName(TextTypes::StandardSz, TextTypes::Windows, CodePageTable::kAscii), "sz:ascii");
  // kAscii shows only where the characters are Windows ones, so with DOS the name stays "sz:dos".
  EXPECT_EQ(TypeName(TextTypes::StandardSz, TextTypes::DOS, CodePageTable::kAscii), "sz:dos");
  EXPECT_EQ(TypeName(TextTypes::Windows, TextTypes::Autodetect, CodePageTable::kLatin1), "windows");
}

// Other names of the types, as users type them, without regard to case, with the table each
// asks for.
TEST(TextTypes, OtherNamesParseWithoutRegardToCase) {
  // clang-format off
  struct Case {
    const char* name;
    TextType type;
    // 850 also stands beside types that are not DOS: "cp1252" asks for no special table and keeps
    // that value.
    int codePage;
  } cases[] = {
      {"UTF8", 5, 850},         {"utf-8", 5, 850},      {"UTF-8", 5, 850},
      {"cp437", 0, 437},        {"IBM437", 0, 437},     {"CP850", 0, 850},
      {"ibm850", 0, 850},       {"Dos", 0, 850},        {"cp1252", 1, 850},
      {"Windows-1252", 1, 850}, {"1252", 1, 850},       {"macintosh", 4, 850},
      {"MacRoman", 4, 850},     {"SS", 3, 850},         {"Auto", 255, 850},
      {"CP858", 0, 858},        {"858", 0, 858},        {"437", 0, 437},
      {"LATIN1", 1, 28591},     {"ISO-8859-1", 1, 28591}, {"iso8859-1", 1, 28591},
      {"ISO-8859-15", 1, 28605}, {"latin9", 1, 28605},  {"ISO8859-15", 1, 28605},
      {"ASCII", 1, 20127},      {"us-ascii", 1, 20127}, {"ANSI_X3.4-1968", 1, 20127},
  };
  // clang-format on
  for (const Case& c : cases) {
    const auto named = ParseNamedType(c.name, true);
    ASSERT_TRUE(named.has_value()) << c.name;
    EXPECT_EQ(named->type, c.type) << c.name;
    EXPECT_EQ(named->codePage, c.codePage) << c.name;
  }
  // Ignoring case must not open a way round allowAuto.
  EXPECT_FALSE(ParseNamedType("AUTO", false).has_value());
}

// Every name of the table names one type: no two rows share a name in any case, and no name
// could be read as a number or as FORM:ENCODING. The kinds agree with the type's predicates.
TEST(TextTypes, TableNamesAreUnambiguous) {
  std::set<std::string> seen;
  for (const TypeInfo& row : TypeTable()) {
    EXPECT_EQ(row.kind == TypeKind::Encoding, IsEncodingType(row.type)) << row.name;
    EXPECT_EQ(row.kind == TypeKind::Transliteration, IsTransliterationType(row.type)) << row.name;
    // Compares addresses: FindType must return the row inside the table, not a copy of it.
    EXPECT_EQ(FindType(row.type), &row);
    std::vector<std::string_view> names = {row.name};
    for (const TypeAlias& alias : row.aliases) names.push_back(alias.name);
    for (const std::string_view name : names) {
      std::string lower(name);
      // std::tolower is undefined for negative values, which a plain char can hold, hence the
      // cast.
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // The set lives across all rows, so this also fails when an alias repeats its own row's name
      // in another case.
      EXPECT_TRUE(seen.insert(lower).second) << name << " names two types";
      EXPECT_EQ(name.find(':'), std::string_view::npos) << name;
      // A code page's number ("1252") is a name; a type's number is that type's alone.
      const auto named = ParseNamedType(name, true);
      ASSERT_TRUE(named) << name;
      EXPECT_EQ(named->type, row.type) << name;
    }
  }
  // 6 lies in the gap between the last numbered type, 5, and Autodetect, 255.
  EXPECT_EQ(FindType(6), nullptr);
}

// The seven letters in UTF-8 are their two-byte characters, as TargetForm writes them.
TEST(TextTypes, Utf8FormsOfTheLetters) {
  const char* letters[7] = {"ä", "Ä", "ö", "Ö", "ü", "Ü", "ß"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(TargetForm(TextTypes::UTF8, i), letters[i]);
  EXPECT_EQ(TypeLabel(TextTypes::UTF8), "UTF-8");
}

}  // namespace
}  // namespace zv
