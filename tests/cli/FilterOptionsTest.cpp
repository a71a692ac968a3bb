// zarvendi-convert's -i/--in-place and its progress bar.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/ToolRunner.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using test::DosText;
using test::ModeOf;
using test::Names;
using test::OneLineReason;
using test::ReadFile;
using test::RunTool;
using test::Stdin;
using test::WriteFile;
using InPlace = test::ToolTest;
using Progress = test::ToolTest;

TEST_F(InPlace, EachFileIsConvertedAndKeepsItsMode) {
  const std::string a = dir.File("a.txt"), b = dir.File("b.txt"), target = dir.File("t.txt"),
                    link = dir.File("link.txt");
  WriteFile(a,
            "Gr\x81\xE1"
            "e");
  WriteFile(b, std::string("\x84\x94\x81\n", 4));
  WriteFile(target,
            "Stra\xE1"
            "e");
  ::chmod(a.c_str(), 0640);
  ::chmod(b.c_str(), 0755);
  ::chmod(target.c_str(), 0600);
  fs::create_symlink("t.txt", link);

  const auto r = RunTool({"-f", "dos", "-t", "windows", "-i", a, b, link});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zarvendi-convert: 3 converted, 0 skipped, 0 failed\n");
  EXPECT_EQ(ReadFile(a),
            "Gr\xFC\xDF"
            "e");
  EXPECT_EQ(ReadFile(b), "\xE4\xF6\xFC\n");
  EXPECT_EQ(ModeOf(a), 0640u);
  EXPECT_EQ(ModeOf(b), 0755u);
  // The link stays a link; the file it names is replaced.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(target),
            "Stra\xDF"
            "e");
  EXPECT_EQ(ModeOf(target), 0600u);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"a.txt", "b.txt", "t.txt", "link.txt"}));
}

// A file named twice (also through a link) is converted once: DOS ö becomes Mac-OS ö, whose
// byte is DOS Ü, so a second conversion would change it again.
TEST_F(InPlace, FileNamedTwiceIsConvertedOnce) {
  const std::string a = dir.File("a.txt");
  WriteFile(a, "\x94");
  fs::create_symlink("a.txt", dir.File("link.txt"));
  const auto r = RunTool({"-f", "dos", "-t", "mac", "--in-place", a, dir.File("link.txt"), a});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(a), "\x9A");
}

// A file that cannot be written whole stays as it was, its temporary is gone, and the other
// files are still converted. Writes past RLIMIT_FSIZE fail (EFBIG) while the original, only
// read, is as long as it likes.
TEST_F(InPlace, FailureLeavesTheOriginal) {
  std::string dos, windows;
  DosText(1 << 20, &dos, &windows);
  const std::string big = dir.File("big.txt"), small = dir.File("small.txt");
  WriteFile(big, dos);
  WriteFile(small,
            "Gr\x81\xE1"
            "e");
  test::RunOptions limited;
  limited.inChild = [] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{256 * 1024, 256 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
  const auto r = RunTool({"-f", "dos", "-t", "windows", "-i", big, dir.File("missing.txt"), small},
                         "", limited);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(ReadFile(big) == dos) << "the original was changed";
  EXPECT_EQ(ReadFile(small),
            "Gr\xFC\xDF"
            "e");
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"big.txt", "small.txt"}));
  EXPECT_NE(
      r.err.find("zarvendi-convert: " + big + ": write error: " + std::strerror(EFBIG) + "\n"),
      std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("zarvendi-convert: " + dir.File("missing.txt") +
                       ": cannot open: No such file or directory\n"),
            std::string::npos)
      << r.err;
}

// The temporary that -i writes beside `base` in `folder`, or "" while there is none.
std::string TemporaryOf(const fs::path& folder, const std::string& base) {
  const std::string prefix = "." + base + ".zarvendi-";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string().rfind(prefix, 0) == 0) return e.path().string();
  return "";
}

// A file that another program appends to, or replaces, while -i converts it: the run fails
// and the file stays as that program left it. The other program acts while the converting
// process is stopped with its temporary shorter than the file (dos into windows keeps the
// length), so before the run has taken its last look at the file; a run that got past that
// point before it could be stopped is tried again.
TEST_F(InPlace, FileChangedMeanwhileIsLeftAsItWas) {
  std::string dos, windows;
  DosText(32u << 20, &dos, &windows);
  const std::string file = dir.File("big.txt"), other = dir.File("other.txt");
  const std::string more = "appended meanwhile\n", replacement = "another program's text\n";
  struct Case {
    const char* what;
    std::function<std::string()> change;  // changes the file; returns what it then holds
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"appended",
       [&] {
         const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
         const bool ok = fd >= 0 && ::write(fd, more.data(), more.size()) ==
                                        static_cast<ssize_t>(more.size());
         if (fd >= 0) ::close(fd);
         EXPECT_TRUE(ok);
         return dos + more;
       }},
      {"replaced",
       [&] {
         WriteFile(other, replacement);
         fs::rename(other, file);
         return replacement;
       }},
  };
  // clang-format on
  for (const auto& c : cases) {
    bool caught = false;
    for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
      WriteFile(file, dos);
      std::string expected;
      test::RunOptions options;
      options.whileRunning = [&](pid_t pid) {
        siginfo_t info{};
        while (TemporaryOf(dir.Path(), "big.txt").empty()) {
          info = {};
          if (::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return;  // ended before it made its temporary
        }
        ::kill(pid, SIGSTOP);
        info = {};
        if (::waitid(P_PID, pid, &info, WSTOPPED | WEXITED | WNOWAIT) != 0 ||
            info.si_code != CLD_STOPPED)
          return;
        const std::string temp = TemporaryOf(dir.Path(), "big.txt");
        struct stat st {};
        if (!temp.empty() && ::stat(temp.c_str(), &st) == 0 &&
            static_cast<std::size_t>(st.st_size) < dos.size()) {
          expected = c.change();
          caught = true;
        }
        ::kill(pid, SIGCONT);
      };
      const auto r = RunTool({"-f", "dos", "-t", "windows", "-i", file}, "", options);
      if (!caught) {
        EXPECT_EQ(r.status, 0) << r.err;
        continue;
      }
      EXPECT_EQ(r.status, 1) << c.what;
      EXPECT_EQ(r.err,
                "zarvendi-convert: " + file + ": changed while it was converted; left as it was\n")
          << c.what;
      EXPECT_TRUE(ReadFile(file) == expected) << c.what << ": the other program's text was lost";
      EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"big.txt"}) << c.what;
    }
    EXPECT_TRUE(caught) << c.what << ": the run was never stopped while converting";
  }
}

TEST_F(InPlace, OnlyRegularFiles) {
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto r = RunTool({"-f", "dos", "-t", "windows", "-i", fifo});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "zarvendi-convert: " + fifo + ": not a regular file; -i converts regular files only\n");
}

// The percentages of a bar line "... [###...]  45 %" in the order drawn.
std::vector<int> Percentages(const std::string& s) {
  std::vector<int> seen;
  for (std::size_t at = s.find(" %"); at != std::string::npos; at = s.find(" %", at + 1)) {
    std::size_t from = at;
    while (from > 0 && s[from - 1] >= '0' && s[from - 1] <= '9') --from;
    if (from < at) seen.push_back(std::stoi(s.substr(from, at - from)));
  }
  return seen;
}

TEST_F(Progress, BarOnRequestOnly) {
  std::string dos, windows;
  DosText(500000, &dos, &windows);
  const std::string file = dir.File("in.txt");
  WriteFile(file, dos);

  auto r = RunTool({"-f", "dos", "-t", "windows", "--progress", file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == windows);
  const std::vector<int> seen = Percentages(r.err);
  ASSERT_GE(seen.size(), 3u) << r.err;
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 100);
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]);
  EXPECT_NE(r.err.find(file + " ["), std::string::npos);
  // The bar is wiped at the end: the last thing written returns to the line's start.
  EXPECT_EQ(r.err.back(), '\r');

  // Standard error is no terminal here: no bar without --progress, none with --no-progress,
  // and none for a pipe, whose length is unknown.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-f", "dos", "-t", "windows", file},
           {"-f", "dos", "-t", "windows", "--progress", "--no-progress", file},
           {"-f", "dos", "-t", "windows", "--progress"}}) {
    r = RunTool(args, dos);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << args.size();
    EXPECT_TRUE(r.out == windows);
  }
}

TEST_F(Progress, DefaultOnATerminalForLargeFiles) {
  std::string dos, windows;
  DosText(6u << 20, &dos, &windows);
  const std::string big = dir.File("big.txt"), tiny = dir.File("tiny.txt"), out = dir.File("out");
  WriteFile(big, dos);
  WriteFile(tiny, dos.substr(0, 100000));
  std::string terminal;

  auto r = test::RunToolOnTerminal({"-f", "dos", "-t", "windows", big}, out, &terminal);
  if (r.status == -1) GTEST_SKIP() << "no pseudo terminal";
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(Percentages(terminal).empty()) << terminal;
  EXPECT_EQ(Percentages(terminal).back(), 100) << terminal;
  EXPECT_TRUE(ReadFile(out) == windows);

  for (const auto& args :
       std::vector<std::vector<std::string>>{{"-f", "dos", "-t", "windows", "--no-progress", big},
                                             {"-f", "dos", "-t", "windows", tiny}}) {
    r = test::RunToolOnTerminal(args, out, &terminal);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(terminal, "") << args[4];
  }
}

}  // namespace
}  // namespace zv
