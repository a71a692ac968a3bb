// zarvendi-convert file by file: --output-dir, -r, -j, -i with attributes and times,
// --dry-run, --changes, and the summary.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/ToolRunner.h"

namespace zv {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunTool;
using test::WriteFile;
using FolderTool = test::ToolTest;
using ChangeReview = test::ToolTest;
using KeptAttributes = test::ToolTest;

// A UTF-8 German text of some lines, different for each seed.
std::string GermanText(std::uint32_t seed) {
  static const char* kWords[] = {
      "Gr\xC3\xBC\xC3\x9F"
      "e",
      "Stra\xC3\x9F"
      "e",
      "Kapit\xC3\xA4n",
      "\xC3\x96l",
      "\xC3\xBC"
      "ber",
      "Haus",
      "Michael",
      "und",
      "\xC3\x9C"
      "bermut",
      "Ma\xC3\x9F",
      "Quelle",
      "42"};
  std::string text;
  const std::uint32_t lines = 3 + seed % 40;
  for (std::uint32_t l = 0; l < lines; ++l) {
    for (int w = 0; w < 12; ++w) {
      seed = seed * 1103515245u + 12345u;
      text += kWords[(seed >> 16) % 12];
      text += w == 11 ? "\n" : (seed >> 8) % 5 == 0 ? ", " : " ";
    }
  }
  return text;
}

// Every regular file below `root`, by its path relative to it.
std::map<std::string, std::string> Files(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = ReadFile(e.path());
  return files;
}

// The temporaries of an interrupted or failed run would be named ".NAME.zarvendi-XXXXXX".
std::vector<std::string> Temporaries(const fs::path& root) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (it->path().filename().string().find(".zarvendi-") != std::string::npos)
      found.push_back(it->path().string());
  return found;
}

// A tree of 300 files in 30 nested folders, a file of invalid UTF-8 among them, a named
// pipe, and a link to a folder outside the tree.
struct Tree {
  std::string root;
  std::string bad;  // relative
  std::map<std::string, std::string> texts;
};

Tree MakeTree(const test::TempDir& dir) {
  Tree t;
  t.root = dir.File("tree");
  for (int a = 0; a < 10; ++a)
    for (int b = 0; b < 3; ++b) {
      const std::string folder = "d" + std::to_string(a) + "/s" + std::to_string(b);
      fs::create_directories(t.root + "/" + folder);
      for (int f = 0; f < 10; ++f) {
        const std::string rel = folder + "/f" + std::to_string(f) + ".txt";
        t.texts[rel] = GermanText(static_cast<std::uint32_t>(a * 100 + b * 10 + f));
        WriteFile(t.root + "/" + rel, t.texts[rel]);
      }
    }
  t.bad = "d4/s1/broken.txt";
  WriteFile(t.root + "/" + t.bad,
            "gut\nGr\xC3\xBC\xC3\x9F"
            "e \xFF aus\n");
  ::mkfifo((t.root + "/d7/pipe").c_str(), 0600);
  fs::create_directory(dir.File("elsewhere"));
  WriteFile(dir.File("elsewhere/outside.txt"),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  fs::create_directory_symlink(dir.File("elsewhere"), t.root + "/d2/link");
  return t;
}

// Each output of -r --output-dir -j 2 is what converting its file alone gives; the file that
// cannot be converted is told in one line and has no output, the pipe is skipped, the linked
// folder is not entered, nothing is left behind, and the run ends with status 1. -r -i then
// does the same to the tree itself.
TEST_F(FolderTool, TreeConvertedAsEachFileAlone) {
  const Tree t = MakeTree(dir);
  const std::string out = dir.File("out");
  const auto r =
      RunTool({"-r", "-j", "2", "-f", "utf8", "-t", "windows", "--output-dir", out, t.root});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("zarvendi-convert: " + t.root + "/" + t.bad + ":2:7: invalid UTF-8\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("zarvendi-convert: " + t.root + "/d7/pipe: not a regular file, skipped\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("zarvendi-convert: 300 converted, 1 skipped, 1 failed\n"), std::string::npos)
      << r.err;

  const auto written = Files(out);
  EXPECT_EQ(written.size(), t.texts.size());
  EXPECT_EQ(written.count(t.bad), 0u);
  EXPECT_EQ(written.count("d2/link/outside.txt"), 0u);
  for (const auto& [rel, text] : t.texts) {
    const auto alone = RunTool({"-f", "utf8", "-t", "windows", t.root + "/" + rel});
    ASSERT_EQ(alone.status, 0) << rel << ": " << alone.err;
    const auto it = written.find(rel);
    ASSERT_NE(it, written.end()) << rel;
    EXPECT_TRUE(it->second == alone.out) << rel;
  }
  EXPECT_TRUE(Temporaries(out).empty());
  EXPECT_EQ(Files(t.root).size(), t.texts.size() + 1) << "the sources were changed";

  // -r -i -j 2 makes each file what the output folder got; the one that fails stays, and -q
  // leaves only its line.
  const auto inPlace = RunTool({"-r", "-i", "-j2", "-q", "-f", "utf8", "-t", "windows", t.root});
  EXPECT_EQ(inPlace.status, 1);
  EXPECT_EQ(inPlace.err, "zarvendi-convert: " + t.root + "/" + t.bad + ":2:7: invalid UTF-8\n");
  auto now = Files(t.root);
  EXPECT_EQ(now.at(t.bad),
            "gut\nGr\xC3\xBC\xC3\x9F"
            "e \xFF aus\n");
  now.erase(t.bad);
  EXPECT_TRUE(now == written);
  EXPECT_TRUE(Temporaries(t.root).empty());
}

// Named files go into the folder under their own names; two files with one name, and a folder
// without -r, are refused while the rest are converted; the output folder may lie in the tree
// (it is not walked); an output that is the input is refused.
TEST_F(FolderTool, NamesInTheOutputFolder) {
  fs::create_directories(dir.File("a"));
  fs::create_directories(dir.File("b"));
  WriteFile(dir.File("a/x.txt"), "Gruesse");
  WriteFile(dir.File("b/x.txt"), "Masse");
  WriteFile(dir.File("a/y.txt"), "Strasse");
  const std::string out = dir.File("a/out");
  auto r = RunTool({"-f", "ss", "-t", "utf8", "--output-dir", out + "/", dir.File("a/x.txt"),
                    dir.File("b/x.txt"), dir.File("a/y.txt"), dir.File("a/x.txt"), dir.File("b")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadFile(out + "/x.txt"),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  EXPECT_EQ(ReadFile(out + "/y.txt"),
            "Stra\xC3\x9F"
            "e");
  EXPECT_NE(r.err.find(dir.File("b/x.txt") + ": " + out + "/x.txt is also the output of " +
                       dir.File("a/x.txt") + "; not converted\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(dir.File("b") + ": is a directory\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2 converted, 0 skipped, 2 failed\n"), std::string::npos) << r.err;

  // Again into the same folder, from the tree that holds it: the folder's files are not
  // sources, and the outputs are replaced.
  r = RunTool({"-r", "-f", "ss", "-t", "utf8", "--output-dir", out, dir.File("a")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Files(out).size(), 2u);

  r = RunTool({"-f", "ss", "-t", "utf8", "--output-dir", dir.File("a"), dir.File("a/y.txt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zarvendi-convert: " + dir.File("a/y.txt") + ": is the input file " +
                       dir.File("a/y.txt") + "; not overwritten\n");
  EXPECT_EQ(ReadFile(dir.File("a/y.txt")), "Strasse");
}

// A folder walk takes no temporary of this program as an input: each is told on one line and
// left as it is, and a name only like one is converted.
TEST_F(FolderTool, TemporariesAreNeverInputs) {
  struct Case {
    const char* name;
    bool temporary;
  };
  const Case cases[] = {
      {".brief.txt.zarvendi-Ab12cD", true},  {".zarvendi-zz09ZZ", true},
      {"sub/.a.zarvendi-000000", true},      {".zarvendi-notes.txt", false},
      {"brief.txt.zarvendi-Ab12cD", false},  {".brief.txt.zarvendi-Ab1", false},
      {".brief.txt.zarvendi-Ab1-cD", false}, {"brief.txt", false},
  };
  const std::string root = dir.File("tree");
  fs::create_directories(root + "/sub");
  for (const Case& c : cases) WriteFile(root + "/" + c.name, "Strasse\n");
  for (const std::string mode : {"-i", "-n"}) {
    const auto r = RunTool({"-r", mode, "-f", "ss", "-t", "utf8", root});
    EXPECT_EQ(r.status, 0) << mode << r.err;
    for (const Case& c : cases) {
      const std::string path = root + "/" + c.name;
      const std::string told =
          "zarvendi-convert: " + path + ": leftover temporary, not converted\n";
      EXPECT_EQ(r.err.find(told) != std::string::npos, c.temporary) << mode << " " << c.name;
      EXPECT_EQ(r.out.find(path + ":") != std::string::npos, !c.temporary && mode == "-n")
          << c.name;
      if (mode == "-i") {
        const bool converted = !c.temporary;
        EXPECT_EQ(ReadFile(path), converted ? "Stra\xC3\x9F"
                                              "e\n"
                                            : "Strasse\n")
            << c.name;
      }
    }
  }
}

// A file name with control characters is quoted as the shell reads it back, as coreutils
// quotes it, in every line that names it: one line stays one line. Other names stay as
// they are.
TEST_F(ChangeReview, ControlCharactersInNamesAreQuoted) {
  struct Case {
    std::string name, shown;
  };
  const std::vector<Case> cases = {
      {"a\nb.txt", "'a'$'\\n''b.txt'"},       {"tab\there", "'tab'$'\\t''here'"},
      {"esc\x1B[31m", "'esc'$'\\033''[31m'"}, {"del\x7F\x01", "'del'$'\\177\\001'"},
      {"it's\r", "'it'\\''s'$'\\r'"},         {"mit leer's.txt", "mit leer's.txt"},
  };
  const std::string root = dir.File("names");
  fs::create_directory(root);
  for (const Case& c : cases) WriteFile(root + "/" + c.name, "Strasse \xFF\n");
  // --changes and -n on standard output, the failures on standard error.
  const auto r = RunTool({"-r", "-n", "--changes", "-f", "ss", "-t", "utf8", root});
  const auto failed = RunTool({"-r", "-n", "-f", "utf8", "-t", "windows", root});
  for (const Case& c : cases) {
    const std::string shown =
        c.shown.front() == '\'' ? "'" + root + "/" + c.shown.substr(1) : root + "/" + c.shown;
    EXPECT_NE(("\n" + r.out).find("\n" + shown + ":1: Strasse \xE2\x86\x92"), std::string::npos)
        << shown << "\n"
        << r.out;
    EXPECT_NE(failed.err.find("zarvendi-convert: " + shown + ":1:9: invalid UTF-8\n"),
              std::string::npos)
        << shown << "\n"
        << failed.err;
  }
  // Every line is a line of the run: 2 for each file, and 1 for each failure plus the sum.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2 * 6);
  EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 6 + 1);
}

// Standard input has one name in every line that tells of it: "standard input".
TEST_F(ChangeReview, StandardInputHasOneName) {
  struct Case {
    std::vector<std::string> args;
    std::string out, err;
  };
  const std::string out = dir.File("out.txt");
  const std::string changed =
      "standard input:1: Strasse \xE2\x86\x92 Stra\xC3\x9F"
      "e\n";
  const std::string counted = "standard input: ss \xE2\x86\x92 utf8, 1 letter changed\n";
  const std::vector<Case> cases = {
      {{"-n", "-"}, counted, ""},
      {{"-n", "--changes"}, changed + counted, ""},
      {{"-v", "-o", out, "--changes", "-"}, changed, "zarvendi-convert: " + counted},
      {{"-n", "-q", "-"}, counted, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-f", "ss", "-t", "utf8"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = RunTool(args, "Strasse\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err.substr(0, r.err.find("zarvendi-convert: 1 to convert")), c.err) << c.args[0];
  }
}

// --dry-run writes nothing, in every mode, and tells per file what would happen.
TEST_F(FolderTool, DryRunLeavesEveryFileUntouched) {
  const Tree t = MakeTree(dir);
  const auto before = Files(dir.Path());
  struct stat st {};
  ::stat((t.root + "/d0/s0/f0.txt").c_str(), &st);
  for (const auto& mode : std::vector<std::vector<std::string>>{
           {"-i"}, {"--output-dir", dir.File("out")}, {"-o", dir.File("joined.txt")}, {}}) {
    std::vector<std::string> args = {"--dry-run", "-r", "-f", "utf8", "-t", "windows", "-j", "2"};
    args.insert(args.end(), mode.begin(), mode.end());
    args.push_back(t.root);
    const auto r = RunTool(args);
    EXPECT_EQ(r.status, 1) << mode.size();  // the broken file would fail
    EXPECT_NE(r.out.find(t.root + "/d0/s0/f0.txt: utf8 \xE2\x86\x92 windows, "), std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("300 to convert, 1 skipped, 1 failed (nothing written)\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(Files(dir.Path()) == before) << mode.size();
    EXPECT_FALSE(fs::exists(dir.File("out")));
    EXPECT_FALSE(fs::exists(dir.File("joined.txt")));
  }
  struct stat after {};
  ::stat((t.root + "/d0/s0/f0.txt").c_str(), &after);
  EXPECT_EQ(after.st_ino, st.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
}

// --changes names every word whose characters changed, with its file and line, whether the
// text is written or not; -v and --dry-run count the letters changed.
TEST_F(ChangeReview, ListsChangedWordsWithFileAndLine) {
  std::string letter;
  for (int i = 1; i < 12; ++i) letter += "Zeile " + std::to_string(i) + " Michael Quelle\n";
  letter += "Der Kapitaen (ein Mann) sagt: \"Gruesse\" aus der Strasse!\n";
  const std::string brief = dir.File("brief.txt");
  WriteFile(brief, letter);
  const std::string expected = brief + ":12: Kapitaen \xE2\x86\x92 Kapit\xC3\xA4n\n" + brief +
                               ":12: Gruesse \xE2\x86\x92 Gr\xC3\xBC\xC3\x9F"
                               "e\n" +
                               brief +
                               ":12: Strasse \xE2\x86\x92 Stra\xC3\x9F"
                               "e\n";
  auto r = RunTool({"--dry-run", "--changes", "-f", "ss", "-t", "utf8", brief});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected + brief + ": ss \xE2\x86\x92 utf8, 4 letters changed\n");
  EXPECT_EQ(ReadFile(brief), letter);

  const std::string out = dir.File("out.txt");
  r = RunTool({"--changes", "-v", "-f", "auto", "-t", "utf8", "-o", out, brief});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "zarvendi-convert: " + brief + ": ss \xE2\x86\x92 utf8, 4 letters changed\n");

  // Back again: the same words, the other way round.
  r = RunTool({"-n", "--changes", "-f", "utf8", "-t", "ss", out});
  EXPECT_NE(r.out.find(out + ":12: Kapit\xC3\xA4n \xE2\x86\x92 Kapitaen\n"), std::string::npos)
      << r.out;
}

// What counts as changed for each kind of conversion: letters that only change their bytes
// are counted but no word is listed; a character left out (-c) or written otherwise is.
TEST_F(ChangeReview, EachKindOfConversion) {
  struct Case {
    std::vector<std::string> types;
    std::string text;
    std::string changes;  // the lines of --changes after "NAME:"
    int letters;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {{"-f", "dos", "-t", "windows"}, "Gr\x81\xE1" "e\n\x84", "", 3},
      {{"-f", "windows", "-t", "utf8"}, "Gr\xFC\xDF" "e", "", 2},
      {{"-f", "utf8", "-t", "utf8"}, "a\nGru\xCC\x88\xC3\x9F" "e", "2: Gru\xCC\x88\xC3\x9F" "e \xE2\x86\x92 Gr\xC3\xBC\xC3\x9F" "e\n", 1},
      {{"-c", "-f", "utf8", "-t", "windows"}, "5 \xE2\x82\xAC\xE2\x86\x92x Gr\xC3\xBC\xC3\x9F" "e", "1: \xE2\x82\xAC\xE2\x86\x92x \xE2\x86\x92 \xE2\x82\xAC" "x\n", 3},
      {{"-f", "sz", "-t", "ss"}, "Strasze Masze", "1: Strasze \xE2\x86\x92 Strasse\n1: Masze \xE2\x86\x92 Masse\n", 2},
      {{"-f", "utf8", "-t", "ss"}, "\xC3\x84rger \xC3\xBC" "ber \xC3\x9F", "1: \xC3\x84rger \xE2\x86\x92 Aerger\n1: \xC3\xBC" "ber \xE2\x86\x92 ueber\n1: \xC3\x9F \xE2\x86\x92 ss\n", 3},
      // Every character converts between code pages; é « » stay the same characters.
      {{"-f", "dos", "-t", "windows"}, "caf\x82 \xAE\x94\xAF", "", 1},
      // A transliteration in UTF-8 read as such: only the pair is a change.
      {{"-f", "ss", "-t", "windows"}, "Caf\xC3\xA9 \xE2\x80\x93 Strasse", "1: Strasse \xE2\x86\x92 Stra\xC3\x9F" "e\n", 1},
      // Stand-ins: each character paired with its own, punctuation kept in the word.
      {{"--substitute", "-f", "utf8", "-t", "dos"}, "a\xE2\x80\xA6" "b \xE2\x80\x9EZum\xE2\x80\x9C, 5 \xE2\x82\xAC Gr\xC3\xBC\xC3\x9F" "e",
       "1: a\xE2\x80\xA6" "b \xE2\x86\x92 a...b\n1: \xE2\x80\x9EZum\xE2\x80\x9C, \xE2\x86\x92 \"Zum\",\n1: \xE2\x82\xAC \xE2\x86\x92 EUR\n", 6},
      // A repaired text: its Windows line is read as Windows, so K\xF6ln is no change of a word.
      {{"--repair", "-f", "auto", "-t", "utf8"}, "Gruesse \xC3\xA9\nK\xF6ln Strasse\n",
       "1: Gruesse \xE2\x86\x92 Gr\xC3\xBC\xC3\x9F" "e\n2: Strasse \xE2\x86\x92 Stra\xC3\x9F" "e\n", 4},
  };
  // clang-format on
  const std::string file = dir.File("t.txt");
  for (const auto& c : cases) {
    WriteFile(file, c.text);
    std::vector<std::string> args = {"-n", "--changes"};
    args.insert(args.end(), c.types.begin(), c.types.end());
    args.push_back(file);
    const auto r = RunTool(args);
    EXPECT_EQ(r.status, 0) << c.types[1] << ": " << r.err;
    std::string expected;
    for (std::size_t at = 0; at < c.changes.size();) {
      const std::size_t end = c.changes.find('\n', at) + 1;
      expected += file + ":" + c.changes.substr(at, end - at);
      at = end;
    }
    const std::string count = ", " + std::to_string(c.letters) +
                              (c.letters == 1 ? " letter changed\n" : " letters changed\n");
    ASSERT_GE(r.out.size(), expected.size());
    EXPECT_EQ(r.out.substr(0, expected.size()), expected) << c.types[1] << " " << c.types.back();
    EXPECT_EQ(r.out.substr(r.out.size() - count.size()), count) << r.out;
  }
}

// Lines and words are counted right across the pieces the engine reads in, and a word longer
// than is shown is compared whole: a change at its very end is found.
TEST_F(ChangeReview, LongTextsAndLongWords) {
  std::string text;
  for (int i = 1; i < 30000; ++i) text += "Haus und Hof, Garten 12\n";
  text += std::string(200000, 'x') + "\xC3\xA4\n";
  text +=
      "Stra\xC3\x9F"
      "e\n";
  const std::string file = dir.File("long.txt");
  WriteFile(file, text);
  const auto r = RunTool({"-n", "--changes", "-f", "utf8", "-t", "ss", file});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string shown = std::string(120, 'x') + "\xE2\x80\xA6";  // cut, with an ellipsis
  EXPECT_EQ(r.out, file + ":30000: " + shown + " \xE2\x86\x92 " + shown + "\n" + file +
                       ":30001: Stra\xC3\x9F"
                       "e \xE2\x86\x92 Strasse\n" +
                       file + ": utf8 \xE2\x86\x92 ss, 2 letters changed\n");
}

TEST_F(FolderTool, Version) {
  const auto r = RunTool({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "zarvendi-convert " ZARVENDI_VERSION "\n");
}

// -i keeps the owner, the mode and every extended attribute, the ACL among them; -p keeps the
// times as well, without it the file gets new ones.
TEST_F(KeptAttributes, InPlaceKeepsAttributesAndWithPTheTimes) {
  const std::string file = dir.File("a.txt");
  WriteFile(file,
            "Gr\x81\xE1"
            "e");
  const std::string value = "Notiz \x01\x02";
  if (::setxattr(file.c_str(), "user.zarvendi.note", value.data(), value.size(), 0) != 0)
    GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
  // An ACL that gives uid 12345 read access: version 2, then (tag, perm, id) entries.
  const std::uint8_t acl[] = {2,    0,    0,    0,    1,    0,    6,    0,    0xFF, 0xFF, 0xFF,
                              0xFF, 2,    0,    4,    0,    0x39, 0x30, 0,    0,    4,    0,
                              4,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0,    4,    0,    0xFF,
                              0xFF, 0xFF, 0xFF, 0x20, 0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF};
  const bool hasAcl = ::setxattr(file.c_str(), "system.posix_acl_access", acl, sizeof acl, 0) == 0;
  ::chmod(file.c_str(), hasAcl ? 0640 : 0604);
  std::uint8_t aclBefore[128];
  const ssize_t aclSize =
      hasAcl ? ::getxattr(file.c_str(), "system.posix_acl_access", aclBefore, sizeof aclBefore) : 0;
  const timespec old[2] = {{1000000000, 0}, {1200000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
  struct stat before {};
  ::stat(file.c_str(), &before);

  auto r = RunTool({"-i", "-p", "-f", "dos", "-t", "windows", file});
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat after {};
  ::stat(file.c_str(), &after);  // before reading it, which may set its access time
  EXPECT_EQ(ReadFile(file),
            "Gr\xFC\xDF"
            "e");
  EXPECT_NE(after.st_ino, before.st_ino) << "not replaced";
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_mtim.tv_sec, 1200000000);
  EXPECT_EQ(after.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(after.st_atim.tv_sec, 1000000000);
  char got[64] = {};
  EXPECT_EQ(::getxattr(file.c_str(), "user.zarvendi.note", got, sizeof got),
            static_cast<ssize_t>(value.size()));
  EXPECT_EQ(std::string(got, value.size()), value);
  if (hasAcl) {
    std::uint8_t gotAcl[128];
    const ssize_t n = ::getxattr(file.c_str(), "system.posix_acl_access", gotAcl, sizeof gotAcl);
    ASSERT_EQ(n, aclSize);
    EXPECT_EQ(std::memcmp(gotAcl, aclBefore, static_cast<std::size_t>(n)), 0);
  }

  // Without -p the file is new in time, but keeps the rest.
  WriteFile(dir.File("b.txt"),
            "Gr\x81\xE1"
            "e");
  ::setxattr(dir.File("b.txt").c_str(), "user.zarvendi.note", "x", 1, 0);
  ::utimensat(AT_FDCWD, dir.File("b.txt").c_str(), old, 0);
  r = RunTool({"-i", "-f", "dos", "-t", "windows", dir.File("b.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  ::stat(dir.File("b.txt").c_str(), &after);
  EXPECT_GT(after.st_mtim.tv_sec, 1200000000);
  EXPECT_EQ(::getxattr(dir.File("b.txt").c_str(), "user.zarvendi.note", got, sizeof got), 1);

  // --output-dir -p gives the output the source's times.
  WriteFile(dir.File("c.txt"),
            "Gr\x81\xE1"
            "e");
  ::utimensat(AT_FDCWD, dir.File("c.txt").c_str(), old, 0);
  r = RunTool(
      {"-p", "-f", "dos", "-t", "windows", "--output-dir", dir.File("out"), dir.File("c.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  ::stat(dir.File("out/c.txt").c_str(), &after);
  EXPECT_EQ(after.st_mtim.tv_sec, 1200000000);
}

// Ended by SIGTERM while two files are being written at once, the run leaves neither
// temporary behind (the clean-up holds several).
TEST_F(FolderTool, SignalRemovesEveryPendingTemporary) {
  std::string dos, windows;
  test::DosText(24u << 20, &dos, &windows);
  fs::create_directory(dir.File("in"));
  WriteFile(dir.File("in/a.txt"), dos);
  WriteFile(dir.File("in/b.txt"), dos);
  const std::string out = dir.File("out");
  bool caught = false;
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    fs::remove_all(out);
    test::RunOptions options;
    options.whileRunning = [&](pid_t pid) {
      for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
          return;
        if (Temporaries(out).size() == 2) break;
      }
      ::kill(pid, SIGTERM);
      caught = true;
    };
    const auto r = RunTool(
        {"-r", "-j", "2", "-f", "dos", "-t", "windows", "--output-dir", out, dir.File("in")}, "",
        options);
    if (!caught) continue;
    EXPECT_EQ(r.status, 128 + SIGTERM);
    EXPECT_TRUE(Temporaries(out).empty()) << Temporaries(out).front();
  }
  EXPECT_TRUE(caught) << "never two temporaries at once";
}

// -r -i flushes the files it replaces in groups by default, each one with --sync, none with
// --no-sync: all three leave every file converted and no temporary behind. So does --detect
// -r, which names every file it looks at.
TEST_F(FolderTool, EveryWayOfFlushingReplacesEveryFile) {
  const Tree t = MakeTree(dir);
  fs::remove(t.root + "/" + t.bad);
  fs::remove(t.root + "/d7/pipe");
  fs::remove(t.root + "/d2/link");
  const auto before = Files(t.root);
  const auto reference =
      RunTool({"-r", "--output-dir", dir.File("ref"), "-f", "utf8", "-t", "windows", t.root});
  ASSERT_EQ(reference.status, 0) << reference.err;
  const auto expected = Files(dir.File("ref"));
  for (const std::string way : {"--sync", "--no-sync", ""}) {
    fs::remove_all(dir.File("copy"));
    fs::copy(t.root, dir.File("copy"), fs::copy_options::recursive);
    std::vector<std::string> args = {"-r", "-i", "-j2", "-f", "utf8", "-t", "windows"};
    if (!way.empty()) args.push_back(way);
    args.push_back(dir.File("copy"));
    const auto r = RunTool(args);
    EXPECT_EQ(r.status, 0) << way << ": " << r.err;
    EXPECT_NE(r.err.find("300 converted, 0 skipped, 0 failed"), std::string::npos) << r.err;
    EXPECT_TRUE(Files(dir.File("copy")) == expected) << way;
    EXPECT_TRUE(Temporaries(dir.File("copy")).empty()) << way;
  }
  const auto detect = RunTool({"--detect", "-r", t.root});
  EXPECT_EQ(detect.status, 0) << detect.err;
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = detect.out.find('\n', at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, before.size());
  EXPECT_EQ(detect.out.rfind(t.root + "/", 0), 0u) << detect.out;
}

}  // namespace
}  // namespace zv
