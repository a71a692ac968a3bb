#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/TextConverter.h"
#include "tests/support/Convert.h"
#include "tests/support/RecordingHost.h"

namespace zv {
namespace {

using test::BoxEvent;
using test::RecordingHost;
using test::WindowEvent;

constexpr WindowHandle kProgress = 11;
constexpr WindowHandle kNotify = 22;

// A memory-mode job over its own copy of the source, with a target region of twice the
// source length filled with a marker byte, so that untouched bytes can be told apart.
struct MemoryJob {
  std::string src;
  std::vector<std::uint8_t> dest;
  CTextConverter job;
  MemoryJob(std::string s, TextType from, TextType to, WindowHandle progress = 0,
            WindowHandle notify = 0)
      : src(std::move(s)),
        dest(2 * src.size() + 16, 0xEE),
        job(reinterpret_cast<const std::uint8_t*>(src.data()),
            static_cast<std::int32_t>(src.size()), from, dest.data(), to, progress, notify) {}
  std::string Output() const {
    return std::string(reinterpret_cast<const char*>(dest.data()), job.BytesWritten());
  }
  bool Untouched() const {
    for (auto b : dest)
      if (b != 0xEE) return false;
    return true;
  }
};

// DOS text with every letter, NULs and bytes that are letters only in other code pages
// (Windows ä, Mac-OS ü), all of them characters that Windows-1252 has.
std::string SampleText(std::size_t n) {
  static const char kPiece[] = "Gr\x81\xe1\x65 \x84\x8e\x94\x99\x9a\0\xe4\x9f.";
  std::string s;
  while (s.size() < n) s.append(kPiece, sizeof kPiece - 1);
  s.resize(n);
  return s;
}

// Every character of a DOS text in Windows-1252, by the published tables.
std::string DosToWindows(std::string s) {
  for (char& c : s) {
    const char32_t cp = CodePageTable::For(TextTypes::DOS)->ToUnicode(static_cast<std::uint8_t>(c));
    c = static_cast<char>(CodePageTable::For(TextTypes::Windows)->FromUnicode(cp));
  }
  return s;
}

// Only the letters change when asked to: every other byte passes, between code pages too.
TEST(ConverterMemory, LettersOnlyConvertsTheSpecialLettersAndNothingElse) {
  const std::string nul("a\0b", 3);
  // clang-format off
  struct Case {
    std::string src;
    TextType from, to;
    std::string out;
  } cases[] = {
      {"\x84\x8E\x94\x99\x81\x9A\xE1", 0, 1, "\xE4\xC4\xF6\xD6\xFC\xDC\xDF"},
      {"x\x84y\xE4z", 0, 1, "x\xE4y\xE4z"},  // 0xE4 is no DOS letter
      {"Gr\xDF" "e", 1, 2, "Grsze"},
      {"Gr\xDF" "e", 1, 3, "Grsse"},
      {"\xE4\xC4\xF6\xD6\xFC\xDC\xDF", 1, 4, "\x8A\x80\x9A\x85\x9F\x86\xA7"},
      {"\x9A", 4, 1, "\xF6"},  // Mac-OS ö
      {"\x9A", 0, 1, "\xDC"},  // DOS Ü
      {"\x9A", 1, 0, "\x9A"},  // plain in Windows
      {"\x84\x81", 0, 3, "aeue"},
      {nul, 0, 1, nul},
      {nul, 1, 3, nul},
      {"", 0, 1, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    for (bool reference : {false, true}) {
      const auto r = test::ConvertMemory(c.src, c.from, c.to, reference,
                                         [](CTextConverter& job) { job.SetLettersOnly(true); });
      EXPECT_EQ(r.ok, 1) << c.from << "->" << c.to;
      EXPECT_EQ(r.text, c.out) << c.from << "->" << c.to;
    }
  }
}

// Between code pages every character converts through the full tables; one the target lacks
// fails the run where it stands, or is left out, or gets a plain stand-in. Each on both
// drivers, with the character at the end of a long text too (the bulk run stops before it).
TEST(ConverterMemory, EveryCharacterConvertsBetweenCodePages) {
  using U = CTextConverter::Unconvertible;
  // clang-format off
  struct Case {
    std::string src;
    TextType from, to;
    U policy;
    int ok;
    std::string out;
  } cases[] = {
      // caf\xe9 \xab\xf6\xbb in DOS: é « ö » into Windows and Mac-OS.
      {"caf\x82 \xae\x94\xaf\n", 0, 1, U::Fail, 1, "caf\xe9 \xab\xf6\xbb\n"},
      {"caf\x82 \xae\x94\xaf\n", 0, 4, U::Fail, 1, "caf\x8e \xc7\x9a\xc8\n"},
      {"\x80 \x84\x93\x96", 1, 0, U::Fail, 0, ""},  // € has no place in 850
      {"ab\n\x84\x93 x\x96", 1, 0, U::Fail, 0, "ab\n"},  // „ neither
      {"\x80 \x84\x93\x96", 1, 0, U::Omit, 1, " "},
      {"\x80 \x84\x93\x96\x85", 1, 0, U::Substitute, 1, "EUR \"\"-..."},
      {"\xc4\xcd\xb3 \xe4", 0, 1, U::Substitute, 1, "-=| \xf5"},  // box drawing; DOS õ
      {"\xdb\xa5", 4, 1, U::Fail, 1, "\x80\x95"},  // Mac € and bullet
  };
  // clang-format on
  for (const auto& c : cases) {
    for (bool reference : {false, true}) {
      for (const std::string& lead : {std::string(), std::string(70000, 'x')}) {
        const auto r =
            test::ConvertMemory(lead + c.src, c.from, c.to, reference,
                                [&](CTextConverter& job) { job.SetUnconvertible(c.policy); });
        EXPECT_EQ(r.ok, c.ok) << c.from << "->" << c.to << " " << reference;
        const std::string expected = lead + c.out;
        if (c.ok == 1) {
          EXPECT_TRUE(r.text == expected) << c.from << "->" << c.to << " " << reference;
        } else {
          EXPECT_TRUE(r.text.compare(0, expected.size(), expected) == 0) << c.from << "->" << c.to;
        }
      }
    }
  }
}

// Where the run stops on a character the target lacks: line and column of the source.
TEST(ConverterMemory, UnmappableCharacterIsReportedWhereItStands) {
  for (bool reference : {false, true}) {
    const std::string src = std::string(60000, 'a') + "\nzwei\r\ndrei \xc4";  // DOS ─
    std::vector<std::uint8_t> out(2 * src.size());
    CTextConverter job(reinterpret_cast<const std::uint8_t*>(src.data()),
                       static_cast<std::int32_t>(src.size()), TextTypes::DOS, out.data(),
                       TextTypes::Windows, 0, 0);
    job.UseReferencePath(reference);
    EXPECT_EQ(job.Convert(), 0);
    const auto& f = job.Status();
    EXPECT_EQ(f.kind, ConversionStatus::Kind::Unmappable);
    EXPECT_EQ(f.line, 3u);
    EXPECT_EQ(f.column, 6u);
    EXPECT_EQ(f.cp, U'\u2500');
  }
}

TEST(ConverterMemory, CodePageIntoItselfReproducesEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (TextType t : {TextTypes::DOS, TextTypes::Windows, TextTypes::MacOS}) {
    const auto r = test::ConvertMemory(all + all, t, t);
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.text, all + all) << t;
  }
}

TEST(ConverterMemory, InvalidSourceTypeConvertsNothing) {
  MemoryJob m("abc\x84", 7, TextTypes::Windows);
  EXPECT_EQ(m.job.Convert(), 0);
  EXPECT_EQ(m.job.BytesWritten(), 0u);
  EXPECT_TRUE(m.Untouched());
}

TEST(ConverterMemory, InvalidTargetTypeKeepsTheTextBeforeTheFirstLetter) {
  MemoryJob m(
      "ab\x84"
      "cd",
      TextTypes::DOS, 9);
  EXPECT_EQ(m.job.Convert(), 0);
  EXPECT_EQ(m.Output(), "ab");
}

TEST(ConverterMemory, EmptySourceSucceedsEvenWithAnInvalidSourceType) {
  RecordingHost host;
  MemoryJob m("", 7, TextTypes::Windows, kProgress);
  EXPECT_EQ(m.job.Convert(), 1);
  EXPECT_EQ(host.PercentagesTo(kProgress), (std::vector<std::uint32_t>{0, 100}));
  EXPECT_TRUE(m.Untouched());
}

TEST(ConverterMemory, NullTargetRegionCannotTakeConvertedBytes) {
  const std::string src = "abc";
  CTextConverter job(reinterpret_cast<const std::uint8_t*>(src.data()), 3, TextTypes::DOS, nullptr,
                     TextTypes::Windows, 0, 0);
  EXPECT_EQ(job.Convert(), 0);
  EXPECT_EQ(job.BytesWritten(), 0u);
}

TEST(ConverterMemory, NotReadyJobOnlyReportsFailure) {
  RecordingHost host;
  std::vector<std::uint8_t> dest(8, 0xEE);
  CTextConverter job(nullptr, 5, TextTypes::DOS, dest.data(), TextTypes::Windows, kProgress,
                     kNotify);
  EXPECT_EQ(job.IsReady(), 0);
  EXPECT_EQ(job.Convert(), 0);
  EXPECT_EQ(host.windows, (std::vector<WindowEvent>{
                              {kProgress, Msg::PBM_SETPOS, 0, 0, true},
                              {kNotify, Msg::PassStart, 0, 0, true},
                              {kNotify, Msg::PassFailed, 0, 0, false},
                          }));
  EXPECT_EQ(dest, std::vector<std::uint8_t>(8, 0xEE));
  EXPECT_TRUE(host.boxes.empty());
}

TEST(ConverterMemory, SpentJobFailsAndTouchesNothing) {
  RecordingHost host;
  MemoryJob m("\x84x", TextTypes::DOS, TextTypes::Windows, 0, kNotify);
  EXPECT_EQ(m.job.Convert(), 1);
  EXPECT_EQ(m.Output(), "\xE4x");
  std::fill(m.dest.begin(), m.dest.end(), 0xEE);
  host.windows.clear();

  EXPECT_EQ(m.job.Convert(), 0);
  EXPECT_TRUE(m.Untouched());
  EXPECT_EQ(m.job.BytesWritten(), 0u);
  EXPECT_EQ(host.MessagesTo(kNotify),
            (std::vector<std::uint32_t>{Msg::PassStart, Msg::PassFailed}));
}

TEST(ConverterMemory, NeverReadyJobWithAutodetectStaysNotReady) {
  // A file job without a target path has no file objects; a detection pass must not make
  // it ready for a conversion pass.
  RecordingHost host;
  CTextConverter job("", TextTypes::Autodetect, "", TextTypes::Windows, 0, kNotify);
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(job.Convert(), 0);
    EXPECT_EQ(job.IsReady(), 0);
  }
  EXPECT_EQ(host.MessagesTo(kNotify),
            (std::vector<std::uint32_t>{Msg::PassStart, Msg::PassFailed, Msg::PassStart,
                                        Msg::PassFailed}));
  EXPECT_TRUE(host.boxes.empty());
}

TEST(ConverterDriver, PercentagesOfA1000ByteSource) {
  RecordingHost host;
  MemoryJob m(std::string(1000, 'a'), TextTypes::DOS, TextTypes::Windows, kProgress);
  EXPECT_EQ(m.job.Convert(), 1);
  // 0 at the start, 0 before the first refill, then 1000 / ((1000 + 100) / 100) = 90 before
  // each of the last 99 steps, and 100 at the end.
  std::vector<std::uint32_t> expect{0, 0};
  expect.insert(expect.end(), 99, 90);
  expect.push_back(100);
  EXPECT_EQ(host.PercentagesTo(kProgress), expect);
}

TEST(ConverterDriver, MessageSequenceWithANotifyWindow) {
  RecordingHost host;
  MemoryJob m("a\x84z", TextTypes::DOS, TextTypes::StandardSs, kProgress, kNotify);
  m.job.SetQueryClock(&test::StillClock);
  EXPECT_EQ(m.job.Convert(), 1);
  EXPECT_EQ(m.Output(), "aaez");
  // Three bytes: the divisor is (3 + 100) / 100 = 1, so the refill checks after the first
  // step report 3. The one refill that brings bytes is followed by the one query.
  // clang-format off
  const std::vector<WindowEvent> expect{
      {kProgress, Msg::PBM_SETPOS, 0, 0, true}, {kNotify, Msg::PassStart, 0, 0, true},
      {kProgress, Msg::PBM_SETPOS, 0, 0, true}, {kNotify, Msg::CancelQuery, 0, 0, true},
      {kProgress, Msg::PBM_SETPOS, 3, 0, true},
      {kProgress, Msg::PBM_SETPOS, 3, 0, true},
      {kProgress, Msg::PBM_SETPOS, 100, 0, true}, {kNotify, Msg::PassDone, 0, 0, false},
  };
  // clang-format on
  EXPECT_EQ(host.windows, expect);
}

TEST(ConverterDriver, AutodetectionMakesTwoPassesWithTheirOwnMessages) {
  RecordingHost host;
  MemoryJob m(
      "Gr\xFC\xDF"
      "e",
      TextTypes::Autodetect, TextTypes::DOS, 0, kNotify);
  m.job.SetQueryClock(&test::StillClock);
  EXPECT_EQ(m.job.Convert(), 1);
  EXPECT_EQ(m.job.GetSrcType(), TextTypes::Windows);
  EXPECT_EQ(m.Output(),
            "Gr\x81\xE1"
            "e");
  const std::vector<std::uint32_t> pass{Msg::PassStart, Msg::CancelQuery, Msg::PassDone};
  std::vector<std::uint32_t> expect = pass;
  expect.insert(expect.end(), pass.begin(), pass.end());
  EXPECT_EQ(host.MessagesTo(kNotify), expect);
}

// Counts the queries and the refills (percentages) before each; answers `cancelAt` (0: never).
struct QueryLog {
  int queries = 0;
  int cancelAt = 0;
  std::vector<int> percentagesBefore;  // PBM_SETPOS since the query before, per query
  int percentages = 0;
  std::int32_t Reply(const WindowEvent& e) {
    if (e.handle == kProgress) ++percentages;
    if (e.handle != kNotify || e.msg != Msg::CancelQuery) return 0;
    percentagesBefore.push_back(percentages);
    percentages = 0;
    return ++queries == cancelAt ? 1 : 0;
  }
};

// Queries come per refill, not per byte: 180001 bytes are read in four refills (50000, then
// 49901 twice, as the queue runs down to 99 bytes, then the rest) and asked about four times.
TEST(ConverterDriver, OneQueryPerRefill) {
  RecordingHost host;
  QueryLog log;
  host.reply = [&](const WindowEvent& e) { return log.Reply(e); };
  const std::string src = SampleText(180001);
  MemoryJob m(src, TextTypes::DOS, TextTypes::Windows, kProgress, kNotify);
  m.job.SetQueryClock(&test::StillClock);
  EXPECT_EQ(m.job.Convert(), 1);
  EXPECT_TRUE(m.Output() == DosToWindows(src));
  EXPECT_EQ(log.queries, 4);
  // The percentages of the pass start and the first refill come before the first query.
  ASSERT_FALSE(log.percentagesBefore.empty());
  EXPECT_EQ(log.percentagesBefore[0], 2);
}

// Between refills a query follows the first step that ends 10 ms or more after the last one.
// 150 bytes are read at once; each of the last 99 steps comes after a look at the queue that
// sends a percentage, and here every percentage takes 1 ms: a query after every tenth.
TEST(ConverterDriver, QueriesEveryTenMillisecondsBetweenRefills) {
  static QueryPace::Clock::time_point now{};
  now = {};
  RecordingHost host;
  QueryLog log;
  host.reply = [&](const WindowEvent& e) {
    if (e.handle == kProgress) now += std::chrono::milliseconds(1);
    return log.Reply(e);
  };
  for (const bool reference : {false, true}) {
    SCOPED_TRACE(reference ? "single steps" : "bulk runs");
    log = QueryLog();
    MemoryJob m(std::string(150, 'a'), TextTypes::DOS, TextTypes::Windows, kProgress, kNotify);
    m.job.UseReferencePath(reference);
    m.job.SetQueryClock([] { return now; });
    EXPECT_EQ(m.job.Convert(), 1);
    EXPECT_EQ(log.percentagesBefore, (std::vector<int>{2, 10, 10, 10, 10, 10, 10, 10, 10, 10}));
  }
}

// A cancel answered at a query stops the run after the step before it; a memory target keeps
// what was converted up to there (the text of the first refill at least) and no more.
TEST(ConverterDriver, CancelByNotifyReplyKeepsTheConvertedBeginning) {
  RecordingHost host;
  QueryLog log;
  log.cancelAt = 2;
  host.reply = [&](const WindowEvent& e) { return log.Reply(e); };
  const std::string src = SampleText(180001);
  MemoryJob m(src, TextTypes::DOS, TextTypes::Windows, kProgress, kNotify);
  m.job.SetQueryClock(&test::StillClock);
  EXPECT_EQ(m.job.Convert(), 0);
  EXPECT_EQ(m.job.Status().kind, ConversionStatus::Kind::Cancelled);
  const std::string out = m.Output();
  EXPECT_GT(out.size(), 49901u);
  EXPECT_LE(out.size(), 2u * 49901);
  EXPECT_TRUE(out == DosToWindows(src.substr(0, out.size())));
  EXPECT_EQ(log.queries, 2);
  ASSERT_FALSE(host.windows.empty());
  EXPECT_EQ(host.windows.back(), (WindowEvent{kNotify, Msg::PassFailed, 0, 0, false}));
  // No refill after the cancel: the pass start and two refills.
  EXPECT_EQ(host.PercentagesTo(kProgress).size(), 3u);
}

// The flag is looked at after every step (or bulk run), not only where a query is due: raised
// at the second refill, when 99 bytes of the first chunk are still queued, it stops the run
// after the next advance, before another refill.
TEST(ConverterDriver, CancelByFlagKeepsTheConvertedBeginning) {
  RecordingHost host;
  CancelFlag flag{CancelState::Go};
  int refills = 0;
  host.reply = [&](const WindowEvent& e) {
    if (e.handle == kProgress && e.msg == Msg::PBM_SETPOS && ++refills == 3) flag = 1;
    return 0;
  };
  const std::string src = SampleText(120000);
  for (const bool reference : {false, true}) {
    SCOPED_TRACE(reference ? "single steps" : "bulk runs");
    refills = 0;
    flag = CancelState::Go;
    host.windows.clear();
    MemoryJob m(src, TextTypes::DOS, TextTypes::Windows, kProgress, kNotify);
    m.job.UseReferencePath(reference);
    m.job.SetCancelFlag(&flag);
    EXPECT_EQ(m.job.Convert(), 0);
    const std::string out = m.Output();
    if (reference) {
      EXPECT_EQ(out.size(), 49902u);  // the one step after the refill
    }
    EXPECT_GT(out.size(), 49901u);
    EXPECT_LE(out.size(), 2u * 49901);
    EXPECT_TRUE(out == DosToWindows(src.substr(0, out.size())));
    EXPECT_EQ(host.MessagesTo(kNotify).back(), Msg::PassFailed);
    EXPECT_EQ(host.PercentagesTo(kProgress).size(), 3u);
  }
}

// While the flag says Paused the run takes no further step; released, it goes on to the end.
TEST(ConverterDriver, PausedRunWaitsUntilReleased) {
  RecordingHost host;
  CancelFlag flag{CancelState::Go};
  int refills = 0;
  std::size_t eventsWhenPaused = 0;
  std::size_t eventsWhenReleased = 0;
  std::thread releaser;
  host.reply = [&](const WindowEvent& e) {
    if (e.handle == kProgress && e.msg == Msg::PBM_SETPOS && ++refills == 2) {
      SetCancelState(flag, CancelState::Paused);
      eventsWhenPaused = host.windows.size();
      releaser = std::thread([&] {
        // Long enough for the whole run, had it not waited.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        eventsWhenReleased = host.windows.size();
        SetCancelState(flag, CancelState::Go);
      });
    }
    return 0;
  };
  const std::string src = SampleText(120000);
  MemoryJob m(src, TextTypes::DOS, TextTypes::Windows, kProgress, 0);
  m.job.SetCancelFlag(&flag);
  EXPECT_EQ(m.job.Convert(), 1);
  releaser.join();
  EXPECT_EQ(eventsWhenReleased, eventsWhenPaused);
  EXPECT_EQ(m.Output(), DosToWindows(src));
}

TEST(ConverterDriver, LongSourceConvertsAcrossRefillsAndFlushes) {
  // Transliterating doubles the letters, so the output queue is flushed at other points than
  // the input queue is refilled.
  const std::string src = SampleText(180001);
  std::string expect;
  for (char c : src) {
    const int i = LookupCodePage(TextTypes::DOS, static_cast<std::uint8_t>(c));
    expect += i >= 0 ? std::string(TargetForm(TextTypes::StandardSz, i)) : std::string(1, c);
  }
  const auto r = test::ConvertMemory(src, TextTypes::DOS, TextTypes::StandardSz);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.text.size(), expect.size());
  EXPECT_TRUE(r.text == expect);
}

}  // namespace
}  // namespace zv
