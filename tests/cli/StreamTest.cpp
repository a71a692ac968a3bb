// zarvendi-convert over inputs of unknown length and over very long ones.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/ToolRunner.h"

namespace zv {
namespace {

using test::DosText;
using test::OneLineReason;
using test::ReadFile;
using test::RunTool;
using test::Stdin;
using test::WriteFile;
using StreamTool = test::ToolTest;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A pipe is converted as it comes: the whole text arrives, in fixed memory far below its
// length (holding it, as a memory job would, takes three times its length). The text is fed
// from a file: the peak memory of a child counts what it shared with this process before
// its exec.
TEST_F(StreamTool, PipeIsConvertedInBoundedMemory) {
  const std::string in = dir.File("in.dos"), expected = dir.File("expected.win");
  {
    std::string dos, windows;
    DosText(64u << 20, &dos, &windows);
    WriteFile(in, dos);
    WriteFile(expected, windows);
  }
  test::RunOptions fromFile;
  fromFile.inputFile = in;
  const auto r = RunTool({"-f", "dos", "-t", "windows"}, "", fromFile);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == ReadFile(expected)) << "output differs (" << r.out.size() << " bytes)";
  if (kSanitized) GTEST_SKIP() << "peak memory not meaningful under the address sanitizer";
  EXPECT_LT(r.maxRssKiB, 24 * 1024) << "peak resident set in KiB";
}

// A source that breaks off with an error must not pass for one that ended: whether it is
// converted, copied for -f auto, or only counted.
TEST_F(StreamTool, ReadErrorIsNoEndOfInput) {
  const std::vector<std::vector<std::string>> cases = {
      {"-f", "dos", "-t", "windows"},
      {"-f", "auto", "-t", "windows"},
      {"--detect"},
      {"--stats", "-"},
  };
  const std::string reason =
      "zarvendi-convert: standard input: read error: " + std::string(std::strerror(EBADF)) + "\n";
  // Only this line: the engine's German box for the dialog is not shown.
  for (const auto& args : cases) {
    const auto r = RunTool(args, "", test::Options(Stdin::WriteOnly));
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, reason) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
  }
}

// -f auto reads the text twice, so a pipe is first copied to an unnamed file in $TMPDIR,
// which is gone afterwards; without a usable $TMPDIR the run says so.
TEST_F(StreamTool, AutodetectionOnAPipeSpoolsToTmpdir) {
  std::string dos, windows;
  DosText(300000, &dos, &windows);  // several chunks of the engine and of the copy
  const std::string spool = dir.File("spool");
  std::filesystem::create_directory(spool);

  auto r = RunTool({"-f", "auto", "-t", "windows"}, dos,
                   test::Options(Stdin::Pipe, {"TMPDIR=" + spool}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == windows);
  EXPECT_TRUE(std::filesystem::is_empty(spool));

  r = RunTool({"-f", "auto", "-t", "windows"}, dos,
              test::Options(Stdin::Pipe, {"TMPDIR=" + dir.File("missing")}));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(OneLineReason(r.err)) << r.err;
  EXPECT_NE(r.err.find("standard input: cannot make a temporary copy in " + dir.File("missing")),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");

  // A regular file is read twice in place: no copy, so $TMPDIR does not matter.
  r = RunTool({"-f", "auto", "-t", "windows"}, dos,
              test::Options(Stdin::File, {"TMPDIR=" + dir.File("missing")}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == windows);
}

// A file of 2 GiB and a few bytes: the bytes after the 2 GiB mark are counted and converted,
// and the output is exactly as long as the input. The file is sparse, so it takes no room; its
// NUL bytes make it a binary file, converted on request.
TEST_F(StreamTool, SourceBeyondTwoGibIsConvertedWhole) {
  const std::string path = dir.File("big.txt");
  const std::string tail =
      "Gr\x81\xE1"
      "e";
  const std::uint64_t size = (std::uint64_t{1} << 31) + tail.size();
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const bool made =
        ::ftruncate(fd, static_cast<off_t>(size - tail.size())) == 0 &&
        ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())) ==
            static_cast<ssize_t>(tail.size());
    const int err = errno;
    ::close(fd);
    if (!made) GTEST_SKIP() << "cannot make a sparse file of 2 GiB here: " << std::strerror(err);
  }

  auto r = RunTool({"--stats", path});
  EXPECT_EQ(r.status, 0) << r.err;
  // Only the DOS bytes at the end keep the text from being UTF-8 (ASCII only before them).
  EXPECT_EQ(
      r.out.rfind("0:DOS:2 # 1:Windows:0 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:0 ##\n"
                  "UTF-8: not valid\n"
                  "UTF-8: 0 sequences, 0 letters, 2 invalid # 8-bit: 2 bytes # ",
                  0),
      0u)
      << r.out;

  std::uint64_t bytes = 0;
  std::string last;
  r = test::RunToolCounting({"-f", "dos", "-t", "windows", "--binary", path}, &bytes, &last, 8);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(bytes, size);
  EXPECT_EQ(last, std::string(3, '\0') +
                      "Gr\xFC\xDF"
                      "e");
}

// A file whose size says 0 is read to its real end, as a file under /proc is.
TEST_F(StreamTool, ProcFileIsConvertedWhole) {
  const std::string version = ReadFile("/proc/version");
  if (version.empty()) GTEST_SKIP() << "no /proc/version";
  struct stat st {};
  ASSERT_EQ(::stat("/proc/version", &st), 0);
  EXPECT_EQ(st.st_size, 0) << "the file tells its length: no case of a wrong size";
  auto r = RunTool({"-f", "windows", "-t", "windows", "/proc/version"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, version);
  const std::string out = dir.File("version.txt");
  r = RunTool({"-f", "auto", "-t", "ss", "-o", out, "/proc/version"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(out), version);
}

// A source is only read under a shared lock: while another program reads it under one, and
// while a second run reads it at the same time, it converts. Written, it is not: as -o it is
// refused while the other reader holds it, and left as it was.
TEST_F(StreamTool, SourcesAreReadTogether) {
  std::string dos, windows;
  DosText(8u << 20, &dos, &windows);
  const std::string file = dir.File("in.txt");
  WriteFile(file, dos);
  const int reader = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::flock(reader, LOCK_SH | LOCK_NB), 0);

  test::ToolResult results[2];
  const std::string outs[2] = {dir.File("a.txt"), dir.File("b.txt")};
  {
    std::thread second([&] {
      results[1] = RunTool({"-f", "dos", "-t", "windows", "-o", outs[1], file});
    });
    results[0] = RunTool({"-f", "dos", "-t", "windows", "-o", outs[0], file});
    second.join();
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(results[i].status, 0) << results[i].err;
    EXPECT_TRUE(ReadFile(outs[i]) == windows) << outs[i];
  }
  const auto r = RunTool({"-f", "dos", "-t", "windows", "-o", file, outs[0]});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zarvendi-convert: " + file + ": in use by another program\n");
  EXPECT_TRUE(ReadFile(file) == dos);
  ::close(reader);
}

}  // namespace
}  // namespace zv
