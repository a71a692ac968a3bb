#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "res/StringTable.h"
#include "tests/support/TempDir.h"

namespace zv {
namespace {

using test::ReadFile;
using test::WriteFile;

std::string Program() {
  const char* dir = std::getenv("ZARVENDI_BIN");
  return std::string(dir && *dir ? dir : ZARVENDI_BIN_DIR) + "/zarvendi-convert";
}

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

enum class Stdin { Pipe, File };

// Runs zarvendi-convert with args. Standard input is a pipe fed with `in`, or a regular file
// holding it; standard output and error are collected through files.
Result RunTool(const std::vector<std::string>& args, const std::string& in = "",
           Stdin kind = Stdin::Pipe) {
  test::TempDir io;
  const std::string outPath = io.File("stdout"), errPath = io.File("stderr"),
                    inPath = io.File("stdin");
  int pipeFds[2] = {-1, -1};
  if (kind == Stdin::File) {
    WriteFile(inPath, in);
  } else if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  std::vector<char*> argv;
  std::string prog = Program();
  argv.push_back(prog.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int inFd = kind == Stdin::File ? ::open(inPath.c_str(), O_RDONLY) : pipeFds[0];
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(inFd, 0);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  std::thread feeder;
  if (kind == Stdin::Pipe) {
    ::close(pipeFds[0]);
    feeder = std::thread([&] {
      std::size_t done = 0;
      while (done < in.size()) {
        const ssize_t w = ::write(pipeFds[1], in.data() + done, in.size() - done);
        if (w <= 0) break;  // the program may stop reading early
        done += static_cast<std::size_t>(w);
      }
      ::close(pipeFds[1]);
    });
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  if (feeder.joinable()) feeder.join();
  Result r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  return r;
}

bool OneLineReason(const std::string& err) {
  return err.rfind("zarvendi-convert: ", 0) == 0 && err.find('\n') == err.size() - 1;
}

class ConvertTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(Program().c_str(), X_OK) != 0) GTEST_SKIP() << "not built: " << Program();
  }
  test::TempDir dir;
};

TEST_F(ConvertTool, ConvertsFromEveryKindOfSource) {
  const std::string src = "Gr\x81\xE1" "e", expect = "\x47\x72\xFC\xDF\x65";
  const std::string file = dir.File("in.txt");
  WriteFile(file, src);

  Result r = RunTool({"-f", "dos", "-t", "windows"}, src);  // a pipe
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expect);
  EXPECT_EQ(r.err, "");

  r = RunTool({"-f", "dos", "-t", "windows"}, src, Stdin::File);  // standard input from a file
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expect);

  r = RunTool({"-f0", "--to=1", file});  // a named file; numbers for the types
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expect);

  r = RunTool({"--from", "dos", "-t", "ss", file, "-", file}, "x\x84");  // several, in order
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Gruesse" "xae" "Gruesse");
}

TEST_F(ConvertTool, OutputFile) {
  const std::string in = dir.File("in.txt"), out = dir.File("out.txt");
  WriteFile(in, "Gr\xFC\xDF" "e");
  WriteFile(out, "an older and much longer content");
  const Result r = RunTool({"-f", "windows", "-t", "sz", "-o", out, in});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(out), "Gruesze");
}

TEST_F(ConvertTool, AutodetectedSource) {
  const Result r = RunTool({"-f", "auto", "-t", "dos"}, "Gr\xFC\xDF" "e");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Gr\x81\xE1" "e");
}

TEST_F(ConvertTool, OutputOntoAnInputIsRefusedAndTheInputKept) {
  const std::string in = dir.File("in.txt"), other = dir.File("other.txt");
  const std::string content = "Gr\xFC\xDF" "e";
  WriteFile(in, content);
  WriteFile(other, "abc");
  std::filesystem::create_hard_link(in, dir.File("hard.txt"));
  std::filesystem::create_symlink(in, dir.File("link.txt"));
  for (const std::string& target : {in, dir.File("hard.txt"), dir.File("link.txt")}) {
    const Result r = RunTool({"-f", "windows", "-t", "ss", "-o", target, other, in});
    EXPECT_EQ(r.status, 1) << target;
    EXPECT_TRUE(OneLineReason(r.err)) << r.err;
    EXPECT_EQ(ReadFile(in), content) << target;
  }
}

TEST_F(ConvertTool, MissingInputLeavesTheOutputAlone) {
  const std::string in = dir.File("in.txt"), out = dir.File("out.txt");
  WriteFile(in, "abc");
  WriteFile(out, "keep me");
  const Result r = RunTool({"-f", "dos", "-t", "windows", "-o", out, in, dir.File("missing.txt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(OneLineReason(r.err)) << r.err;
  EXPECT_NE(r.err.find("missing.txt"), std::string::npos);
  EXPECT_EQ(ReadFile(out), "keep me");

  const Result r2 = RunTool({"-f", "dos", "-t", "windows", dir.File("missing.txt")});
  EXPECT_EQ(r2.status, 1);
  EXPECT_TRUE(OneLineReason(r2.err)) << r2.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.txt")));
}

TEST_F(ConvertTool, WriteFailureIsAConversionFailure) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const std::string in = dir.File("in.txt");
  WriteFile(in, "Gr\xFC\xDF" "e");
  // From a file the engine writes and reports; from a pipe the converted block is written
  // afterwards.
  Result r = RunTool({"-f", "windows", "-t", "ss", "-o", "/dev/full", in});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(std::string(res::String(res::IDS_WRITE_FAILED)) + "/dev/full"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("zarvendi-convert: " + in + ": conversion failed\n"), std::string::npos);

  r = RunTool({"-f", "windows", "-t", "ss", "-o", "/dev/full"}, "Gr\xFC\xDF" "e");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(OneLineReason(r.err)) << r.err;
}

TEST_F(ConvertTool, BadUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-f", "dos"},
      {"-t", "dos"},
      {"-f", "latin1", "-t", "dos"},
      {"-f", "dos", "-t", "auto"},
      {"-f", "dos", "-t", "5"},
      {"-f", "dos", "-t", "windows", "-x"},
      {"-f", "dos", "-t", "windows", "-o"},
      {"-f", "dos", "-t", "windows", "-o", "a", "-o", "b"},
      {"-f"},
      {"--detect", "-t", "dos"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    const Result r = RunTool(args, "abc");
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_TRUE(OneLineReason(r.err)) << shown << ": " << r.err;
    EXPECT_EQ(r.out, "") << shown;
  }
}

TEST_F(ConvertTool, ListAndHelp) {
  Result r = RunTool({"--list"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "0    dos      DOS\n"
            "1    windows  Windows\n"
            "2    sz       Standard (sz)\n"
            "3    ss       Standard (ss)\n"
            "4    mac      Mac-OS\n"
            "255  auto     detect the type (source only)\n");
  r = RunTool({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: zarvendi-convert -f FROM -t TO", 0), 0u) << r.out;
}

TEST_F(ConvertTool, DetectAndStatistics) {
  const std::string windows = "Gr\xFC\xDF" "e Stra\xDF" "e";
  Result r = RunTool({"--detect"}, windows);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "windows 1\n");

  r = RunTool({"--stats"}, windows);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0:DOS:0 # 1:Windows:3 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:0 ##\n");

  // 0x9A is a DOS and a Mac-OS letter at once: no code page wins.
  r = RunTool({"--detect", "--stats"}, "\x9A\x9A");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "ss 3\n"
            "0:DOS:2 # 1:Windows:0 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:2 ##\n");

  const std::string a = dir.File("a.txt"), b = dir.File("b.txt");
  WriteFile(a, "\x84\x94");
  WriteFile(b, "");
  r = RunTool({"--detect", a, dir.File("missing.txt"), b});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, a + ": dos 0\n" + b + ": ss 3\n");
  EXPECT_TRUE(OneLineReason(r.err)) << r.err;
}

}  // namespace
}  // namespace zv
