// "ae", "Ae", "oe" and "Oe" turned back into umlauts, through whole conversions from the two
// transliterations into Windows bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TextConverter.h"
#include "platform/PosixEndpointFile.h"
#include "tests/support/Convert.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TempDir.h"

namespace zv {
namespace {

using test::Converted;

struct WordCase {
  const char* source;
  const char* windows;  // expected result in Windows bytes
};

// None of these holds "ss" or "sz", so source types 2 and 3 must give the same result.
const WordCase kAeCases[] = {
    {"Kapitaen", "Kapit\xE4n"},
    {"hebraeisch", "hebr\xE4isch"},  // "i" follows, but as "isch"
    {"Judaeismus", "Judaeismus"},    // "i" follows
    {"Michael", "Michael"},
    {"Israel", "Israel"},
    {"Israeli", "Israeli"},
    {"Raphael", "Raphael"},
    {"Maestro", "Maestro"},
    {"Paella", "Paella"},
    {"Caen", "Caen"},
    {"Tetraeder", "Tetraeder"},
    {"Oktaeder", "Oktaeder"},
    {"Hexaeder", "Hexaeder"},
    {"Dodekaeder", "Dodekaeder"},
    {"Choleraepidemie", "Choleraepidemie"},
    {"Extraeinlage", "Extraeinlage"},
    {"Methaemoglobin", "Meth\xE4moglobin"},  // ends with "Meth", not with "met"
    {"Aerger", "\xC4rger"},
    {"Aethiopien", "\xC4thiopien"},
    {"Aero", "Aero"},
    {"Aerial", "Aerial"},
    {"Aetosaurus", "Aetosaurus"},
    {"aerial", "aerial"},
    {"Formulae", "Formulae"},  // word-final "ae" after a letter
    {"ae", "\xE4"},            // a lone pair is restored
    {"Ae", "\xC4"},
    {"x ae y", "x \xE4 y"},
    {"AERGER", "AERGER"},  // capitals are no candidates
};

// clang-format off
const WordCase kOeCases[] = {
    {"Malmoe", "Malm\xF6"},  // word end after "alm"
    {"Oboe", "Oboe"},
    {"Aloe", "Aloe"},
    {"Kanoe", "Kanoe"},
    {"Zoe", "Zoe"},
    {"Diarrhoe", "Diarrhoe"},
    {"schnoed", "schn\xF6""d"},  // a final "d" after "chn", "pr" or "l"
    {"sproed", "spr\xF6""d"},
    {"bloed", "bl\xF6""d"},
    {"toed", "toed"},
    {"Doeb", "D\xF6""b"},  // four-letter words
    {"Hoer", "H\xF6r"},
    {"Poet", "Poet"},
    {"Boer", "Boer"},
    {"Joel", "Joel"},
    {"Noel", "Noel"},
    {"Goes", "Goes"},
    {"boese", "b\xF6se"},
    {"Moebel", "M\xF6""bel"},
    {"Koenig", "K\xF6nig"},
    {"Schoenheit", "Sch\xF6nheit"},
    {"Goethe", "Goethe"},
    {"Poesie", "Poesie"},
    {"Koexistenz", "Koexistenz"},
    {"Autoerotik", "Autoerotik"},
    {"Thermoelement", "Thermoelement"},
    {"Coenzym", "Coenzym"},
    {"Phoenix", "Ph\xF6nix"},
    {"Kontoeroeffnung", "Kontoer\xF6""ffnung"},
    {"Oeffnung", "\xD6""ffnung"},
    {"Oefen", "\xD6""fen"},
    {"Oesophagus", "Oesophagus"},
    {"Oeuvre", "Oeuvre"},
    {"Oersted", "Oersted"},
};
// clang-format on

std::vector<WordCase> AllCases() {
  std::vector<WordCase> all(std::begin(kAeCases), std::end(kAeCases));
  all.insert(all.end(), std::begin(kOeCases), std::end(kOeCases));
  return all;
}

TEST(RestoreAeOe, WordsAloneAndInASentence) {
  for (TextType from : {TextTypes::StandardSs, TextTypes::StandardSz}) {
    for (const WordCase& w : AllCases()) {
      EXPECT_EQ(Converted(w.source, from, TextTypes::Windows), w.windows)
          << "type " << from << ": " << w.source;
      // Between non-letters the word behaves as at the ends of the text.
      const std::string in = std::string("Der ") + w.source + ", und";
      const std::string want = std::string("Der ") + w.windows + ", und";
      EXPECT_EQ(Converted(in, from, TextTypes::Windows), want) << "type " << from << ": " << in;
    }
  }
}

TEST(RestoreAeOe, RestoredLettersTakeTheTargetForm) {
  // The same verdicts, written in each code page.
  EXPECT_EQ(Converted("Aerger boese Oefen Kapitaen", TextTypes::StandardSs, TextTypes::DOS),
            "\x8Erger b\x94se \x99"
            "fen Kapit\x84n");
  EXPECT_EQ(Converted("Aerger boese Oefen Kapitaen", TextTypes::StandardSz, TextTypes::MacOS),
            "\x80rger b\x9Ase \x85"
            "fen Kapit\x8An");
}

// A paragraph with every kind of candidate, accepted and rejected.
const char kParagraphSs[] =
    "Der Kapitaen liess die Oeffnung der Luke schliessen, waehrend Michael und Raphael ueber "
    "die Poesie Goethes stritten. Aerger gab es, als der Koenig die Moebel aus Oesterreich "
    "bringen liess: Tetraeder, Oktaeder und ein Dodekaeder aus Messing, dazu suesse Aepfel.\n"
    "Muesste man nicht Israel, Malmoe und die Aloe erwaehnen? Die Oboe klang boese; "
    "Phoenix-Kontoeroeffnung am Fluss, Strasse 12.\r\n";
const char kParagraphSz[] =
    "Der Kapitaen liesz die Oeffnung der Luke schlieszen, waehrend Michael und Raphael ueber "
    "die Poesie Goethes stritten. Aerger gab es, als der Koenig die Moebel aus Oesterreich "
    "bringen liesz: Tetraeder, Oktaeder und ein Dodekaeder aus Messing, dazu suesze Aepfel.\n"
    "Muesste man nicht Israel, Malmoe und die Aloe erwaehnen? Die Oboe klang boese; "
    "Phoenix-Kontoeroeffnung am Flusz, Strasze 12.\r\n";

TEST(RestoreAeOe, SameTransliterationReproducesTheSource) {
  for (auto [text, type] : {std::pair{kParagraphSs, TextTypes::StandardSs},
                            std::pair{kParagraphSz, TextTypes::StandardSz}}) {
    const std::string src = text;
    // Pairs are accepted here, so the copy is made of rewritten pairs, not of skipped ones.
    ASSERT_NE(Converted(src, type, TextTypes::Windows), src);
    const test::MemoryResult r = test::ConvertMemory(src, type, type);
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.text, src) << "type " << type;
  }
}

// Words of the tables joined by separators of different lengths, so that pairs fall at every
// offset of the driver's blocks; about 300 KB.
struct BigText {
  std::string source;
  std::string windows;
};
BigText MakeBigText() {
  static const char* const kSeparators[] = {" ", "\n", ", ", ". ", "\r\n", " - ", "\t", "; "};
  const std::vector<WordCase> cases = AllCases();
  BigText t;
  for (std::size_t i = 0; t.source.size() < 300000; ++i) {
    const WordCase& w = cases[(i * 7) % cases.size()];
    const char* sep = kSeparators[i % std::size(kSeparators)];
    t.source += w.source;
    t.source += sep;
    t.windows += w.windows;
    t.windows += sep;
  }
  return t;
}

// Where two long texts part, for a readable failure ("" when equal).
std::string Mismatch(const std::string& got, const std::string& want) {
  if (got == want) return "";
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  const std::size_t from = i < 20 ? 0 : i - 20;
  return "differs at byte " + std::to_string(i) + ": got \"" + got.substr(from, 40) +
         "\", want \"" + want.substr(from, 40) + "\"";
}

TEST(RestoreAeOe, VerdictsDoNotDependOnChunking) {
  const BigText big = MakeBigText();
  ASSERT_GT(big.source.size(), 300000u);

  const test::MemoryResult memory =
      test::ConvertMemory(big.source, TextTypes::StandardSs, TextTypes::Windows);
  ASSERT_EQ(memory.ok, 1);
  EXPECT_EQ(Mismatch(memory.text, big.windows), "") << "memory mode";

  const test::MemoryResult reference = test::ConvertMemory(
      big.source, TextTypes::StandardSs, TextTypes::Windows, /*referencePath=*/true);
  ASSERT_EQ(reference.ok, 1);
  EXPECT_EQ(Mismatch(reference.text, big.windows), "") << "per-step driver";

  PosixEndpointFile::Install();
  test::RecordingHost host;
  test::TempDir dir;
  const std::string src = dir.File("gross.txt");
  const std::string dst = dir.File("gross-win.txt");
  test::WriteFile(src, big.source);
  CTextConverter job(src.c_str(), TextTypes::StandardSs, dst.c_str(), TextTypes::Windows, 0, 0);
  ASSERT_EQ(job.Convert(), 1);
  EXPECT_TRUE(host.boxes.empty());
  const std::string file = test::ReadFile(dst);
  EXPECT_EQ(Mismatch(file, memory.text), "") << "file mode against memory mode";
}

}  // namespace
}  // namespace zv
