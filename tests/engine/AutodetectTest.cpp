// The statistics pass, its counters and text, the decision rule, and the messages of the pass
// on its own and as the first pass of a conversion.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/TextConverter.h"
#include "platform/PosixEndpointFile.h"
#include "tests/support/Convert.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TempDir.h"

namespace zv {
namespace {

using test::Detect;
using test::Statistics;

std::string StatsText(unsigned dos, unsigned win, unsigned ss, unsigned sz, unsigned mac) {
  return "0:DOS:" + std::to_string(dos) + " # 1:Windows:" + std::to_string(win) +
         " # 3:Standard (ss):" + std::to_string(ss) + " # 2:Standard (sz):" + std::to_string(sz) +
         " # 4:Mac-OS:" + std::to_string(mac) + " ##";
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

struct DetectCase {
  const char* name;
  std::string text;
  std::string stats;
  TextType type;
};

TEST(Autodetect, CountsAndDecision) {
  // clang-format off
  const DetectCase cases[] = {
      {"empty", "", StatsText(0, 0, 0, 0, 0), TextTypes::StandardSs},
      {"plain ASCII", "Plain text: 1234, nothing to see here.\n", StatsText(0, 0, 0, 0, 0),
       TextTypes::StandardSs},
      // 0x9A is DOS \xDC and Mac \xF6: both count, neither wins.
      {"DOS with only \xDC", "\x9A""bung macht den Meister.\r\n\x9A""ber", StatsText(2, 0, 0, 0, 2),
       TextTypes::StandardSs},
      {"five DOS-only and five Windows-only bytes",
       "\x84 \x8E \x94 \x99 \x81 \xE4 \xC4 \xF6 \xD6 \xFC", StatsText(5, 5, 0, 0, 0),
       TextTypes::StandardSs},
      {"one DOS letter", "Gr\x81n", StatsText(1, 0, 0, 0, 0), TextTypes::DOS},
      {"one Mac-only letter", "\x86""bel", StatsText(0, 0, 0, 0, 1), TextTypes::MacOS},
      // An accepted vowel pair counts for both transliterations; equal counts give ss.
      {"one accepted ae", "Kapitaen", StatsText(0, 0, 1, 1, 0), TextTypes::StandardSs},
      {"rejected pairs only", "Michael Goethe AERGER Formulae", StatsText(0, 0, 0, 0, 0),
       TextTypes::StandardSs},
  };
  // clang-format on
  for (const DetectCase& c : cases) {
    EXPECT_EQ(Statistics(c.text), c.stats) << c.name;
    EXPECT_EQ(Detect(c.text), c.type) << c.name;
  }
}

// Ten Windows letters against n accepted "ae": a code page wins only over half of each
// transliteration counter, strictly.
TEST(Autodetect, HalfOfTheTransliterationCounters) {
  const struct {
    int pairs;
    TextType type;
  } cases[] = {
      {15, TextTypes::Windows},     // half is 7
      {19, TextTypes::Windows},     // half is 9
      {20, TextTypes::StandardSs},  // half is 10: not greater
      {22, TextTypes::StandardSs},  // half is 11
  };
  for (const auto& c : cases) {
    const std::string text = Repeat("W\xE4nde ", 10) + Repeat("Kapitaen ", c.pairs);
    const unsigned n = static_cast<unsigned>(c.pairs);
    EXPECT_EQ(Statistics(text), StatsText(0, 10, n, n, 0)) << c.pairs;
    EXPECT_EQ(Detect(text), c.type) << c.pairs;
  }
}

// Needs the "sz" rule to accept "Strasze" (ß after "a").
TEST(Autodetect, OneAcceptedSzIsStandardSz) {
  EXPECT_EQ(Statistics("Strasze"), StatsText(0, 0, 0, 1, 0));
  EXPECT_EQ(Detect("Strasze"), TextTypes::StandardSz);
}

// The last-step record of the statistics pass, as the "sz" rule reads it: after a code-page
// byte the rule gives ß only when that byte's index is ä, ö or ü. 0x9A stands in the DOS row
// (\xDC) and in the Mac row (\xF6); the last row searched decides, so it counts as ö.
TEST(Autodetect, LastStepRecordOfCodePageBytes) {
  const DetectCase cases[] = {
      {"0x9A", "\x9Asze", StatsText(1, 0, 0, 1, 1), TextTypes::StandardSz},
      {"DOS \xE4", "\x84sze", StatsText(1, 0, 0, 1, 0), TextTypes::DOS},
      {"DOS \xC4", "\x8Esze", StatsText(1, 0, 0, 0, 0), TextTypes::DOS},
      {"Mac \xDC", "\x86sze", StatsText(0, 0, 0, 0, 1), TextTypes::MacOS},
      {"Windows \xFC", "\xFCsze", StatsText(0, 1, 0, 1, 0), TextTypes::Windows},
  };
  for (const DetectCase& c : cases) {
    EXPECT_EQ(Statistics(c.text), c.stats) << c.name;
    EXPECT_EQ(Detect(c.text), c.type) << c.name;
  }
}

constexpr WindowHandle kNotify = 7;

std::vector<std::uint32_t> PassMessages(int steps, bool ok) {
  std::vector<std::uint32_t> m{Msg::PassStart};
  m.insert(m.end(), static_cast<std::size_t>(steps), Msg::CancelQuery);
  m.push_back(ok ? Msg::PassDone : Msg::PassFailed);
  return m;
}

// A memory job over src with a notify window; dest must be large enough. The tests stop its
// query clock, so that its queries come after refills only.
CTextConverter MemoryJob(const std::string& src, TextType from, std::uint8_t* dest) {
  return CTextConverter(reinterpret_cast<const std::uint8_t*>(src.data()),
                        static_cast<std::int32_t>(src.size()), from, dest, TextTypes::Windows, 0,
                        kNotify);
}

TEST(Autodetect, StatisticsPassMessages) {
  test::RecordingHost host;
  // Eight bytes, read in one refill: one query.
  const std::string src = "Kapitaen";
  CTextConverter job = MemoryJob(src, TextTypes::Autodetect, nullptr);
  job.SetQueryClock(&test::StillClock);
  std::string text;
  ASSERT_EQ(job.CollectStatistics(&text), 1);
  EXPECT_EQ(text, StatsText(0, 0, 1, 1, 0));
  EXPECT_EQ(host.MessagesTo(kNotify), PassMessages(1, true));
  ASSERT_FALSE(host.windows.empty());
  EXPECT_TRUE(host.windows.front().sent);
  EXPECT_FALSE(host.windows.back().sent);  // the completion is posted
}

TEST(Autodetect, ConvertWithAutodetectSendsTwoSequences) {
  test::RecordingHost host;
  const std::string src = "Kapitaen";
  std::vector<std::uint8_t> out(2 * src.size(), 0);
  CTextConverter job = MemoryJob(src, TextTypes::Autodetect, out.data());
  job.SetQueryClock(&test::StillClock);
  ASSERT_EQ(job.Convert(), 1);
  EXPECT_EQ(job.GetSrcType(), TextTypes::StandardSs);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), job.BytesWritten()),
            "Kapit\xE4n");
  std::vector<std::uint32_t> both = PassMessages(1, true);
  const std::vector<std::uint32_t> second = PassMessages(1, true);
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_EQ(host.MessagesTo(kNotify), both);
  // The counters keep the values of the statistics pass.
  EXPECT_EQ(job.StatisticsText(), StatsText(0, 0, 1, 1, 0));
}

// The window answers the first cancel query with "cancel".
std::int32_t CancelAtFirstQuery(int& queries, const test::WindowEvent& e) {
  if (e.msg == Msg::CancelQuery && ++queries == 1) return 1;
  return 0;
}

TEST(Autodetect, CancelDuringDetectionLeavesTargetUntouched) {
  PosixEndpointFile::Install();
  test::RecordingHost host;
  int queries = 0;
  host.reply = [&](const test::WindowEvent& e) { return CancelAtFirstQuery(queries, e); };
  host.answers = {true};  // would allow an overwrite, were the target ever probed
  test::TempDir dir;
  const std::string src = dir.File("quelle.txt");
  const std::string dst = dir.File("ziel.txt");
  test::WriteFile(src, "Kapitaen und Koenig");
  test::WriteFile(dst, "alter Inhalt");
  CTextConverter job(src.c_str(), TextTypes::Autodetect, dst.c_str(), TextTypes::Windows, 0,
                     kNotify);
  EXPECT_EQ(job.Convert(), 0);
  EXPECT_EQ(job.GetSrcType(), TextTypes::Autodetect);
  EXPECT_EQ(host.MessagesTo(kNotify), PassMessages(1, false));
  EXPECT_TRUE(host.boxes.empty());  // not even the overwrite question
  EXPECT_EQ(test::ReadFile(dst), "alter Inhalt");
}

TEST(Autodetect, CancelledPassStillDeliversPartialCounts) {
  test::RecordingHost host;
  int queries = 0;
  host.reply = [&](const test::WindowEvent& e) { return CancelAtFirstQuery(queries, e); };
  const std::string src = "\xE4\xE4\xE4\xE4\xE4";
  CTextConverter job = MemoryJob(src, TextTypes::Autodetect, nullptr);
  job.SetQueryClock(&test::StillClock);
  std::string text;
  EXPECT_EQ(job.CollectStatistics(&text), 0);
  // A short text is taken a step at a time: the first step counted its ä.
  EXPECT_EQ(text, StatsText(0, 1, 0, 0, 0));
  EXPECT_EQ(host.MessagesTo(kNotify), PassMessages(1, false));

  queries = 0;
  host.windows.clear();
  CTextConverter again = MemoryJob(src, TextTypes::Autodetect, nullptr);
  again.SetQueryClock(&test::StillClock);
  TextType t = TextTypes::DOS;
  EXPECT_EQ(again.DetectSourceType(&t), 0);
  EXPECT_EQ(t, TextTypes::Autodetect);
}

}  // namespace
}  // namespace zv
