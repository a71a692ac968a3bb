// Addresses and file names keep their pairs: on both driver paths, in pieces of any size, and
// with --rules-only turned off again. A token longer than the reach keeps its pairs whatever
// it holds, wherever the pieces are cut.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/TextConverter.h"
#include "engine/ConversionJob.h"
#include "engine/restore/AddressToken.h"
#include "engine/restore/RestoreOptions.h"

namespace zv {
namespace {

std::string Restore(const std::string& src, TextType to, bool rulesOnly, bool reference) {
  std::vector<std::uint8_t> out(3 * src.size() + 2);
  CTextConverter job(reinterpret_cast<const std::uint8_t*>(src.data()),
                     static_cast<std::int32_t>(src.size()), TextTypes::StandardSs, out.data(), to,
                     0, 0);
  RestoreOptions options;
  options.rulesOnly = rulesOnly;
  job.SetRestoreOptions(options);
  job.UseReferencePath(reference);
  EXPECT_EQ(job.Convert(), 1);
  return {reinterpret_cast<const char*>(out.data()), job.BytesWritten()};
}

// The same in push mode, the source handed over in pieces of `piece` bytes.
std::string RestoreInPieces(const std::string& src, std::size_t piece) {
  ConversionJob job(TextTypes::StandardSs, TextTypes::UTF8);
  std::string result;
  std::vector<std::uint8_t> out;
  for (std::size_t at = 0; at < src.size(); at += piece) {
    const std::size_t n = std::min(piece, src.size() - at);
    out.resize(job.PushOutputBound(n));
    std::size_t written = 0;
    const auto* p = reinterpret_cast<const std::uint8_t*>(src.data()) + at;
    EXPECT_EQ(job.Feed(p, n, out.data(), out.size(), &written), 1);
    result.append(reinterpret_cast<const char*>(out.data()), written);
  }
  out.resize(job.PushOutputBound(0));
  std::size_t written = 0;
  EXPECT_EQ(job.Finish(out.data(), out.size(), &written), 1);
  result.append(reinterpret_cast<const char*>(out.data()), written);
  return result;
}

struct Case {
  const char* name;
  std::string src;
  std::string expected;  // into UTF-8, addresses left alone
};

// clang-format off
const Case kCases[] = {
    {"e-mail address", "michael@guug.de schreibt Gruesse", "michael@guug.de schreibt Grüße"},
    {"address in brackets", "<mueller@example.org>, Maerz", "<mueller@example.org>, März"},
    {"URL with a scheme", "https://example.org/aerger/strasse.html Aerger",
     "https://example.org/aerger/strasse.html Ärger"},
    {"URL from www.", "(www.baeckerei-mueller.de) Baeckerei", "(www.baeckerei-mueller.de) Bäckerei"},
    {"file name", "aerger.html und Mueller.txt sowie Mueller", "aerger.html und Mueller.txt sowie Müller"},
    {"extension in capitals, digits, at a sentence's end", "MUELLER.TXT, schoen.mp3. Schoen",
     "MUELLER.TXT, schoen.mp3. Schön"},
    {"path to a file", "/home/mueller/aerger.conf", "/home/mueller/aerger.conf"},
    {"a longer known extension", "grosse.xhtml", "grosse.xhtml"},
    // Not addresses: the rules decide.
    {"sentence end and abbreviations", "Er kam. Schoen! z.B. Gruesse.", "Er kam. Schön! z.B. Grüße."},
    {"mixed-case or long word after a dot", "Strasse.Ende Strasse.ausserdem", "Straße.Ende Straße.außerdem"},
    {"@ without a name on one side", "Gruesse @ Maerz, Gruesse@", "Grüße @ März, Grüße@"},
    {"colon without slashes", "Gruesse:Maerz", "Grüße:März"},
};
// clang-format on

TEST(AddressToken, AddressesKeepTheirPairsOnEveryPath) {
  for (const Case& c : kCases) {
    for (bool reference : {true, false})
      EXPECT_EQ(Restore(c.src, TextTypes::UTF8, false, reference), c.expected)
          << c.name << (reference ? " (per step)" : " (bulk)");
    for (std::size_t piece : {1u, 7u, 4096u})
      EXPECT_EQ(RestoreInPieces(c.src, piece), c.expected) << c.name << " in pieces of " << piece;
  }
}

TEST(AddressToken, RulesOnlyRestoresAddressesToo) {
  EXPECT_EQ(Restore("michael@guug.de aerger.html", TextTypes::UTF8, true, false),
            "michäl@guug.de ärger.html");
  EXPECT_EQ(Restore("michael@guug.de aerger.html", TextTypes::Windows, false, false),
            "michael@guug.de aerger.html");
}

// A word seen first in prose and then in an address: the verdict remembered for the word
// must not carry over into the address, nor the address's back into prose.
TEST(AddressToken, RememberedVerdictsStopAtAddresses) {
  std::string src;
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    src += "Aerger aerger.txt Aerger@firma.de ";
    expected += "Ärger aerger.txt Aerger@firma.de ";
  }
  for (bool reference : {true, false})
    EXPECT_EQ(Restore(src, TextTypes::UTF8, false, reference), expected);
}

// A token longer than the reach is no prose: every pair in it stays, however the text is cut
// into pieces; one as long as the reach is judged whole.
TEST(AddressToken, TokensPastTheReachKeepTheirPairs) {
  const std::string filler(AddressToken::kReach - 8, 'x');
  const std::string atReach = "Gruesse-" + filler;  // kReach bytes
  const std::string pastReach = atReach + "x";
  const std::string src = "Maerz " + atReach + " " + pastReach + " Maerz";
  const std::string expected = "März Grüße-" + filler + " " + pastReach + " März";
  for (bool reference : {true, false})
    EXPECT_EQ(Restore(src, TextTypes::UTF8, false, reference), expected);
  for (std::size_t piece : {1u, 3u, 50u, 101u})
    EXPECT_EQ(RestoreInPieces(src, piece), expected) << "pieces of " << piece;
}

// Holds looks sixteen bytes at a time where it can: on random texts of spaces, letters and
// marks, at every place and with every amount in view, it answers as the token's own look.
TEST(AddressToken, HoldsAnswersAsTheWholeToken) {
  std::mt19937 random(7);
  const std::string alphabet = "  \tab.@:/wxyz0\xE4\xFCm";
  for (int round = 0; round < 300; ++round) {
    std::string text(static_cast<std::size_t>(random() % 150), ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto n = static_cast<std::int32_t>(text.size());
    for (std::int32_t at = 0; at < n; ++at) {
      std::int32_t start = at, end = at;
      while (start > 0 && p[start - 1] > 0x20) --start;
      while (end < n && p[end] > 0x20) ++end;
      const bool expected =
          end - start > AddressToken::kReach || AddressToken::IsAddress(p + start, end - start);
      EXPECT_EQ(AddressToken::Holds(p + at, at, p + at, n - at), expected)
          << "at " << at << " in \"" << text << "\"";
    }
  }
}

}  // namespace
}  // namespace zv
