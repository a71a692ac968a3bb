// zarvendi-convert's restore options: --capitals, --keep-words (several lists add up), --swiss,
// and a list built from --changes as the manual page shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/ToolRunner.h"

namespace zv {
namespace {

using test::RunTool;
using test::WriteFile;
using RestoreOptionsTool = test::ToolTest;

// Every row converts the same text, so a difference from the first row, which has no options,
// comes from that row's options alone.
TEST_F(RestoreOptionsTool, OptionsOnTheCommandLine) {
  // One list has a comment on a line of its own, the other after a word; neither may disturb the
  // reading of the words.
  WriteFile(dir.File("namen.txt"), "# Namen\nDaemon\n");
  WriteFile(dir.File("orte.txt"), "Oelde  # in Westfalen\n");
  // Each word reacts to a different option: MUELLER changes only with --capitals, Strasse stays
  // only with --swiss, and the mail address is altered only by --rules-only. Daemon and Oelde
  // stand in separate lists, so a second --keep-words that replaced the first would turn Daemon
  // into Dämon.
  const std::string text = "MUELLER Mueller Daemon Oelde Strasse Kaese michael@guug.de\n";
  struct Case {
    std::vector<std::string> options;
    std::string expected;
  } cases[] = {
      {{}, "MUELLER Müller Dämon Ölde Straße Käse michael@guug.de\n"},
      {{"--capitals"}, "MÜLLER Müller Dämon Ölde Straße Käse michael@guug.de\n"},
      {{"--swiss"}, "MUELLER Müller Dämon Ölde Strasse Käse michael@guug.de\n"},
      {{"--keep-words", dir.File("namen.txt"), "--keep-words=" + dir.File("orte.txt")},
       "MUELLER Müller Daemon Oelde Straße Käse michael@guug.de\n"},
      {{"--rules-only"}, "MUELLER Müller Dämon Ölde Straße Käse michäl@guug.de\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-f", "ss", "-t", "utf8"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = RunTool(args, text);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.expected) << (c.options.empty() ? "none" : c.options[0]);
  }
}

TEST_F(RestoreOptionsTool, BadListsAreUsageErrors) {
  WriteFile(dir.File("kaputt.txt"), "Daemon\nzwei Woerter\n");
  auto r = RunTool({"-f", "ss", "-t", "utf8", "--keep-words", dir.File("kaputt.txt")}, "Kaese");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "zarvendi-convert: " + dir.File("kaputt.txt") + ":2: not one word\n");
  r = RunTool({"-f", "ss", "-t", "utf8", "--keep-words", dir.File("fehlt.txt")}, "Kaese");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  r = RunTool({"--detect", "--capitals"}, "Kaese");
  EXPECT_EQ(r.status, 2);
}

// The manual page's recipe: the changed words of a dry run, reduced to their source form, are
// a list that keeps every one of them.
TEST_F(RestoreOptionsTool, ListFromChanges) {
  WriteFile(dir.File("brief.txt"), "Lieber Michael,\ndie Daemonen und der Kapitaen\n");
  const auto changes =
      RunTool({"-n", "--changes", "-f", "ss", "-t", "utf8", dir.File("brief.txt")});
  ASSERT_EQ(changes.status, 0) << changes.err;
  // Searched without its folder, as the test's directory differs from run to run.
  EXPECT_NE(changes.out.find("brief.txt:2: Kapitaen \xE2\x86\x92 Kapit\xC3\xA4n"),
            std::string::npos)
      << changes.out;
  std::string list;
  for (std::size_t at = 0; at < changes.out.size();) {
    const std::size_t end = changes.out.find('\n', at);
    const std::string line = changes.out.substr(at, end - at);
    // A last line without a newline must end the loop here: npos + 1 wraps to 0 and would start
    // over.
    at = end == std::string::npos ? changes.out.size() : end + 1;
    // In "brief.txt:2: Kapitaen → Kapitän" the first space is at 12 and the arrow's leading space
    // at 21, so 8 characters from 13 give "Kapitaen". This needs a path without spaces.
    const std::size_t space = line.find(' ');
    const std::size_t arrow = line.find(" \xE2\x86\x92");
    if (space != std::string::npos && arrow != std::string::npos)
      list += line.substr(space + 1, arrow - space - 1) + "\n";
  }
  WriteFile(dir.File("liste.txt"), list);
  const auto kept = RunTool(
      {"-f", "ss", "-t", "utf8", "--keep-words", dir.File("liste.txt"), dir.File("brief.txt")});
  EXPECT_EQ(kept.status, 0) << kept.err;
  // Comparing the whole text also covers Daemonen, which the search above does not look for.
  EXPECT_EQ(kept.out, "Lieber Michael,\ndie Daemonen und der Kapitaen\n");
}

}  // namespace
}  // namespace zv
