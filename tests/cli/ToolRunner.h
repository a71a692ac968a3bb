// Runs the built zarvendi-convert as a process for the tests of tests/cli.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace zv::test {

// Where the program under test is: $ZARVENDI_BIN or the build's bin folder.
std::string ToolProgram();

enum class Stdin {
  Pipe,       // a pipe fed with the input text
  File,       // a regular file holding it
  WriteOnly,  // /dev/null opened for writing only: every read fails (EBADF)
};

struct RunOptions {
  Stdin in = Stdin::Pipe;
  std::vector<std::string> env;   // "NAME=value" set (or, "NAME=" with no value, unset)
  std::function<void()> inChild;  // runs in the child just before exec
  std::string inputFile;          // with Stdin::Pipe: the pipe is fed from this file instead
  // Runs in this process while the program runs, before it is waited for; it must not reap
  // the child (waitid with WNOWAIT may look at it).
  std::function<void(pid_t)> whileRunning;
};

inline RunOptions Options(Stdin in, std::vector<std::string> env = {}) {
  RunOptions o;
  o.in = in;
  o.env = std::move(env);
  return o;
}

struct ToolResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
  long maxRssKiB = 0;  // peak resident set of the program
};

// Runs zarvendi-convert with args; standard output and error are collected through files.
ToolResult RunTool(const std::vector<std::string>& args, const std::string& in = "",
                   const RunOptions& options = {});

// Runs zarvendi-convert with standard output on a pipe that is read as it comes: returns the
// number of bytes and keeps only the last `keep` of them in *tail.
ToolResult RunToolCounting(const std::vector<std::string>& args, std::uint64_t* bytes,
                           std::string* tail, std::size_t keep);

// Runs zarvendi-convert with standard error on a pseudo terminal; *terminal receives what was
// written to it. Standard output goes to the file `outPath`.
ToolResult RunToolOnTerminal(const std::vector<std::string>& args, const std::string& outPath,
                             std::string* terminal);

// A DOS text of `size` bytes (ASCII letters, spaces, line ends and about 2 % of the seven
// DOS letters, from a fixed seed) and its Windows form.
void DosText(std::size_t size, std::string* dos, std::string* windows);

// "zarvendi-convert: " followed by one line.
bool OneLineReason(const std::string& err);

// The names of the entries of a folder.
std::set<std::string> Names(const std::string& folder);
// The permission bits of a file.
mode_t ModeOf(const std::string& path);

// Fixture: skips when the program is not built; a temporary folder for the test's files.
class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(ToolProgram().c_str(), X_OK) != 0) GTEST_SKIP() << "not built: " << ToolProgram();
  }
  TempDir dir;
};

}  // namespace zv::test
