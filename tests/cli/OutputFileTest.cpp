// zarvendi-convert's -o: written whole or not at all; standard output under its other names;
// descriptors 0, 1 and 2 left closed by the caller.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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
using AtomicOutput = test::ToolTest;
using StandardDescriptors = test::ToolTest;

// "a → b" in UTF-8: Windows-1252 has no arrow, so -f utf8 -t windows stops on it.
const std::string kArrow =
    "Gr\xC3\xBC\xC3\x9F"
    "e a \xE2\x86\x92 b\n";

// A conversion that fails, on the first input or after a good one: an existing OUT keeps its
// bytes and its mode, a new OUT does not appear, and no temporary is left in the folder.
TEST_F(AtomicOutput, FailureLeavesOutAsItWas) {
  const std::string good = dir.File("good.txt"), bad = dir.File("bad.txt");
  const std::string old = std::string("old content\0\xFF\r\n", 16);
  WriteFile(good,
            "Gr\xC3\xBC\xC3\x9F"
            "e\n");
  WriteFile(bad, kArrow);
  const std::string out = dir.File("out.txt"), fresh = dir.File("fresh.txt");
  WriteFile(out, old);
  ::chmod(out.c_str(), 0604);
  const std::set<std::string> before = Names(dir.Path());
  for (const auto& target : {out, fresh}) {
    for (const auto& inputs : std::vector<std::vector<std::string>>{{bad}, {good, bad}}) {
      std::vector<std::string> args = {"-f", "utf8", "-t", "windows", "-o", target};
      args.insert(args.end(), inputs.begin(), inputs.end());
      const auto r = RunTool(args);
      const std::string shown = target + " from " + std::to_string(inputs.size()) + " inputs";
      EXPECT_EQ(r.status, 1) << shown;
      EXPECT_NE(r.err.find("zarvendi-convert: " + bad + ":1:9: cannot convert U+2192 to windows\n"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(r.out, "") << shown;
      EXPECT_TRUE(ReadFile(out) == old) << shown;
      EXPECT_EQ(ModeOf(out), 0604u) << shown;
      EXPECT_EQ(Names(dir.Path()), before) << shown;  // no fresh.txt, no temporary
    }
  }
}

// When the target's folder is moved away during the run, the rename fails: the target is
// named once, and the temporary goes too, from wherever its folder went.
TEST_F(AtomicOutput, FolderMovedAwayDuringTheRun) {
  fs::create_directory(dir.File("d"));
  const std::string fifo = dir.File("in.fifo"), target = dir.File("d/out.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  test::RunOptions options;
  options.inputFile = fifo;  // standard input is fed from it as it comes
  options.whileRunning = [&](pid_t) {
    // The run has its temporary once it read the first line; it loses the folder, then
    // reads the rest.
    std::FILE* feed = std::fopen(fifo.c_str(), "w");
    ASSERT_NE(feed, nullptr);
    std::fputs(
        "Stra\xE1"
        "e\n",
        feed);
    std::fflush(feed);
    for (int i = 0; i < 5000 && Names(dir.File("d")).empty(); ++i) ::usleep(1000);
    fs::rename(dir.File("d"), dir.File("e"));
    std::fputs("Ma\xE1\n", feed);
    std::fclose(feed);
  };
  const auto r = RunTool({"-f", "dos", "-t", "utf8", "-o", target}, "", options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zarvendi-convert: " + target + ": cannot replace: No such file or directory\n");
  EXPECT_EQ(Names(dir.File("e")), std::set<std::string>{});
}

// The failure texts of the writing of targets quote a name with control characters as the
// program's own lines do: the message stays one line, and no escape reaches the terminal.
TEST_F(AtomicOutput, FailureTextsQuoteNamesWithControlCharacters) {
  const std::string in = dir.File("in\n\x1B.txt");
  const std::string shownIn = "'" + dir.File("in'$'\\n\\033''.txt'");
  WriteFile(in, "Strasse\n");
  const std::string link = dir.File("link\n\x1B.txt");
  ASSERT_EQ(::link(in.c_str(), link.c_str()), 0);
  fs::create_directory(dir.File("folder\n"));
  fs::create_directory(dir.File("tree"));
  fs::create_directory(dir.File("tree/in\n\x1B.txt"));  // where --output-dir writes in's text
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"-o", link, in},
       "'" + dir.File("link'$'\\n\\033''.txt': is the input file ") + shownIn +
           "; not overwritten"},
      {{"-o", dir.File("gone\t\x1B/out.txt"), in},
       "'" + dir.File("gone'$'\\t\\033''/out.txt': cannot create a temporary file in '") +
           dir.File("gone'$'\\t\\033''/': No such file or directory")},
      {{"-o", dir.File("folder\n"), in}, "'" + dir.File("folder'$'\\n': is a directory")},
      {{"--output-dir", dir.File("tree"), in},
       "'" + dir.File("tree/in'$'\\n\\033''.txt': is a directory")},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-f", "ss", "-t", "utf8"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = RunTool(args);
    EXPECT_EQ(r.status, 1) << c.line;
    EXPECT_EQ(r.err, "zarvendi-convert: " + c.line + "\n");
  }
  EXPECT_EQ(ReadFile(in), "Strasse\n");
}

// A replaced OUT keeps its mode; a symbolic link stays a link and the file it names is
// replaced, also one that does not exist yet; a new OUT gets 0666 less the umask.
TEST_F(AtomicOutput, SuccessReplacesOutWhole) {
  const std::string in = dir.File("in.txt");
  WriteFile(in,
            "Gr\x81\xE1"
            "e");
  const std::string expect =
      "Gr\xFC\xDF"
      "e";
  const std::string out = dir.File("out.txt"), target = dir.File("target.txt"),
                    link = dir.File("link.txt"), dangling = dir.File("dangling.txt"),
                    fresh = dir.File("fresh.txt");
  WriteFile(out, "a much longer older content than the new one");
  ::chmod(out.c_str(), 0640);
  WriteFile(target, "old");
  ::chmod(target.c_str(), 0600);
  fs::create_symlink("target.txt", link);
  fs::create_symlink("made.txt", dangling);

  test::RunOptions umask027;
  umask027.inChild = [] { ::umask(027); };
  for (const auto& o : {out, link, dangling, fresh}) {
    const auto r = RunTool({"-f", "dos", "-t", "windows", "-o", o, in}, "", umask027);
    EXPECT_EQ(r.status, 0) << o << ": " << r.err;
    EXPECT_EQ(r.err, "") << o;
    EXPECT_EQ(ReadFile(o), expect) << o;
  }
  EXPECT_EQ(ModeOf(out), 0640u);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(target), expect);
  EXPECT_EQ(ModeOf(target), 0600u);
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(ReadFile(dir.File("made.txt")), expect);
  EXPECT_EQ(ModeOf(fresh), 0640u);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"in.txt", "out.txt", "target.txt", "link.txt",
                                                      "dangling.txt", "made.txt", "fresh.txt"}));
}

// "-o -" and the names of standard output are standard output itself: no file named "-" in
// the working folder, and the caller's descriptor written where it stands.
TEST_F(AtomicOutput, StandardOutputByItsNames) {
  const std::string in = dir.File("in.txt");
  WriteFile(in,
            "Gr\x81\xE1"
            "e");
  test::RunOptions inDir;
  inDir.inChild = [this] {
    if (::chdir(dir.Path().c_str()) != 0) ::_exit(126);
  };
  for (const char* name : {"-", "/dev/stdout", "/proc/self/fd/1"}) {
    const auto r = RunTool({"-f", "dos", "-t", "windows", "-o", name, in}, "", inDir);
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out,
              "Gr\xFC\xDF"
              "e")
        << name;
  }
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"in.txt"});
  // A device is written as it is.
  const auto r = RunTool({"-f", "dos", "-t", "windows", "-o", "/dev/null", in});
  EXPECT_EQ(r.status, 0) << r.err;
}

// A caller that closed descriptor 2 (or 1) must not find the bar, or the text, in some file
// the program opened later under that number.
TEST_F(StandardDescriptors, ClosedOnesAreNoFilesOfTheRun) {
  std::string dos, windows;
  DosText(300000, &dos, &windows);
  const std::string out = dir.File("o.txt");

  // zarvendi-convert --progress -f dos -t windows -o o.txt < in.txt 2>&-
  test::RunOptions noStderr = test::Options(Stdin::File);
  noStderr.inChild = [] { ::close(STDERR_FILENO); };
  auto r = RunTool({"--progress", "-f", "dos", "-t", "windows", "-o", out}, dos, noStderr);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(ReadFile(out) == windows) << "o.txt holds " << ReadFile(out).size() << " bytes";
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"o.txt"});

  // ... | zarvendi-convert -f auto -t windows >&-: the copy of the pipe is not standard
  // output, so the text cannot be written and the run says so.
  test::RunOptions noStdout;
  noStdout.inChild = [] { ::close(STDOUT_FILENO); };
  r = RunTool({"-f", "auto", "-t", "windows"}, dos, noStdout);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zarvendi-convert: standard output: write error: " +
                       std::string(std::strerror(EBADF)) + "\n");
}

}  // namespace
}  // namespace zv
