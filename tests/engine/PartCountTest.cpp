// The statistics pass over a large source with no window to tell is counted in parts on two
// threads. Its counts, its decision, what it found about the encoding and the conversion
// after it must be those of the plain per-step pass, wherever the parts begin; a cancel or a
// failed read still fails it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/TextConverter.h"
#include "tests/support/RecordingHost.h"

namespace zv {
namespace {

constexpr std::size_t kLarge = CTextConverter::kPartsMinimum + 300000;

struct Outcome {
  int ok;
  std::string statistics;
  TextType detected;
  std::string text;
  bool utf8Valid;
  std::uint64_t multiByte;
  std::string detection;  // what detection found about the encoding, and its evidence
};

std::string DetectionText(const Detection& d) {
  return std::to_string(static_cast<int>(d.kind)) + " " + std::to_string(d.type) + " " +
         std::to_string(d.encoding) + " " + std::to_string(d.mixedLine) + " " +
         EncodingEvidenceText(d);
}

// CollectStatistics, then Convert with autodetection, on fresh jobs over the same text.
Outcome RunJobs(const std::string& src, TextType to, bool reference) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(src.data());
  const auto size = static_cast<std::int32_t>(src.size());
  // The per-step pass runs with a progress window, the pass in parts without any.
  const WindowHandle progress = reference ? 7 : 0;
  Outcome r;
  std::uint8_t unused = 0;
  CTextConverter stats(bytes, size, TextTypes::Autodetect, &unused, to, progress, 0);
  stats.UseReferencePath(reference);
  std::string text;
  r.ok = stats.CollectStatistics(&text);
  r.statistics = text;
  r.utf8Valid = stats.Utf8Evidence().Valid();
  r.multiByte = stats.Utf8Evidence().MultiByte();
  std::vector<std::uint8_t> out(4 * src.size() + 2);
  CTextConverter job(bytes, size, TextTypes::Autodetect, out.data(), to, progress, 0);
  job.UseReferencePath(reference);
  // Texts of random bytes: whatever they mix or lack, they convert.
  job.SetRepair(true);
  job.SetUnconvertible(CTextConverter::Unconvertible::Substitute);
  job.SetDestCapacity(out.size());
  r.ok += job.Convert();
  r.detected = job.GetSrcType();
  r.detection = DetectionText(job.LastDetection());
  r.text.assign(reinterpret_cast<const char*>(out.data()), job.BytesWritten());
  return r;
}

void ExpectSameAsPerStep(const std::string& src, const std::string& what) {
  test::RecordingHost host;
  for (TextType to : {TextTypes::Windows, TextTypes::StandardSs}) {
    const Outcome ref = RunJobs(src, to, true);
    const Outcome parts = RunJobs(src, to, false);
    ASSERT_EQ(ref.ok, 2) << what;
    EXPECT_EQ(parts.ok, 2) << what;
    EXPECT_EQ(parts.statistics, ref.statistics) << what;
    EXPECT_EQ(parts.detected, ref.detected) << what;
    EXPECT_EQ(parts.utf8Valid, ref.utf8Valid) << what;
    EXPECT_EQ(parts.multiByte, ref.multiByte) << what;
    EXPECT_EQ(parts.detection, ref.detection) << what;
    EXPECT_TRUE(parts.text == ref.text) << what << ": the conversions differ";
  }
}

// Words that every rule has an opinion about, in the five spellings of their letters.
std::string Words(std::mt19937& rng, std::size_t size) {
  static const char* const kWords[] = {"Strasse",
                                       "Kapitaen",
                                       "Michael",
                                       "Quelle",
                                       "neue",
                                       "Fuesse",
                                       "gewissermassen",
                                       "Masse",
                                       "Gr\x81\xe1"
                                       "e",
                                       "F\x81ssen",
                                       "Gr\xFC\xDF"
                                       "e",
                                       "hiesz",
                                       "Faszination",
                                       "Boese",
                                       "Aerger",
                                       "Eisenbahnstrasse",
                                       "Oeffnung",
                                       "aktuell",
                                       "Gefaesse",
                                       "Strasze",
                                       "Ma\xe1",
                                       "s",
                                       "ss",
                                       "sss"};
  static const char* const kGaps[] = {" ", " ", ", ", ". ", "\r\n", "-"};
  std::string s;
  while (s.size() < size) {
    s += kWords[rng() % std::size(kWords)];
    s += kGaps[rng() % std::size(kGaps)];
  }
  s.resize(size);
  return s;
}

TEST(PartCount, SameCountsAndConversionAsThePerStepPass) {
  std::mt19937 rng(1216);
  ExpectSameAsPerStep(Words(rng, kLarge), "words");
  // Now and then any byte at all, NUL included.
  std::string mixed = Words(rng, 3 * kLarge);
  for (std::size_t i = 0; i < mixed.size(); i += 1 + rng() % 500)
    mixed[i] = static_cast<char>(rng());
  ExpectSameAsPerStep(mixed, "mixed");
}

// Parts are sought every total/32 bytes (at least 256 KiB apart): put there what makes a part
// begin after a code-page letter, or what leaves no place to begin one.
std::string WithAtEveryPartStart(std::string text, const std::string& put) {
  const std::size_t step = std::max<std::size_t>(text.size() / 32, 256u << 10);
  for (std::size_t at = step; at + put.size() < text.size(); at += step)
    text.replace(at, put.size(), put);
  return text;
}

TEST(PartCount, PartsThatBeginAfterALetterOrCannotBegin) {
  std::mt19937 rng(7);
  const std::string words = Words(rng, kLarge);
  // A part begins at the "ss" after the DOS ü, whose step decides it (F\x81ssen: ß).
  ExpectSameAsPerStep(WithAtEveryPartStart(words, "F\x81ssen F\x94sse "), "after a letter");
  // 4096 bytes of "s" where each part would begin: no part can begin there.
  ExpectSameAsPerStep(WithAtEveryPartStart(words, std::string(5000, 's')), "no place");
}

// UTF-8 whose sequences run across the places where parts begin: the parts check them
// together, so a valid text stays valid (and is detected as UTF-8) and a stray byte there is
// still found.
TEST(PartCount, Utf8AcrossPartBorders) {
  std::mt19937 rng(11);
  std::string text = Words(rng, kLarge);
  for (char& ch : text)
    if (static_cast<std::uint8_t>(ch) >= 0x80) ch = 'x';
  const std::string valid = WithAtEveryPartStart(text,
                                                 "\xE2\x82\xAC\xE2\x80\x93\xC3\xBC"
                                                 "ss");
  ExpectSameAsPerStep(valid, "valid");
  // Transliterated words in UTF-8: the pairs decide the form.
  EXPECT_EQ(RunJobs(valid, TextTypes::Windows, false).detected, TextTypes::StandardSs);
  // A continuation byte that follows a complete sequence: not UTF-8.
  ExpectSameAsPerStep(WithAtEveryPartStart(text, "\xC3\xBC\x80\x80\x80 ss"), "stray");
  // A sequence cut short at the very end of the text.
  ExpectSameAsPerStep(valid + "\xE2\x82", "cut");
}

TEST(PartCount, CancelledPassFailsWithWhatItCounted) {
  test::RecordingHost host;
  std::mt19937 rng(3);
  const std::string src = Words(rng, 4 * kLarge);
  std::uint8_t unused = 0;
  CTextConverter whole(reinterpret_cast<const std::uint8_t*>(src.data()),
                       static_cast<std::int32_t>(src.size()), TextTypes::Autodetect, &unused,
                       TextTypes::Windows, 0, 0);
  ASSERT_EQ(whole.CollectStatistics(nullptr), 1);
  CancelFlag cancel{CancelState::Cancel};
  CTextConverter job(reinterpret_cast<const std::uint8_t*>(src.data()),
                     static_cast<std::int32_t>(src.size()), TextTypes::Autodetect, &unused,
                     TextTypes::Windows, 0, 0);
  job.SetCancelFlag(&cancel);
  EXPECT_EQ(job.CollectStatistics(nullptr), 0);
  EXPECT_LT(job.CountSs(), whole.CountSs());
}

// A regular file that was cut short after it told its size: reads, at an offset or in turn,
// find only what is left.
class ShrinkingFile final : public IEndpointFile {
 public:
  ShrinkingFile(std::string text, std::uint64_t readableUpTo)
      : m_text(std::move(text)), m_upTo(readableUpTo) {}
  bool Open(const std::string&, OpenMode) override { return true; }
  bool IsOpen() const override { return true; }
  std::int64_t Length() const override { return static_cast<std::int64_t>(m_text.size()); }
  std::uint32_t Read(std::uint8_t* buffer, std::uint32_t n) override {
    const auto got = ReadAt(m_position, buffer, n);
    m_position += static_cast<std::uint64_t>(got);
    return static_cast<std::uint32_t>(got);
  }
  std::uint32_t Write(const std::uint8_t*, std::uint32_t) override { return 0; }
  std::int64_t Position() const override { return static_cast<std::int64_t>(m_position); }
  void Close() override {}
  std::int64_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::uint32_t n) const override {
    if (offset >= m_upTo) return 0;
    const auto got = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, m_upTo - offset));
    std::memcpy(buffer, m_text.data() + offset, got);
    return got;
  }

 private:
  std::string m_text;
  std::uint64_t m_upTo;
  std::uint64_t m_position = 0;
};

class NullSink final : public IEndpointFile {
 public:
  bool Open(const std::string&, OpenMode) override { return true; }
  bool IsOpen() const override { return true; }
  std::int64_t Length() const override { return 0; }
  std::uint32_t Read(std::uint8_t*, std::uint32_t) override { return 0; }
  std::uint32_t Write(const std::uint8_t*, std::uint32_t n) override { return n; }
  std::int64_t Position() const override { return 0; }
  void Close() override {}
};

// The size is only a hint: a source shorter than it said is counted to its real end, as the
// per-step pass counts the text that is there, and nothing is reported.
TEST(PartCount, SourceShorterThanItsSizeIsCountedToItsEnd) {
  test::RecordingHost host;
  std::mt19937 rng(5);
  const std::string src = Words(rng, 4 * kLarge);
  const std::size_t left = src.size() * 3 / 4;
  CTextConverter job(std::make_unique<ShrinkingFile>(src, left), TextTypes::Autodetect,
                     std::make_unique<NullSink>(), TextTypes::Windows, 0, 0);
  job.SetEndpointNames("quelle.txt", "-");
  std::string text;
  EXPECT_EQ(job.CollectStatistics(&text), 1);
  EXPECT_EQ(text, RunJobs(src.substr(0, left), TextTypes::Windows, true).statistics);
  EXPECT_TRUE(host.boxes.empty());
}

}  // namespace
}  // namespace zv
