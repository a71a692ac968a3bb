#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/ToolRunner.h"
#include "tests/support/TempDir.h"

namespace zv {
namespace {

using test::ReadFile;
using test::WriteFile;

using test::OneLineReason;
using test::RunTool;
using test::Stdin;
using Result = test::ToolResult;

using ConvertTool = test::ToolTest;

TEST_F(ConvertTool, ConvertsFromEveryKindOfSource) {
  const std::string src =
                        "Gr\x81\xE1"
                        "e",
                    expect = "\x47\x72\xFC\xDF\x65";
  const std::string file = dir.File("in.txt");
  WriteFile(file, src);

  Result r = RunTool({"-f", "dos", "-t", "windows"}, src);  // a pipe
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expect);
  EXPECT_EQ(r.err, "");

  r = RunTool({"-f", "dos", "-t", "windows"}, src,
              test::Options(Stdin::File));  // standard input from a file
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expect);

  r = RunTool({"-f0", "--to=1", file});  // a named file; numbers for the types
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expect);

  r = RunTool({"--from", "dos", "-t", "ss", file, "-", file}, "x\x84");  // several, in order
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Gruesse"
            "xae"
            "Gruesse");
}

TEST_F(ConvertTool, OutputFile) {
  const std::string in = dir.File("in.txt"), out = dir.File("out.txt");
  WriteFile(in,
            "Gr\xFC\xDF"
            "e");
  WriteFile(out, "an older and much longer content");
  const Result r = RunTool({"-f", "windows", "-t", "sz", "-o", out, in});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(out), "Gruesze");
}

TEST_F(ConvertTool, AutodetectedSource) {
  const Result r = RunTool({"-f", "auto", "-t", "dos"},
                           "Gr\xFC\xDF"
                           "e");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Gr\x81\xE1"
            "e");
}

TEST_F(ConvertTool, OutputOntoAnInputIsRefusedAndTheInputKept) {
  const std::string in = dir.File("in.txt"), other = dir.File("other.txt");
  const std::string content =
      "Gr\xFC\xDF"
      "e";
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
  WriteFile(in,
            "Gr\xFC\xDF"
            "e");
  // From a file and from a pipe alike, the engine writes and reports.
  for (const bool fromPipe : {false, true}) {
    const Result r = fromPipe ? RunTool({"-f", "windows", "-t", "ss", "-o", "/dev/full"},
                                        "Gr\xFC\xDF"
                                        "e")
                              : RunTool({"-f", "windows", "-t", "ss", "-o", "/dev/full", in});
    EXPECT_EQ(r.status, 1);
    // One English line with the system's reason; the engine's German box is not shown.
    EXPECT_EQ(r.err, "zarvendi-convert: /dev/full: write error: " +
                         std::string(std::strerror(ENOSPC)) + "\n");
  }
}

TEST_F(ConvertTool, BadUsage) {
  // clang-format off
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-f", "dos"},
      {"-t", "dos"},
      {"-f", "latin2", "-t", "dos"},
      {"-f", "dos", "-t", "auto"},
      {"-f", "dos", "-t", "6"},
      {"-f", "dos", "-t", "windows", "-x"},
      {"-f", "dos", "-t", "windows", "-o"},
      {"-f", "dos", "-t", "windows", "-o", "a", "-o", "b"},
      {"-f"},
      {"--detect", "-t", "dos"},
      {"--detect", "-i", "a.txt"},
      {"--stats", "-c"},
      {"--detect", "--binary"},
      {"-f", "dos", "-t", "windows", "-i"},
      {"-f", "dos", "-t", "windows", "-i", "-"},
      {"-f", "dos", "-t", "windows", "-i", "-o", "b.txt", "a.txt"},
      {"-f", "dos", "-t", "windows", "-j", "0", "-i", "a.txt"},
      {"-f", "dos", "-t", "windows", "--jobs=129", "-i", "a.txt"},
      {"-f", "dos", "-t", "windows", "-jx", "-i", "a.txt"},
      {"-f", "dos", "-t", "windows", "--output-dir"},
      {"-f", "dos", "-t", "windows", "--output-dir", "d", "-i", "a.txt"},
      {"-f", "dos", "-t", "windows", "--output-dir", "d", "-o", "b.txt", "a.txt"},
      {"-f", "dos", "-t", "windows", "--output-dir", "d", "-"},
      {"-f", "dos", "-t", "windows", "--output-dir", "d"},
      {"-f", "dos", "-t", "windows", "-r", "a"},          // -r joins nothing into one output
      {"-f", "dos", "-t", "windows", "-p", "a.txt"},      // -p keeps a file's times only
      {"-f", "dos", "-t", "windows", "--changes", "a.txt"},  // where the text goes
      {"--detect", "--changes"},
      {"--detect", "--repair"},
      {"--stats", "--substitute"},
      {"-c", "--substitute", "-f", "utf8", "-t", "dos"},     // leave out or stand in: one
      {"--letters-only", "-f", "ss:utf8", "-t", "windows"},  // no encodings for the old rule
      {"--letters-only", "--repair", "-f", "dos", "-t", "windows"},
      {"-f", "ss:latin2", "-t", "dos"},
      {"-f", "dos:utf8", "-t", "windows"},  // only a transliteration names an encoding
      {"-f", "ss", "-t", "sz:auto:dos"},
  };
  // clang-format on
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    const Result r = RunTool(args, "abc");
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_TRUE(OneLineReason(r.err)) << shown << ": " << r.err;
    EXPECT_EQ(r.out, "") << shown;
  }
}

// What a user sees for the usual mistakes: one line naming the file and the cause.
TEST_F(ConvertTool, MessagesForBadInputs) {
  const std::string file = dir.File("in.txt"), folder = dir.File("sub");
  WriteFile(file, "abc");
  std::filesystem::create_directory(folder);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {{"-f", "dos", "-t", "windows", dir.File("missing.txt")}, 1,
       dir.File("missing.txt") + ": cannot open: No such file or directory"},
      {{"-f", "dos", "-t", "windows", folder}, 1, folder + ": is a directory"},
      {{"-f", "dos", "-t", "windows", "-i", folder}, 1, folder + ": is a directory"},
      {{"-f", "dos", "-t", "windows", "-o", folder, file}, 1, folder + ": is a directory"},
      {{"--detect", folder}, 1, folder + ": is a directory"},
      {{"-f", "latin2", "-t", "windows", file}, 2, "unknown source type 'latin2' (see --list)"},
      {{"-f", "dos", "-t", "utf16", file}, 2, "unknown target type 'utf16' (see --list)"},
  };
  // clang-format on
  for (const auto& c : cases) {
    const Result r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status) << c.message;
    EXPECT_EQ(r.err, "zarvendi-convert: " + c.message + "\n");
  }
}

TEST_F(ConvertTool, UnreadableFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: permission bits do not stop reading";
  const std::string file = dir.File("secret.txt");
  WriteFile(file, "abc");
  std::filesystem::permissions(file, std::filesystem::perms::none);
  const Result r = RunTool({"-f", "dos", "-t", "windows", file});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zarvendi-convert: " + file + ": cannot open: Permission denied\n");
}

// As with iconv, the same type on both sides is allowed and copies every byte unchanged: also
// the pairs that a transliteration source would otherwise weigh, and every byte value of a code
// page. UTF-8 into UTF-8 copies valid UTF-8 and stops at bytes that are none.
TEST_F(ConvertTool, SameTypeOnBothSidesCopies) {
  std::string text = "Strasse Masse Gruesse Kongress Michael Quelle Maerz Groesze Fusz Oel ";
  std::string utf8 = text + "\xC3\xA4\xC3\x84 \xE2\x82\xAC \xF0\x9F\x98\x80 ae oe ue ss sz";
  for (int i = 0; i < 3; ++i)
    for (int b = 0; b < 256; ++b) text += static_cast<char>(b);
  text += "\x84\x8E\x94\x99\x81\x9A\xE1 \xE4\xC4\xF6\xD6\xFC\xDC\xDF ae oe ue ss sz";
  for (const char* type :
       {"dos", "windows", "sz", "ss", "mac", "utf8", "ss:dos", "sz:windows", "ss:mac"}) {
    const std::string& in = std::string(type) == "utf8" ? utf8 : text;
    const Result r = RunTool({"-f", type, "-t", type}, in);
    EXPECT_EQ(r.status, 0) << type << ": " << r.err;
    EXPECT_EQ(r.out, in) << type;
  }
  const Result r = RunTool({"-f", "utf8", "-t", "utf8"}, utf8 + "\xFF");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(OneLineReason(r.err)) << r.err;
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
            "5    utf8     UTF-8\n"
            "255  auto     detect the type (source only)\n"
            "\n"
            "Other names, in any case:\n"
            "  cp850 ibm850 850                          dos, code page 850 (the default)\n"
            "  cp437 ibm437 437                          dos, code page 437\n"
            "  cp858 ibm858 858                          dos, code page 858\n"
            "  cp1252 windows-1252 1252                  windows, Windows-1252 (the default)\n"
            "  latin1 iso-8859-1 iso8859-1 l1            windows, ISO-8859-1\n"
            "  latin9 iso-8859-15 iso8859-15 l9          windows, ISO-8859-15\n"
            "  ascii us-ascii ansi_x3.4-1968             windows, ASCII (a target only)\n"
            "  macintosh macroman                        mac (Mac OS Roman)\n"
            "  utf-8                                     utf8\n"
            "\n"
            "A transliteration with the encoding of its other characters, FORM:ENCODING (any\n"
            "name of dos, windows, mac or utf8 after the colon; without one the encoding is\n"
            "found from the text, and a target keeps the source's):\n"
            "  sz:dos sz:windows sz:mac sz:utf8\n"
            "  ss:dos ss:windows ss:mac ss:utf8\n");
  r = RunTool({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: zarvendi-convert -f FROM -t TO", 0), 0u) << r.out;
  // The help tells where -f auto on a pipe keeps its copy and how the same type behaves.
  EXPECT_NE(r.out.find("$TMPDIR"), std::string::npos);
  EXPECT_NE(r.out.find("copies the text unchanged"), std::string::npos);
  // It names UTF-8, -c and the evidence line of --stats.
  for (const char* part :
       {"-f dos -t utf8", "-f utf8 -t windows", "-f ss -t utf8", "  -c  ", "--substitute",
        "--letters-only", "--repair", "ss:utf8", "-f dos -t windows", "mixed",
        "UTF-8: valid, ASCII only", "cp437", "--binary", "binary file", "NUL byte", "shared lock"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

// ZARVENDI_ENGINE_PATH forces a path, which --version --verbose names; a value that names no
// path is a usage error, whatever the command line asks for, and nothing is converted.
TEST_F(ConvertTool, EnginePathFromTheEnvironment) {
  for (const char* path : {"step", "portable", "sse2"}) {
    const Result r =
        RunTool({"--version", "--verbose"}, "",
                test::Options(test::Stdin::Pipe, {std::string("ZARVENDI_ENGINE_PATH=") + path}));
    EXPECT_EQ(r.status, 0) << path;
    EXPECT_EQ(r.out, "zarvendi-convert " ZARVENDI_VERSION "\nengine " ZARVENDI_VERSION ", path " +
                         std::string(path) + " (forced by ZARVENDI_ENGINE_PATH)\n");
  }
  const Result best =
      RunTool({"--version", "-v"}, "", test::Options(test::Stdin::Pipe, {"ZARVENDI_ENGINE_PATH="}));
  EXPECT_NE(best.out.find("(the fastest this processor runs)\n"), std::string::npos) << best.out;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-f", "dos", "-t", "utf8"}, {"--detect"}, {"--version"}}) {
    const Result r =
        RunTool(args, "\x84", test::Options(test::Stdin::Pipe, {"ZARVENDI_ENGINE_PATH=AVX2"}));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "zarvendi-convert: ZARVENDI_ENGINE_PATH: unknown engine path 'AVX2' "
              "(step, portable, sse2, avx2)\n");
  }
}

TEST_F(ConvertTool, DetectAndStatistics) {
  const std::string windows =
      "Gr\xFC\xDF"
      "e Stra\xDF"
      "e";
  Result r = RunTool({"--detect"}, windows);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "windows 1 windows 100%\n");

  r = RunTool({"--stats"}, windows);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "0:DOS:0 # 1:Windows:3 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:0 ##\n"
            "UTF-8: not valid\n"
            "UTF-8: 0 sequences, 0 letters, 3 invalid # 8-bit: 3 bytes # DOS: -7 # Windows: 12 "
            "# Mac-OS: -1 ##\n");

  // 0x9A is a DOS and a Mac-OS letter at once: no code page wins the form, and the encoding
  // is found from how the bytes read.
  r = RunTool({"--detect", "--stats"}, "\x9A\x9A");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "ss 3 dos 0%\n"
            "0:DOS:2 # 1:Windows:0 # 3:Standard (ss):0 # 2:Standard (sz):0 # 4:Mac-OS:2 ##\n"
            "UTF-8: not valid\n"
            "UTF-8: 0 sequences, 0 letters, 2 invalid # 8-bit: 2 bytes # DOS: 4 # Windows: 1 "
            "# Mac-OS: 4 ##\n");

  // Named inputs, read from files and from a pipe alike: an empty one is ASCII. Every named
  // input is named, standard input never.
  const std::string a = dir.File("a.txt"), b = dir.File("b.txt");
  WriteFile(a, "\x84\x94");
  WriteFile(b, "");
  r = RunTool({"--detect", a, dir.File("missing.txt"), b, "-"}, "Gruesse");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, a + ": dos 0 dos 100%\n" + b + ": ascii\nss 3 ascii 100%\n");
  EXPECT_TRUE(OneLineReason(r.err)) << r.err;
}

// "unknown" with its figure for texts of no German form, in the one format of --detect: one
// named file is named as several are.
TEST_F(ConvertTool, DetectSaysUnknown) {
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("Gruesse aus Koeln\n")) utf16 += std::string{c, '\0'};
  // Czech in ISO 8859-2: "Příliš žluťoučký kůň úpěl ďábelské ódy."
  const std::string czech =
      "P\xF8\xEDli\xB9 \xBElu\xBBou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1"
      "belsk\xE9 \xF3"
      "dy.\n";
  WriteFile(dir.File("utf16.txt"), utf16);
  WriteFile(dir.File("czech.txt"), czech);
  auto r = RunTool({"--detect", dir.File("utf16.txt")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, dir.File("utf16.txt") + ": unknown 100%\n");
  r = RunTool({"--detect", dir.File("czech.txt"), "-"}, czech);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string line = r.out.substr(0, r.out.find('\n') + 1);
  EXPECT_NE(line.find(dir.File("czech.txt") + ": unknown "), std::string::npos) << r.out;
  EXPECT_EQ(r.out, line + line.substr(dir.File("czech.txt").size() + 2)) << "stdin unnamed";
  // The binary rule still skips UTF-16 in a conversion.
  r = RunTool({"-f", "auto", "-t", "utf8", dir.File("utf16.txt")});
  EXPECT_EQ(r.out, "");
}

// -f auto refuses a text that detection finds no German form in, rather than write it as
// the counting rule's type: one line with the file's name and how sure detection is, exit 1,
// the file as it was (in place and -o alike), and a walk goes on with the other files. Named
// with -f, the same text converts. UTF-16 holds NUL bytes: without --binary the binary rule
// skips it first (above); with it, it is refused as unknown.
TEST_F(ConvertTool, AutoRefusesTextsOfNoGermanForm) {
  // "Съешь же ещё этих мягких французских булок, да выпей чаю." in KOI8-R.
  const std::string koi8 =
      "\xF3\xDF\xC5\xDB\xD8 \xD6\xC5 \xC5\xDD\xA3 \xDC\xD4\xC9\xC8 \xCD\xD1\xC7\xCB\xC9\xC8 "
      "\xC6\xD2\xC1\xCE\xC3\xD5\xDA\xD3\xCB\xC9\xC8 \xC2\xD5\xCC\xCF\xCB, \xC4\xC1 "
      "\xD7\xD9\xD0\xC5\xCA \xDE\xC1\xC0.\n";
  // "Příliš žluťoučký kůň úpěl ďábelské ódy." in ISO 8859-2.
  const std::string czech =
      "P\xF8\xEDli\xB9 \xBElu\xBBou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1"
      "belsk\xE9 \xF3"
      "dy.\n";
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("Gruesse aus Koeln\n")) utf16 += std::string{c, '\0'};
  struct Case {
    std::string name, text;
    std::vector<std::string> options;
  };
  const std::vector<Case> cases = {
      {"koi8r.txt", koi8, {}},
      {"latin2.txt", czech, {}},
      {"utf16.txt", utf16, {"--binary"}},
  };
  const std::string out = dir.File("out.txt");
  const auto refused = [](const Result& r, const std::string& name) {
    const std::string head = "zarvendi-convert: " + name + ": encoding unknown (";
    const std::string tail = "% sure it is not German text); name it with -f\n";
    return r.err.size() > head.size() + tail.size() && r.err.compare(0, head.size(), head) == 0 &&
           r.err.compare(r.err.size() - tail.size(), tail.size(), tail) == 0 &&
           OneLineReason(r.err);
  };
  for (const Case& c : cases) {
    const std::string file = dir.File(c.name);
    WriteFile(file, c.text);
    for (const std::vector<std::string>& how :
         std::vector<std::vector<std::string>>{{}, {"-i"}, {"-o", out}, {"-n"}}) {
      std::vector<std::string> args = {"-f", "auto", "-t", "utf8"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.insert(args.end(), how.begin(), how.end());
      args.push_back(file);
      const Result r = RunTool(args);
      const std::string shown = c.name + (how.empty() ? "" : " " + how[0]);
      EXPECT_EQ(r.status, 1) << shown;
      EXPECT_TRUE(refused(r, file)) << shown << "\n" << r.err;
      EXPECT_EQ(r.out, "") << shown;
      EXPECT_EQ(ReadFile(file), c.text) << shown;
      EXPECT_FALSE(std::filesystem::exists(out)) << shown;
    }
    // No temporary is left beside the file, and no OUT appeared.
    std::set<std::string> written;
    for (const Case& before : cases) {
      written.insert(before.name);
      if (&before == &c) break;
    }
    EXPECT_EQ(test::Names(dir.Path()), written) << c.name;
    std::vector<std::string> named = {"-f", "windows", "-t", "utf8", file};
    named.insert(named.begin(), c.options.begin(), c.options.end());
    EXPECT_EQ(RunTool(named).status, 0) << c.name;
  }

  // A walk in place: the German file is converted, each other one fails on its own line.
  const std::string walk = dir.File("walk");
  std::filesystem::create_directory(walk);
  WriteFile(walk + "/german.txt",
            "Gr\xFC\xDF"
            "e\n");
  WriteFile(walk + "/koi8r.txt", koi8);
  WriteFile(walk + "/latin2.txt", czech);
  const Result r = RunTool({"-r", "-i", "-j", "1", "-f", "auto", "-t", "utf8", walk});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadFile(walk + "/german.txt"),
            "Gr\xC3\xBC\xC3\x9F"
            "e\n");
  EXPECT_EQ(ReadFile(walk + "/koi8r.txt"), koi8);
  EXPECT_EQ(ReadFile(walk + "/latin2.txt"), czech);
  for (const char* name : {"/koi8r.txt", "/latin2.txt"})
    EXPECT_NE(r.err.find("zarvendi-convert: " + walk + name + ": encoding unknown ("),
              std::string::npos)
        << r.err;
  EXPECT_NE(r.err.find("zarvendi-convert: 1 converted, 0 skipped, 2 failed\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
}

}  // namespace
}  // namespace zv
