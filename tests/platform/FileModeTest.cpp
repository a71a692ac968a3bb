/*
 * Runs CTextConverter from path to path on real files in a temporary folder and compares the
 * target's bytes, the message boxes and the window messages with what is expected. The fixture
 * installs PosixEndpointFile as the factory through which a job gets its files, while
 * RecordingHost answers questions and records what the job tells the user. Most cases are about
 * what must not happen: a target changed without consent, a source overwritten by itself, a
 * leftover temporary file. The last test swaps in a file that logs its calls, to pin the sizes of
 * reads and writes.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/TextConverter.h"
#include "platform/PosixEndpointFile.h"
#include "res/StringTable.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TempDir.h"

namespace zv {
namespace {

using test::BoxEvent;
using test::ReadFile;
using test::RecordingHost;
using test::WriteFile;

// Two different handles, so that the host can tell progress messages from notifications.
constexpr WindowHandle kProgress = 11;
constexpr WindowHandle kNotify = 22;

std::string Str(int id) { return std::string(res::String(id)); }

// The message for a target that cannot be opened, with the system's reason on a line of its
// own unless the reason is that another job holds it.
std::string TargetFailedText(const std::string& src, const std::string& dest,
                             const char* reason = nullptr) {
  return Str(res::IDS_OPEN_TARGET_FAILED) + "Eingabedatei:\n\t" + src + "\n\nAusgabedatei:\n\t" +
         dest + (reason ? std::string("\n") + reason : std::string());
}

// The factory is shared by the whole process, so SetUp keeps the one it replaces and TearDown puts
// it back. That also undoes a factory which a test installs itself, since m_previous still holds
// the one from before SetUp.
class FileMode : public ::testing::Test {
 protected:
  void SetUp() override { m_previous = InstallEndpointFileFactory(&PosixEndpointFile::Make); }
  void TearDown() override { InstallEndpointFileFactory(m_previous); }

  // Makes a new job for each call, so nothing of an earlier run carries over except what host has
  // recorded. Returns 1 for success and 0 for failure.
  int Convert(const std::string& src, const std::string& dest, TextType from = TextTypes::DOS,
              TextType to = TextTypes::Windows) {
    CTextConverter job(src.c_str(), from, dest.c_str(), to, kProgress, kNotify);
    return job.Convert();
  }

  test::TempDir dir;
  RecordingHost host;
  EndpointFileFactory m_previous = nullptr;
};

// The DOS bytes 0x81 and 0xE1 become the Windows bytes 0xFC and 0xDF; the line end passes
// unchanged.
TEST_F(FileMode, ConvertsAFile) {
  const std::string src = dir.File("in.txt"), dest = dir.File("out.txt");
  WriteFile(src,
            "Gr\x81\xE1"
            "e\r\n");
  EXPECT_EQ(Convert(src, dest), 1);
  EXPECT_EQ(ReadFile(dest),
            "Gr\xFC\xDF"
            "e\r\n");
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(host.MessagesTo(kNotify).back(), Msg::PassDone);
}

// With nothing to convert, the progress window still gets its start and its end, 0 and 100.
TEST_F(FileMode, EmptySourceCreatesAnEmptyTarget) {
  const std::string src = dir.File("in.txt"), dest = dir.File("out.txt");
  WriteFile(src, "");
  EXPECT_EQ(Convert(src, dest), 1);
  EXPECT_TRUE(std::filesystem::exists(dest));
  EXPECT_EQ(std::filesystem::file_size(dest), 0u);
  EXPECT_EQ(host.PercentagesTo(kProgress), (std::vector<std::uint32_t>{0, 100}));
}

TEST_F(FileMode, MissingSource) {
  const std::string src = dir.File("missing.txt"), dest = dir.File("out.txt");
  EXPECT_EQ(Convert(src, dest), 0);
  EXPECT_EQ(host.boxes,
            (std::vector<BoxEvent>{{BoxEvent::Error, Str(res::IDS_OPEN_SOURCE_FAILED) + src +
                                                         "\nNo such file or directory"}}));
  EXPECT_FALSE(std::filesystem::exists(dest));
  // No start messages after a failed opening, only the failure.
  EXPECT_EQ(host.MessagesTo(kNotify), (std::vector<std::uint32_t>{Msg::PassFailed}));
  EXPECT_TRUE(host.MessagesTo(kProgress).empty());
}

// POSIX lets a folder be opened for reading and fails only at the read. The test requires that the
// user is nevertheless told of a failed opening.
TEST_F(FileMode, FolderAsSourceIsAnOpeningFailure) {
  const std::string dest = dir.File("out.txt");
  EXPECT_EQ(Convert(dir.Path().string(), dest), 0);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text,
            Str(res::IDS_OPEN_SOURCE_FAILED) + dir.Path().string() + "\nIs a directory");
}

TEST_F(FileMode, ExistingTargetIsOverwrittenOnlyWithConsent) {
  const std::string src = dir.File("in.txt"), dest = dir.File("out.txt");
  WriteFile(src, "\x84");
  // Much longer than the one byte written over it, so a target that was not cut to its new length
  // would show.
  const std::string old = "an older and much longer content";
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    WriteFile(dest, old);
    // The host lives as long as the test, so the records of the No round must go before the Yes
    // round is compared.
    host.boxes.clear();
    host.windows.clear();
    host.answers = {yes};
    EXPECT_EQ(Convert(src, dest), yes ? 1 : 0);
    EXPECT_EQ(host.boxes,
              (std::vector<BoxEvent>{{BoxEvent::Question, Str(res::IDS_TARGET_EXISTS) + dest}}));
    // After No the old text is intact; after Yes the target is the single byte 0xE4, converted
    // from 0x84.
    EXPECT_EQ(ReadFile(dest), yes ? std::string("\xE4") : old);
    if (!yes) {
      EXPECT_EQ(host.MessagesTo(kNotify), (std::vector<std::uint32_t>{Msg::PassFailed}));
    }
  }
}

// Four names for one file. Comparing path strings would catch just the first, so the refusal has
// to rest on the identity of the file. It comes as an error without a reason line, and no question
// is asked beforehand.
TEST_F(FileMode, TargetThatIsTheSourceIsRefusedAndTheSourceKept) {
  const std::string src = dir.File("in.txt");
  const std::string content =
      "Gr\x81\xE1"
      "e";
  struct Case {
    const char* what;
    std::string dest;
  } cases[] = {
      {"same path", src},
      {"symlink", dir.File("link.txt")},
      {"hard link", dir.File("hard.txt")},
      {"path through ..", (dir.Path() / "sub" / ".." / "in.txt").string()},
  };
  WriteFile(src, content);
  // The source must exist before the hard link can be made, and the folder sub before a path
  // through it can be resolved.
  std::filesystem::create_symlink(src, dir.File("link.txt"));
  std::filesystem::create_hard_link(src, dir.File("hard.txt"));
  std::filesystem::create_directory(dir.Path() / "sub");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.boxes.clear();
    EXPECT_EQ(Convert(src, c.dest), 0);
    EXPECT_EQ(host.boxes,
              (std::vector<BoxEvent>{{BoxEvent::Error, TargetFailedText(src, c.dest)}}));
    EXPECT_EQ(ReadFile(src), content);
  }
}

TEST_F(FileMode, TargetThatCannotBeOpenedForWriting) {
  const std::string src = dir.File("in.txt"), dest = dir.File("out.txt");
  WriteFile(src, "abc");
  std::filesystem::create_directory(dest);
  EXPECT_EQ(Convert(src, dest), 0);
  EXPECT_EQ(
      host.boxes,
      (std::vector<BoxEvent>{{BoxEvent::Error, TargetFailedText(src, dest, "Is a directory")}}));
  // 300 characters exceed the 255 bytes that common Linux file systems allow for a name.
  const std::string tooLong = dir.File(std::string(300, 'x'));
  host.boxes.clear();
  EXPECT_EQ(Convert(src, tooLong), 0);
  EXPECT_EQ(host.boxes,
            (std::vector<BoxEvent>{
                {BoxEvent::Error, TargetFailedText(src, tooLong, "File name too long")}}));
}

TEST_F(FileMode, TargetHeldOpenElsewhereIsNeitherQuestionedNorTouched) {
  const std::string src = dir.File("in.txt"), dest = dir.File("out.txt");
  WriteFile(src, "abc");
  WriteFile(dest, "busy");
  // Stays open to the end of the test, so the target is held during the whole conversion. Even a
  // reader is enough to keep the job from writing.
  PosixEndpointFile other;
  ASSERT_TRUE(other.Open(dest, OpenMode::Read));
  EXPECT_EQ(Convert(src, dest), 0);
  // The error is the one box: no question comes first, and no system reason follows the two paths.
  EXPECT_EQ(host.boxes, (std::vector<BoxEvent>{{BoxEvent::Error, TargetFailedText(src, dest)}}));
  EXPECT_EQ(ReadFile(dest), "busy");
}

TEST_F(FileMode, EmptyPathMakesAJobThatIsNotReady) {
  const std::string src = dir.File("in.txt");
  WriteFile(src, "abc");
  // Leaves out the target first, then the source. In the second round the existing file stands as
  // the target, so the check after the loop also shows that it was not overwritten.
  for (auto [s, d] : {std::pair{src, std::string()}, std::pair{std::string(), src}}) {
    CTextConverter job(s.c_str(), TextTypes::DOS, d.c_str(), TextTypes::Windows, 0, kNotify);
    EXPECT_EQ(job.IsReady(), 0);
    EXPECT_EQ(job.Convert(), 0);
  }
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(ReadFile(src), "abc");
}

// DetectSourceType reads the source and gives its type without a conversion, which is why
// Autodetect can stand as the target type here. 0xE4 and 0xF6 are umlauts in the Windows code
// page.
TEST_F(FileMode, StatisticsPassNeverTouchesTheTarget) {
  const std::string src = dir.File("in.txt"), dest = dir.File("out.txt");
  WriteFile(src, "\xE4\xF6");
  CTextConverter job(src.c_str(), TextTypes::Autodetect, dest.c_str(), TextTypes::Autodetect, 0, 0);
  TextType t = 0;
  EXPECT_EQ(job.DetectSourceType(&t), 1);
  EXPECT_EQ(t, TextTypes::Windows);
  EXPECT_FALSE(std::filesystem::exists(dest));
  EXPECT_TRUE(host.boxes.empty());
}

// Detection has read the source to its end before the conversion starts, so the job needs the
// content a second time. 0x81 becomes ue and 0xE1 becomes ss, which gives Gruesse.
TEST_F(FileMode, AutodetectionReopensTheSourceForTheConversionPass) {
  const std::string src = dir.File("in.txt"), dest = dir.File("out.txt");
  WriteFile(src,
            "Gr\x81\xE1"
            "e");
  EXPECT_EQ(Convert(src, dest, TextTypes::Autodetect, TextTypes::StandardSs), 1);
  EXPECT_EQ(ReadFile(dest), "Gruesse");
  EXPECT_EQ(host.MessagesTo(kNotify).back(), Msg::PassDone);
}

// An endpoint file that logs the size of every read and write of the job it serves.
struct IoLog {
  // Static because the factory is a plain function without state and the job owns the files it
  // makes; the test could not reach a log kept in the object. The lists outlive a job, so a test
  // clears them first.
  static inline std::vector<std::uint32_t> reads;
  static inline std::vector<std::uint32_t> writes;
};

// Passes its calls on to a real PosixEndpointFile. It logs the size asked for, not the size
// delivered, so a read that finds the end of the file appears with its full request.
class RecordingFile final : public IEndpointFile {
 public:
  bool Open(const std::string& path, OpenMode mode) override { return m_file.Open(path, mode); }
  bool IsOpen() const override { return m_file.IsOpen(); }
  std::int64_t Length() const override { return m_file.Length(); }
  std::uint32_t Read(std::uint8_t* buffer, std::uint32_t n) override {
    IoLog::reads.push_back(n);
    return m_file.Read(buffer, n);
  }
  std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t n) override {
    IoLog::writes.push_back(n);
    return m_file.Write(buffer, n);
  }
  std::int64_t Position() const override { return m_file.Position(); }
  bool Commit() override { return m_file.Commit(); }
  void Close() override { m_file.Close(); }
  int LastError() const override { return m_file.LastError(); }
  static std::unique_ptr<IEndpointFile> Make() { return std::make_unique<RecordingFile>(); }

 private:
  PosixEndpointFile m_file;
};

// A failed or cancelled conversion leaves an existing target as it was and makes no new one;
// no temporary file stays behind.
TEST_F(FileMode, FailedOrCancelledRunLeavesTheTargetAsItWas) {
  const std::string src = dir.File("in.txt"), old = dir.File("old.txt"),
                    fresh = dir.File("new.txt");
  // The character that fails comes after 200,000 letters, far more than the 50000 bytes held
  // before a flush in the chunk size test below, so the failure strikes late in the run.
  WriteFile(src, std::string(200000, 'a') + "\xE2\x86\x92");  // a character Windows lacks
  WriteFile(old, "old content");
  // The Yes is for the question about old.txt. Without it the job would stop there and the failure
  // would not be reached.
  host.answers = {true};
  CTextConverter job(src.c_str(), TextTypes::UTF8, old.c_str(), TextTypes::Windows, kProgress, 0);
  EXPECT_EQ(job.Convert(), 0);
  EXPECT_EQ(ReadFile(old), "old content");
  CTextConverter job2(src.c_str(), TextTypes::UTF8, fresh.c_str(), TextTypes::Windows, kProgress,
                      0);
  EXPECT_EQ(job2.Convert(), 0);
  EXPECT_FALSE(std::filesystem::exists(fresh));

  // Cancel is set before the job starts. The job gets a pointer to the flag, so the flag is
  // declared first and outlives it.
  CancelFlag cancel{CancelState::Cancel};
  host.answers = {true};
  CTextConverter job3(src.c_str(), TextTypes::UTF8, old.c_str(), TextTypes::StandardSs, kProgress,
                      0);
  job3.SetCancelFlag(&cancel);
  EXPECT_EQ(job3.Convert(), 0);
  EXPECT_EQ(ReadFile(old), "old content");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++files;
  // in.txt and old.txt; a third entry would be a temporary file or the new target.
  EXPECT_EQ(files, 2u);
}

// A file that tells size 0 although it has content is converted whole.
TEST_F(FileMode, SourceThatTellsSizeZeroIsReadToItsEnd) {
  const std::string proc = "/proc/version";
  // The default conversion from DOS to Windows leaves ASCII as it is, so the raw text serves as
  // the expected output.
  std::string expected = ReadFile(proc);
  if (expected.empty() || std::filesystem::file_size(proc) != 0)
    GTEST_SKIP() << "no /proc/version of size 0";
  const std::string dest = dir.File("version.txt");
  EXPECT_EQ(Convert(proc, dest), 1);
  EXPECT_EQ(ReadFile(dest), expected);
}

// A write that fails is told once, with the system's reason, however many flushes follow.
TEST_F(FileMode, FailedWriteIsToldOnce) {
  const std::string src = dir.File("in.txt");
  // Long enough for several flushes, and /dev/full refuses each write with the same error.
  WriteFile(src, std::string(300000, 'x'));
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  host.answers = {true};
  EXPECT_EQ(Convert(src, "/dev/full"), 0);
  std::vector<BoxEvent> errors;
  // Questions are left out: the device exists, so the job may ask before writing to it.
  for (const auto& b : host.boxes)
    if (b.kind == BoxEvent::Error) errors.push_back(b);
  EXPECT_EQ(errors,
            (std::vector<BoxEvent>{{BoxEvent::Error, Str(res::IDS_WRITE_FAILED) +
                                                         "/dev/full\nNo space left on device"}}));
}

TEST_F(FileMode, ChunkSizesOfASourceLongerThanTwoRefills) {
  InstallEndpointFileFactory(&RecordingFile::Make);
  IoLog::reads.clear();
  IoLog::writes.clear();
  std::string src;
  // Eight bytes in turn, five of them DOS umlauts or sharp s, so converted bytes also fall near
  // the borders between chunks.
  for (int i = 0; i < 150123; ++i) src += "ab\x84\x94\x81 \x9A\xE1"[i % 8];
  std::string expect = src;
  for (char& c : expect) {
    const int i = LookupCodePage(TextTypes::DOS, static_cast<std::uint8_t>(c));
    // Row 1 of the table holds the Windows bytes. Each replacement is one byte for one, so the
    // target is as long as the source, 150123 bytes.
    if (i >= 0) c = static_cast<char>(UmlautByteTable[1][i]);
  }
  const std::string in = dir.File("in.txt"), out = dir.File("out.txt");
  WriteFile(in, src);
  EXPECT_EQ(Convert(in, out), 1);
  // First 50000, then 50000 less the 99 bytes still queued at each refill, then the rest, and
  // one more read that finds the end (the size a file tells is only a hint).
  EXPECT_EQ(IoLog::reads, (std::vector<std::uint32_t>{50000, 49901, 49901, 321, 49901}));
  // Flushes of 49900 whenever 50000 are held, then what remains.
  EXPECT_EQ(IoLog::writes, (std::vector<std::uint32_t>{49900, 49900, 49900, 423}));
  EXPECT_TRUE(ReadFile(out) == expect);
}

}  // namespace
}  // namespace zv
