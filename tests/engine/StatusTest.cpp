// Every failed run ends with a status that says why and where: the byte offset, line, column
// and character of the failure, the same whether the source is read again to find the place
// (a memory block) or followed as it goes (pieces pushed one byte at a time).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ConversionJob.h"

namespace zv {
namespace {

using Kind = ConversionStatus::Kind;
// Short enough to keep the table rows readable. In the source encoding column it leaves the
// encoding open.
constexpr TextType A = TextTypes::Autodetect;

struct Case {
  const char* name;
  std::string src;
  TextType from, srcEncoding, to;
  Kind kind;
  // Columns count characters, not bytes: in the "Strasse" row with C3 A9 before the failure, that
  // two-byte letter takes one column, so byte offset 11 is column 11, not 12.
  std::uint64_t offset, line, column;
  // For Unmappable this is the Unicode code point, even from a DOS source (byte C4 gives 0x2500).
  // For Invalid it is the first byte of the bad sequence.
  char32_t cp;
};

const Case kCases[] = {
    {"UTF-8 character Windows lacks", "ab\ncd\xE2\x94\x80x", TextTypes::UTF8, A, TextTypes::Windows,
     Kind::Unmappable, 5, 2, 3, 0x2500},
    {"bytes that are not UTF-8", "x\xC3(", TextTypes::UTF8, A, TextTypes::Windows, Kind::Invalid, 1,
     1, 2, 0xC3},
    {"DOS character Windows lacks", "ab\n\xC4", TextTypes::DOS, A, TextTypes::Windows,
     Kind::Unmappable, 3, 2, 1, 0x2500},
    {"transliteration in UTF-8 into Windows", "Strasse \xC3\xA9 \xE2\x94\x80",
     TextTypes::StandardSs, TextTypes::UTF8, TextTypes::Windows, Kind::Unmappable, 11, 1, 11,
     0x2500},
    {"cut sequence at the end", "Strasse\n\xE2\x94", TextTypes::StandardSs, TextTypes::UTF8,
     TextTypes::Windows, Kind::Invalid, 8, 2, 1, 0xE2},
};

ConversionStatus Whole(const Case& c) {
  // Ample room, so that the run stops at the character and not for want of space.
  std::vector<std::uint8_t> out(8 * c.src.size() + 8);
  ConversionJob job(reinterpret_cast<const std::uint8_t*>(c.src.data()),
                    static_cast<std::int32_t>(c.src.size()), c.from, out.data(), c.to);
  job.SetDestCapacity(out.size());
  job.SetSourceEncoding(c.srcEncoding);
  EXPECT_EQ(job.Convert(), 0) << c.name;
  return job.Status();
}

ConversionStatus Pushed(const Case& c) {
  ConversionJob job(c.from, c.to);
  job.SetSourceEncoding(c.srcEncoding);
  // Sized for one-byte pushes and reused by each call; the output itself is not compared.
  std::vector<std::uint8_t> out(job.PushOutputBound(1));
  std::size_t written = 0;
  std::int32_t ok = 1;
  for (std::size_t i = 0; i < c.src.size() && ok == 1; ++i)
    ok = job.Feed(reinterpret_cast<const std::uint8_t*>(c.src.data()) + i, 1, out.data(),
                  out.size(), &written);
  // The cut sequence needs this call: E2 94 could still be completed until the end of the text is
  // announced.
  if (ok == 1) ok = job.Finish(out.data(), out.size(), &written);
  EXPECT_EQ(ok, 0) << c.name;
  return job.Status();
}

TEST(ConversionStatus, FailuresTellWhereTheyStoppedInEveryMode) {
  for (const Case& c : kCases) {
    for (const auto& [mode, status] :
         {std::pair{"whole", Whole(c)}, std::pair{"pushed", Pushed(c)}}) {
      SCOPED_TRACE(std::string(c.name) + ", " + mode);
      EXPECT_EQ(status.kind, c.kind);
      EXPECT_EQ(status.offset, c.offset);
      EXPECT_EQ(status.line, c.line);
      EXPECT_EQ(status.column, c.column);
      EXPECT_EQ(status.cp, c.cp);
      EXPECT_TRUE(status.OnCharacter());
    }
  }
}

// The failures that are not about a character say what stopped the run.
TEST(ConversionStatus, OtherFailuresSayWhatStoppedTheRun) {
  const std::string text = "abc";
  {
    // Three ASCII letters need three bytes, so two cannot hold them.
    std::uint8_t small[2];
    ConversionJob job(reinterpret_cast<const std::uint8_t*>(text.data()), 3, TextTypes::DOS, small,
                      TextTypes::Windows);
    job.SetDestCapacity(sizeof small);
    EXPECT_EQ(job.Convert(), 0);
    EXPECT_EQ(job.Status().kind, Kind::NoRoom);
  }
  {
    ConversionJob job(nullptr, 3, TextTypes::DOS, nullptr, TextTypes::Windows);
    EXPECT_EQ(job.Convert(), 0);
    EXPECT_EQ(job.Status().kind, Kind::NotReady);
  }
  {
    std::vector<std::uint8_t> out(8);
    ConversionJob job(reinterpret_cast<const std::uint8_t*>(text.data()), 3, TextTypes::DOS,
                      out.data(), TextTypes::Windows);
    // Set before the run starts; the buffer is large enough, so only the flag can stop it.
    CancelFlag cancel{CancelState::Cancel};
    job.SetCancelFlag(&cancel);
    EXPECT_EQ(job.Convert(), 0);
    EXPECT_EQ(job.Status().kind, Kind::Cancelled);
  }
  {
    std::vector<std::uint8_t> out(8);
    ConversionJob job(reinterpret_cast<const std::uint8_t*>(text.data()), 3, TextTypes::DOS,
                      out.data(), TextTypes::Windows);
    // The same job without the flag succeeds.
    EXPECT_EQ(job.Convert(), 1);
    EXPECT_TRUE(job.Status().Ok());
  }
}

}  // namespace
}  // namespace zv
