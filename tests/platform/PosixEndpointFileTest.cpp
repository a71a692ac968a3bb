/*
 * Tests PosixEndpointFile on real files, devices and pipes, then whole conversions that run over
 * such objects. The first group checks who may open a file at the same time, that a target is
 * replaced by Commit and not before, and that positions count from where a wrapped descriptor
 * stood. The StreamJob tests hand descriptors to CTextConverter and show what depends on the kind
 * of source: a regular file can be read again after autodetection, a pipe cannot.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/TextConverter.h"
#include "platform/PosixEndpointFile.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TempDir.h"

namespace zv {
namespace {

using test::ReadFile;
using test::WriteFile;

// Any number of readers share a file; a writer excludes readers and writers, both ways.
TEST(PosixEndpointFile, ReadersShareWritersExclude) {
  test::TempDir dir;
  const std::string path = dir.File("f.txt");
  WriteFile(path, "content");
  {
    // Both readers close at the end of this block. The writer opened after it would be refused if
    // either were still open.
    PosixEndpointFile first, second;
    ASSERT_TRUE(first.Open(path, OpenMode::Read));
    EXPECT_TRUE(second.Open(path, OpenMode::Read));
    // Probe counts as a writer too: it is refused while readers hold the file, although it writes
    // nothing here.
    for (OpenMode mode : {OpenMode::Probe, OpenMode::Create}) {
      PosixEndpointFile writer;
      EXPECT_FALSE(writer.Open(path, mode)) << static_cast<int>(mode);
      EXPECT_EQ(writer.LastError(), EWOULDBLOCK);
    }
  }
  PosixEndpointFile writer;
  ASSERT_TRUE(writer.Open(path, OpenMode::Create));
  for (OpenMode mode : {OpenMode::Read, OpenMode::Probe, OpenMode::Create}) {
    PosixEndpointFile other;
    EXPECT_FALSE(other.Open(path, mode)) << static_cast<int>(mode);
  }
  // Nothing was cut: the writer writes aside until it commits.
  EXPECT_EQ(ReadFile(path), "content");
}

// A target is written aside and becomes the file only by Commit; closed without it, the old
// content stays and a new target never appears. No temporary is left behind either way.
TEST(PosixEndpointFile, TargetIsReplacedOnlyByCommit) {
  test::TempDir dir;
  const std::string old = dir.File("old.txt"), fresh = dir.File("new.txt");
  WriteFile(old, "old content");
  // Mode 0640 differs from the 0644 that a new file gets under the common umask 022, so a mode
  // that was not carried over would show.
  std::filesystem::permissions(old, std::filesystem::perms(0640));
  // An ASSERT in here leaves the lambda but not the test; the checks after the calls still run.
  auto write = [](const std::string& path, const std::string& text, bool commit) {
    PosixEndpointFile f;
    ASSERT_TRUE(f.Open(path, OpenMode::Create));
    EXPECT_EQ(f.Write(reinterpret_cast<const std::uint8_t*>(text.data()),
                      static_cast<std::uint32_t>(text.size())),
              text.size());
    if (commit) {
      EXPECT_TRUE(f.Commit());
    } else {
      f.Close();
    }
  };
  // The abandoned writes come first, while old.txt has its first content and new.txt does not
  // exist yet.
  write(old, "abandoned", false);
  write(fresh, "abandoned", false);
  EXPECT_EQ(ReadFile(old), "old content");
  EXPECT_FALSE(std::filesystem::exists(fresh));

  write(old, "new", true);
  write(fresh, "new", true);
  EXPECT_EQ(ReadFile(old), "new");
  EXPECT_EQ(ReadFile(fresh), "new");
  // The replaced file keeps its mode; the new one gets what a new file gets.
  struct stat st {};
  ASSERT_EQ(::stat(old.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The umask can be read only by setting it, so the next line puts the old value back at once.
  // With 022 the expected mode is 0666 without 022, that is 0644.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
  std::size_t files = 0;
  // Counts what is left in the folder: old.txt and new.txt, with no temporary file beside them.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, 2u);
}

// The file mode writes a target as zarvendi-convert does: through a symbolic link the file it
// names is replaced and the link stays, with the file's extended attributes.
TEST(PosixEndpointFile, TargetThroughALinkIsTheFileItNames) {
  test::TempDir dir;
  const std::string real = dir.File("real.txt"), link = dir.File("link.txt");
  WriteFile(real, "old content");
  // The link holds a relative name, which counts from the link's own folder and not from the
  // working directory of the test.
  std::filesystem::create_symlink("real.txt", link);
  // Some file systems refuse user attributes. The check at the end is then skipped, while the rest
  // of the test still runs.
  const bool attributes = ::setxattr(real.c_str(), "user.kept", "yes", 3, 0) == 0;
  PosixEndpointFile f;
  ASSERT_TRUE(f.Open(link, OpenMode::Create));
  ASSERT_EQ(f.Write(reinterpret_cast<const std::uint8_t*>("new"), 3), 3u);
  ASSERT_TRUE(f.Commit());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFile(real), "new");
  if (attributes) {
    // getxattr stores the three bytes without a terminating zero; the cleared buffer supplies it
    // for the string comparison.
    char value[8] = {};
    EXPECT_EQ(::getxattr(real.c_str(), "user.kept", value, sizeof value), 3);
    EXPECT_STREQ(value, "yes");
  }
}

// Why a target could not be opened is kept for the message.
TEST(PosixEndpointFile, ReasonsATargetCannotBeOpened) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.Path() / "folder");
  struct Case {
    std::string path;
    int err;
  } cases[] = {
      {dir.File("folder"), EISDIR},
      {dir.File(std::string(300, 'x')), ENAMETOOLONG},
      {dir.File("missing/f.txt"), ENOENT},
  };
  for (const Case& c : cases) {
    PosixEndpointFile f;
    EXPECT_FALSE(f.Open(c.path, OpenMode::Create)) << c.path;
    EXPECT_EQ(f.LastError(), c.err) << c.path;
  }
}

// A device is written as it is, not replaced.
TEST(PosixEndpointFile, DeviceIsWrittenDirectly) {
  PosixEndpointFile f;
  ASSERT_TRUE(f.Open("/dev/null", OpenMode::Create));
  EXPECT_EQ(f.Write(reinterpret_cast<const std::uint8_t*>("abc"), 3), 3u);
  // Commit succeeds although there is no file set aside to put in place. The next check would fail
  // if a regular file had taken the place of the device.
  EXPECT_TRUE(f.Commit());
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST(PosixEndpointFile, ProbeNeverCreates) {
  test::TempDir dir;
  PosixEndpointFile f;
  EXPECT_FALSE(f.Open(dir.File("new.txt"), OpenMode::Probe));
  EXPECT_FALSE(std::filesystem::exists(dir.File("new.txt")));
}

TEST(PosixEndpointFile, ReadLengthPositionAndRewind) {
  test::TempDir dir;
  const std::string path = dir.File("f.txt");
  WriteFile(path, "0123456789");
  PosixEndpointFile f;
  ASSERT_TRUE(f.Open(path, OpenMode::Read));
  EXPECT_EQ(f.Length(), 10);
  std::uint8_t buf[16] = {};
  EXPECT_EQ(f.Read(buf, 4), 4u);
  EXPECT_EQ(f.Position(), 4);
  // Asks for 16 with 6 of the 10 bytes left: a short count at the end is a normal result.
  EXPECT_EQ(f.Read(buf, 16), 6u);
  EXPECT_TRUE(f.Rewind());
  EXPECT_EQ(f.Read(buf, 3), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "012");
}

// The descriptor stands at offset 6 when it is wrapped, and that becomes position 0 of the
// content. Of the ten bytes four count, and Rewind goes back to BODY, not to the header.
TEST(PosixEndpointFile, WrappedDescriptorCountsFromItsOffset) {
  test::TempDir dir;
  const std::string path = dir.File("f.txt");
  WriteFile(path, "headerBODY");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 6, SEEK_SET), 6);
  {
    // False means the object does not own the descriptor, so the test must close it itself.
    PosixEndpointFile f(fd, false);
    EXPECT_EQ(f.Length(), 4);
    std::uint8_t buf[8] = {};
    EXPECT_EQ(f.Read(buf, 8), 4u);
    EXPECT_TRUE(f.Rewind());
    EXPECT_EQ(f.Read(buf, 8), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "BODY");
  }
  // fcntl would return -1 for a closed descriptor; the flag set at opening shows that this one is
  // still open.
  EXPECT_EQ(::fcntl(fd, F_GETFD), FD_CLOEXEC)
      << "a wrapped descriptor that is not owned stays open";
  ::close(fd);
}

TEST(PosixEndpointFile, ReadAtCountsFromTheContentAndLeavesThePosition) {
  test::TempDir dir;
  const std::string path = dir.File("f.txt");
  WriteFile(path, "headerBODY and more");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 6, SEEK_SET), 6);
  // True hands the descriptor over, so the test does not close it.
  PosixEndpointFile f(fd, true);
  std::uint8_t buf[32] = {};
  EXPECT_EQ(f.ReadAt(4, buf, 4), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), " and");
  // The content is the 13 bytes after the header, so from 9 just four are left. At 13, the very
  // end, the result is 0 and not an error.
  EXPECT_EQ(f.ReadAt(9, buf, 32), 4) << "short only at the end";
  EXPECT_EQ(f.ReadAt(13, buf, 8), 0);
  EXPECT_EQ(f.Read(buf, 4), 4u) << "the position is where it was";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "BODY");
}

TEST(PosixEndpointFile, PipeHasNoLengthAndCannotRewind) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  PosixEndpointFile r(fds[0], true);
  EXPECT_EQ(r.Length(), -1);
  EXPECT_FALSE(r.Rewind());
  std::uint8_t buf[4];
  // -1 says that reading at an offset is impossible here, unlike 0, which means the end.
  EXPECT_EQ(r.ReadAt(0, buf, 4), -1);
  ::close(fds[1]);
}

// Stream mode over descriptors: what zarvendi-convert uses for files and pipes.
int RunStream(int inFd, int outFd, TextType from, TextType to) {
  // Neither descriptor is owned by the job, so the caller closes both after the run.
  CTextConverter job(std::make_unique<PosixEndpointFile>(inFd, false), from,
                     std::make_unique<PosixEndpointFile>(outFd, false), to, 0, 0);
  return job.Convert();
}

// The first pass finds Windows text, then the source is rewound and converted. 0xFC becomes ue and
// 0xDF becomes sz.
TEST(StreamJob, RegularFileWithAutodetectionIsReadTwice) {
  test::TempDir dir;
  test::RecordingHost host;
  const std::string in = dir.File("in.txt"), out = dir.File("out.txt");
  WriteFile(in,
            "Gr\xFC\xDF"
            "e");
  const int inFd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
  const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int ok = RunStream(inFd, outFd, TextTypes::Autodetect, TextTypes::StandardSz);
  ::close(inFd);
  ::close(outFd);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(ReadFile(out), "Gruesze");
  EXPECT_TRUE(host.boxes.empty());
}

// A large regular file is counted in parts read at their offsets, from two threads.
TEST(StreamJob, LargeFileWithAutodetectionMatchesThePerStepPass) {
  test::TempDir dir;
  test::RecordingHost host;
  std::string src;
  // Twice the minimum size for counting in parts, so the source is large enough for that path.
  while (src.size() < CTextConverter::kPartsMinimum * 2)
    src += "Die Strasse ist nass, der Kapitaen gruesst. Gefaesse, Masse, Michael. ";
  const std::string in = dir.File("in.txt"), out = dir.File("out.txt");
  WriteFile(in, src);
  const int inFd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
  const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int ok = RunStream(inFd, outFd, TextTypes::Autodetect, TextTypes::Windows);
  ::close(inFd);
  ::close(outFd);
  ASSERT_EQ(ok, 1);
  // The expected result comes from a second job, which converts the same text in memory step by
  // step.
  std::vector<std::uint8_t> expect(2 * src.size() + 2);
  CTextConverter reference(reinterpret_cast<const std::uint8_t*>(src.data()),
                           static_cast<std::int32_t>(src.size()), TextTypes::Autodetect,
                           expect.data(), TextTypes::Windows, 0, 0);
  // Must be set before Convert, or the reference would not take the per-step path it is meant to
  // show.
  reference.UseReferencePath(true);
  ASSERT_EQ(reference.Convert(), 1);
  EXPECT_EQ(reference.GetSrcType(), TextTypes::StandardSs);
  // The buffer is larger than the result, so just the bytes written are compared.
  EXPECT_TRUE(ReadFile(out) ==
              std::string(reinterpret_cast<const char*>(expect.data()), reference.BytesWritten()));
  EXPECT_TRUE(host.boxes.empty());
}

TEST(StreamJob, PipeOfUnknownLengthIsReadToItsEnd) {
  test::TempDir dir;
  test::RecordingHost host;
  std::string src;
  for (int i = 0; i < 120000; ++i) src += (i % 10 == 0) ? '\x84' : 'x';
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The text is longer than the 64 KiB a Linux pipe holds by default. Written from this thread, it
  // would block before the job began to read, hence a thread of its own.
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < src.size()) {
      // A write to a pipe may take less than offered, so the loop goes on from what was taken.
      // Closing the end afterwards is what lets the reader see the end of the data.
      const ssize_t w = ::write(fds[1], src.data() + done, src.size() - done);
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
    ::close(fds[1]);
  });
  const std::string out = dir.File("out.txt");
  const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int ok = RunStream(fds[0], outFd, TextTypes::DOS, TextTypes::Windows);
  writer.join();
  ::close(fds[0]);
  ::close(outFd);
  EXPECT_EQ(ok, 1);
  std::string expect = src;
  for (char& c : expect)
    if (c == '\x84') c = '\xE4';
  EXPECT_TRUE(ReadFile(out) == expect);
  EXPECT_TRUE(host.boxes.empty()) << "the end of a pipe is no read error";
}

// Detection uses up the pipe and it cannot be rewound, so the job fails with one message instead
// of writing an empty target.
TEST(StreamJob, PipeCannotBeReadTwiceForAutodetection) {
  test::RecordingHost host;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // One byte fits into the pipe, so no writing thread is needed. The end is closed before the job
  // reads, or its read would wait for more.
  ASSERT_EQ(::write(fds[1], "\xE4", 1), 1);
  ::close(fds[1]);
  int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  CTextConverter job(std::make_unique<PosixEndpointFile>(fds[0], true), TextTypes::Autodetect,
                     std::make_unique<PosixEndpointFile>(devnull, true), TextTypes::DOS, 0, 0);
  // Descriptors have no path to show, so these names stand in the message.
  job.SetEndpointNames("(pipe)", "(null)");
  EXPECT_EQ(job.Convert(), 0);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].text.find("(pipe)"), std::string::npos);
}

}  // namespace
}  // namespace zv
