// The bulk steps of the driver must be invisible: for every source and target type, the
// plain per-step driver and the bulk driver give the same bytes, the same verdict, the same
// progress percentages, the same detection and the same place of a character it stops on.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/TextConverter.h"
#include "engine/Utf8.h"
#include "engine/Utf8Validator.h"
#include "engine/restore/KeepWords.h"
#include "tests/support/RecordingHost.h"

namespace zv {
namespace {

constexpr WindowHandle kProgress = 7;

struct Outcome {
  int ok;
  std::string text;
  std::vector<std::uint32_t> percentages;
  TextType detected;
  std::string statistics;
  TextType written;           // the encoding the target was written in
  std::uint64_t failureLine;  // where the run stopped on a character (0 when it did not)
  std::uint64_t failureColumn;
};

// What becomes of characters that a target lacks, and of a text that mixes encodings: the
// defaults stop on them; the other choice lets a text of any bytes run to its end.
enum class Choice { Strict, SubstituteAndRepair };

Outcome RunJob(const std::string& src, TextType from, TextType to, bool reference,
               const RestoreOptions& options = {}, Choice choice = Choice::Strict) {
  test::RecordingHost host;
  std::vector<std::uint8_t> out(4 * src.size() + 2, 0);
  CTextConverter job(reinterpret_cast<const std::uint8_t*>(src.data()),
                     static_cast<std::int32_t>(src.size()), from, out.data(), to, kProgress, 0);
  job.SetDestCapacity(out.size());
  job.UseReferencePath(reference);
  job.SetRestoreOptions(options);
  if (choice == Choice::SubstituteAndRepair) {
    job.SetUnconvertible(CTextConverter::Unconvertible::Substitute);
    job.SetRepair(true);
  }
  Outcome r;
  r.ok = job.Convert();
  r.text.assign(reinterpret_cast<const char*>(out.data()), job.BytesWritten());
  r.percentages = host.PercentagesTo(kProgress);
  r.detected = job.GetSrcType();
  r.statistics = job.StatisticsText();
  r.written = to == TextTypes::UTF8 ? to : job.TargetEncoding();
  r.failureLine = job.Status().line;
  r.failureColumn = job.Status().column;
  return r;
}

bool ValidUtf8(const std::string& s) {
  Utf8Validator v;
  v.Feed(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  v.Finish();
  return v.Valid();
}

// German-like text: words from a list that exercises every rule, in all five spellings,
// mixed with random letters, punctuation, line ends and now and then any byte at all.
std::string GermanLike(std::mt19937& rng, std::size_t size, bool anyBytes) {
  // clang-format off
  static const char* const kWords[] = {
      "Kapitaen", "Michael", "Israel", "Maestro", "Aerger", "AERGER", "Formulae", "ae", "Ae",
      "Malmoe", "Oboe", "schnoed", "toed", "Hoer", "Poet", "boese", "Goethe", "Poesie",
      "Kontoeroeffnung", "Oeffnung", "Oesophagus", "Menue", "Statue", "ueber", "Quelle", "neue",
      "Bauer", "geuebt", "Softwareueberpruefung", "aktuell", "fuellen", "Tuer", "Saeue", "Uelzen",
      "Gefaesse", "Fuesse", "Fuss", "Gruss", "weiss", "Fluss", "dass", "massen",
      "gewissermassen", "massage", "Strasse", "aussen", "Bussgeld", "Kreisssaal", "Massstab",
      "Masse", "Aussenmasse", "Strasze", "Fasz", "grosz", "hiesz", "auszer", "Faszination",
      "Eiszeit", "oszillieren", "Gruesze", "Asz", "ss", "sz", "s", "a", "u", "und", "der",
      "Gr\x81\xe1" "e", "K\xF6nig", "Gr\xFC\xDF" "e", "\x9A" "bel", "Fu\xA7", "M\x9F" "ller",
      // UTF-8: the letters single and decomposed, other characters, a lone lead byte
      "Gr\xC3\xBC\xC3\x9F" "e", "Ka\xCC\x88se", "U\xCC\x88" "ber", "Caf\xC3\xA9",
      "\xE2\x80\x9E" "Strasse\xE2\x80\x9C", "5 \xE2\x82\xAC", "\xF0\x9F\x99\x82", "\xC3",
      // capitals
      "MUELLER", "GROESSE", "AEUSSERST", "ISRAEL", "STRASSE", "GROESZE", "Daemon", "SUESS",
  };
  // clang-format on
  static const char* const kGaps[] = {" ", " ", " ", ", ", ". ", "\n", "\r\n", "-", "  ", "\t"};
  std::string s;
  std::uniform_int_distribution<int> pick(0, 99);
  while (s.size() < size) {
    const int p = pick(rng);
    if (p < 70) {
      s += kWords[rng() % std::size(kWords)];
    } else if (p < 90) {
      const int n = 1 + static_cast<int>(rng() % 9);
      for (int i = 0; i < n; ++i) s += static_cast<char>('a' + rng() % 26);
    } else if (anyBytes) {
      const int n = 1 + static_cast<int>(rng() % 4);
      for (int i = 0; i < n; ++i) s += static_cast<char>(rng() % 256);
    }
    s += kGaps[rng() % std::size(kGaps)];
  }
  s.resize(size);
  return s;
}

std::string RandomBytes(std::mt19937& rng, std::size_t size) {
  std::string s(size, '\0');
  for (auto& c : s) c = static_cast<char>(rng() % 256);
  return s;
}

// A text whose candidate pairs sit exactly on the places where the driver refills inQueue
// (after 50000 and then every 49901 bytes) and flushes outQueue.
std::string PairsOnBorders() {
  std::string s(160000, 'x');
  for (std::size_t border : {49999u, 50000u, 50001u, 99899u, 99900u, 99901u, 99902u, 149801u}) {
    s.replace(border - 3, 8, "Strasse ");
    s.replace(border + 6, 8, "Kapitaen");
  }
  for (std::size_t i = 0; i < s.size(); i += 97) s[i] = ' ';
  return s;
}

// Both drivers alike, and a target written in UTF-8 holds valid UTF-8 only.
void ExpectSame(const std::string& src, const std::string& what, const RestoreOptions& options = {},
                Choice choice = Choice::Strict) {
  for (TextType from : {0, 1, 2, 3, 4, 5, 255}) {
    for (TextType to : {0, 1, 2, 3, 4, 5}) {
      const Outcome ref = RunJob(src, from, to, true, options, choice);
      const Outcome fast = RunJob(src, from, to, false, options, choice);
      const std::string ctx = what + " " + std::to_string(from) + "->" + std::to_string(to);
      ASSERT_EQ(ref.ok, fast.ok) << ctx;
      ASSERT_EQ(ref.detected, fast.detected) << ctx;
      ASSERT_EQ(ref.statistics, fast.statistics) << ctx;
      ASSERT_EQ(ref.percentages, fast.percentages) << ctx;
      ASSERT_EQ(ref.failureLine, fast.failureLine) << ctx;
      ASSERT_EQ(ref.failureColumn, fast.failureColumn) << ctx;
      ASSERT_EQ(ref.text.size(), fast.text.size()) << ctx;
      if (ref.text != fast.text) {
        std::size_t i = 0;
        while (ref.text[i] == fast.text[i]) ++i;
        FAIL() << ctx << ": first difference at byte " << i;
      }
      if (ref.ok == 1 && ref.written == TextTypes::UTF8) {
        ASSERT_TRUE(ValidUtf8(ref.text)) << ctx << ": not UTF-8";
      }
    }
  }
}

TEST(Differential, GermanLikeTextsOfManySizes) {
  std::mt19937 rng(20261216);
  for (std::size_t size : {0u, 1u, 2u, 99u, 100u, 101u, 250u, 49999u, 50001u, 120000u, 260000u}) {
    ExpectSame(GermanLike(rng, size, false), "german " + std::to_string(size));
  }
}

TEST(Differential, GermanLikeTextsWithAnyBytes) {
  std::mt19937 rng(4711);
  for (int round = 0; round < 4; ++round) {
    const std::string text = GermanLike(rng, 60000 + round * 33333, true);
    ExpectSame(text, "mixed round " + std::to_string(round));
    if (round < 2)
      ExpectSame(text, "substituted round " + std::to_string(round), {},
                 Choice::SubstituteAndRepair);
  }
}

// Valid UTF-8 throughout (so that detection picks type 5), with transliterations, single and
// decomposed letters and characters that no code page has.
TEST(Differential, Utf8Texts) {
  std::mt19937 rng(5);
  for (std::size_t size : {0u, 2u, 150u, 70000u, 130000u}) {
    std::string s = GermanLike(rng, size, false);
    // Cut back to whole characters, dropping the lone lead bytes and the code-page words.
    std::string valid;
    for (std::size_t i = 0; i < s.size();) {
      const auto u =
          utf8::ReadUnit(reinterpret_cast<const std::uint8_t*>(s.data()) + i, s.size() - i);
      if (u.valid) valid.append(s, i, static_cast<std::size_t>(u.length));
      i += static_cast<std::size_t>(u.length);
    }
    ExpectSame(valid, "utf8 " + std::to_string(size));
  }
}

// The restore options on top of the rules: the same bytes on both paths, the word-verdict cache
// included.
TEST(Differential, RestoreOptions) {
  KeepWords keep;
  ASSERT_TRUE(keep.Add("Daemon"));
  ASSERT_TRUE(keep.Add("MUELLER"));
  std::mt19937 rng(18);
  for (std::size_t size : {300u, 90000u})
    ExpectSame(GermanLike(rng, size, true), "options " + std::to_string(size), {true, true, &keep});
  ExpectSame(GermanLike(rng, 90000, false), "capitals", {true, false, nullptr});
}

TEST(Differential, RandomBytesIncludingNul) {
  std::mt19937 rng(1);
  for (std::size_t size : {3u, 5000u, 110000u}) {
    const std::string text = RandomBytes(rng, size);
    ExpectSame(text, "random " + std::to_string(size));
    ExpectSame(text, "random substituted " + std::to_string(size), {}, Choice::SubstituteAndRepair);
  }
}

TEST(Differential, PairsOnRefillAndFlushBorders) { ExpectSame(PairsOnBorders(), "borders"); }

TEST(Differential, InvalidTypesFailAlike) {
  const std::string src =
      "Gr\x81\xe1"
      "e K\xE4se Kapitaen und Strasse";
  for (auto [from, to] : {std::pair{7, 1}, {0, 7}, {3, 9}, {1, 255}, {6, 5}, {5, 255}}) {
    const Outcome ref = RunJob(src, from, to, true);
    const Outcome fast = RunJob(src, from, to, false);
    EXPECT_EQ(ref.ok, 0);
    EXPECT_EQ(fast.ok, 0);
    EXPECT_EQ(ref.text, fast.text) << from << "->" << to;
  }
}

}  // namespace
}  // namespace zv
