// A transliteration with the encoding of its characters: read in it, written in the target's,
// never a mixture; a text with UTF-8 and 8-bit lines refused with the line where they part,
// or mended line by line; detection's two answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TextConverter.h"
#include "tests/support/Convert.h"

namespace zv {
namespace {

using Kind = ConversionStatus::Kind;

// One row is one conversion and what must come of it; ok decides which of the last fields count,
// so a failing row's out and a passing row's failure and line are never compared.
struct Case {
  const char* name;
  std::string src;
  // With Autodetect as source encoding the job finds it from the bytes; with Autodetect as target
  // a pair-to-pair conversion keeps the source's, so "Strasse \x96" becomes "Strasze \x96".
  TextType from, srcEncoding, to, destEncoding;
  bool repair, lettersOnly;
  int ok;
  std::string out;  // when ok
  Kind failure;     // when not
  std::uint64_t line;
};

TEST(Encodings, TransliterationsKeepEveryCharacterInOneEncoding) {
  constexpr TextType A = TextTypes::Autodetect;
  const std::string mixed = "Strasse \xC3\xA9\nStrasse \xE9\n";
  // clang-format off
  const Case cases[] = {
      {"ss in UTF-8 into Windows", "Strasse \xE2\x80\x93 Caf\xC3\xA9", 3, A, 1, A, false, false, 1,
       "Stra\xDF" "e \x96 Caf\xE9", Kind::None, 0},
      {"ss in Windows into UTF-8", "Strasse \x96 Caf\xE9", 3, A, 5, A, false, false, 1, "Straße – Café", Kind::None, 0},
      {"ss in DOS, found, into UTF-8", "Strasse caf\x82 F\x81sse", 3, A, 5, A, false, false, 1, "Straße café Füsse",
       Kind::None, 0},
      {"ss into sz keeps the encoding", "Strasse \x96", 3, A, 2, A, false, false, 1, "Strasze \x96", Kind::None, 0},
      {"ss into sz in another", "Strasse \x96", 3, TextTypes::Windows, 2, TextTypes::UTF8, false, false, 1,
       "Strasze –", Kind::None, 0},
      {"DOS into ss in UTF-8", "F\x81\xE1" "e caf\x82", 0, A, 3, TextTypes::UTF8, false, false, 1, "Fuesse café",
       Kind::None, 0},
      {"named UTF-8 that is none", "ab\nStrasse \xE9", 3, TextTypes::UTF8, 5, A, false, false, 0, "", Kind::Invalid, 2},
      {"mixed refused", mixed, 3, A, 5, A, false, false, 0, "", Kind::Mixed, 2},
      {"mixed mended", mixed, 3, A, 5, A, true, false, 1, "Straße é\nStraße é\n", Kind::None, 0},
      {"mixed mended into Windows", mixed, 3, A, 1, A, true, false, 1, "Stra\xDF" "e \xE9\nStra\xDF" "e \xE9\n",
       Kind::None, 0},
      {"mixed read as named", mixed, 3, TextTypes::Windows, 5, A, false, false, 1,
       "Straße Ã©\nStraße é\n", Kind::None, 0},
      {"detected mixed refused", "Gr\xC3\xBC\xC3\x9F" "e\nGr\xFC\xDF" "e\n", A, A, 5, A, false, false, 0, "",
       Kind::Mixed, 2},
      {"letters only into UTF-8 from 8-bit", "Strasse \xE9", 3, A, 5, A, false, true, 0, "", Kind::Invalid, 1},
      {"letters only between code pages", "Strasse \xE9", 3, A, 1, A, false, true, 1, "Stra\xDF" "e \xE9", Kind::None, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    // One expectation serves both values of the flag, so the two runs must agree in result and
    // text.
    for (bool reference : {false, true}) {
      Kind failure = Kind::None;
      std::uint64_t line = 0;
      const auto r = test::ConvertMemory(c.src, c.from, c.to, reference, [&](CTextConverter& job) {
        job.SetSourceEncoding(c.srcEncoding);
        job.SetTargetEncoding(c.destEncoding);
        job.SetRepair(c.repair);
        job.SetLettersOnly(c.lettersOnly);
      });
      EXPECT_EQ(r.ok, c.ok) << c.name;
      if (c.ok == 1) {
        EXPECT_EQ(r.text, c.out) << c.name;
      } else {
        // The kind and line of a failure are read from a job built here, with no output buffer.
        // The failing rows all have Autodetect as target encoding and no repair, so only the other
        // two settings are passed on; a failing row that needs either must have it set here too.
        CTextConverter job(reinterpret_cast<const std::uint8_t*>(c.src.data()),
                           static_cast<std::int32_t>(c.src.size()), c.from, nullptr, c.to, 0, 0);
        job.SetSourceEncoding(c.srcEncoding);
        job.SetLettersOnly(c.lettersOnly);
        job.Convert();
        failure = job.Status().kind;
        line = job.Status().line;
        EXPECT_EQ(failure, c.failure) << c.name;
        EXPECT_EQ(line, c.line) << c.name;
      }
    }
  }
}

TEST(Encodings, DetectionAnswersFormAndEncoding) {
  // clang-format off
  struct DetectCase {
    // A std::string with a given length keeps the zero byte of the binary row, where a plain C
    // string would end after "ab".
    std::string src;
    Detection::Kind kind;
    // The two answers are independent: "Fuesse" has a form but only ASCII bytes, so its encoding
    // stays Autodetect. Where umlauts stand as characters, both name the same encoding.
    TextType type, encoding;
  } cases[] = {
      {"Strasse \xE2\x80\x93 Fuesse", Detection::Kind::Text, TextTypes::StandardSs, TextTypes::UTF8},
      {"Grosze Strasze \xE2\x80\x9EZitat\xE2\x80\x9C", Detection::Kind::Text, TextTypes::StandardSz, TextTypes::UTF8},
      {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 Caf\xC3\xA9", Detection::Kind::Text, TextTypes::UTF8, TextTypes::UTF8},
      {"Strasse, Caf\x82 und R\x82sum\x82, Fuesse", Detection::Kind::Text, TextTypes::StandardSs, TextTypes::DOS},
      {"Strasse \x84Zitat\x93 Caf\xE9 Fuesse", Detection::Kind::Text, TextTypes::StandardSs, TextTypes::Windows},
      {"Gr\x81\xE1" "e aus K\x94ln", Detection::Kind::Text, TextTypes::DOS, TextTypes::DOS},
      {"no letters, no pairs", Detection::Kind::Ascii, TextTypes::StandardSs, TextTypes::Autodetect},
      {"Fuesse", Detection::Kind::Text, TextTypes::StandardSs, TextTypes::Autodetect},
      {std::string("ab\0cd", 5), Detection::Kind::Binary, TextTypes::StandardSs, TextTypes::Autodetect},
  };
  // clang-format on
  for (const auto& c : cases) {
    CTextConverter job(reinterpret_cast<const std::uint8_t*>(c.src.data()),
                       static_cast<std::int32_t>(c.src.size()), TextTypes::Autodetect, nullptr,
                       TextTypes::Autodetect, 0, 0);
    Detection d;
    // The return value is 1 for ASCII and binary input as well; what was found is told by kind
    // alone.
    ASSERT_EQ(job.Detect(&d), 1) << c.src;
    EXPECT_EQ(d.kind, c.kind) << c.src;
    EXPECT_EQ(d.type, c.type) << c.src;
    EXPECT_EQ(d.encoding, c.encoding) << c.src;
  }
}

// A text large enough to be looked at in parts on several threads: the letters of every part
// are counted, and the line where UTF-8 and 8-bit lines meet is that of the whole text.
TEST(Encodings, DetectionOfALargeTextCountsEveryPart) {
  // The literal is split after \x9F because the following e is a hex digit and would be taken into
  // the escape.
  const std::string line =
      "Gr\xC3\xBC\xC3\x9F"
      "e aus K\xC3\xB6ln und noch etwas mehr Text\n";
  // Rounded down to whole lines: 43 bytes each give 243854 lines, just under 10 MiB.
  const std::uint64_t lines = (10u << 20) / line.size();
  std::string utf8;
  for (std::uint64_t k = 0; k < lines; ++k) utf8 += line;
  const std::uint64_t late = lines - lines / 5;  // the 8-bit line: in the last part
  std::string mixed = utf8;
  // The offset is a multiple of the line length, so the new line starts right after a newline and
  // splits no character.
  mixed.insert(late * line.size(),
               "Gr\xFC\xDF"
               "e\n");
  struct LargeCase {
    const std::string* src;
    Detection::Kind kind;
    std::uint64_t mixedLine;
  } cases[] = {{&utf8, Detection::Kind::Text, 0}, {&mixed, Detection::Kind::Mixed, late + 1}};
  for (const LargeCase& c : cases) {
    CTextConverter job(reinterpret_cast<const std::uint8_t*>(c.src->data()),
                       static_cast<std::int32_t>(c.src->size()), TextTypes::Autodetect, nullptr,
                       TextTypes::Autodetect, 0, 0);
    Detection d;
    ASSERT_EQ(job.Detect(&d), 1);
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.mixedLine, c.mixedLine);
    // Each line holds ü, ß and ö, three letters. The inserted line's 8-bit letters are not counted
    // as UTF-8, so both texts give the same sum; a part skipped or counted twice would change it.
    EXPECT_EQ(d.utf8Letters, 3 * lines);
  }
}

}  // namespace
}  // namespace zv
