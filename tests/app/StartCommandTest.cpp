/*
 * Checks how ParseStartCommand turns an argument list into mode, shell command and names. Parse
 * puts the program name in front of each list, so the tables hold just what follows it on a
 * command line. The first table covers the switches that may stand beside a file name, the second
 * the switches that count only in first place, and the last test the names after /pt. No mode is
 * run; a failing row prints its arguments.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/ZarvendiApp.h"

namespace zv {
namespace {

StartCommand Parse(std::vector<const char*> args) {
  // args is a copy, so the caller's row stays as it was. {"/p", "a.ctl"} reaches the parser as
  // argc 3 with the program name at index 0.
  args.insert(args.begin(), "zarvendi");
  return ParseStartCommand(static_cast<int>(args.size()), args.data());
}

TEST(StartCommand, ModeFileAndCommand) {
  // clang-format off
  struct Case {
    std::vector<const char*> args;
    // The case of letters matters for p, pt and dde: "/P" is no print switch, and the file beside
    // it makes a batch start. The words unregister and automation ignore case. "/embeddingX" still
    // starts automation, while "/unregisterx" is no longer a known switch.
    StartMode mode;
    ShellCommand command;
    const char* file;
  } cases[] = {
      {{}, StartMode::Dialog, ShellCommand::None, ""},
      {{"auftrag.ctl"}, StartMode::Batch, ShellCommand::Open, "auftrag.ctl"},
      {{"/home/anna/auftrag.ctl"}, StartMode::Batch, ShellCommand::Open, "/home/anna/auftrag.ctl"},
      {{"a.ctl", "b.ctl"}, StartMode::Batch, ShellCommand::Open, "a.ctl"},
      {{"/p", "a.ctl"}, StartMode::Dialog, ShellCommand::Print, "a.ctl"},
      {{"a.ctl", "-p"}, StartMode::Dialog, ShellCommand::Print, "a.ctl"},
      {{"/P", "a.ctl"}, StartMode::Batch, ShellCommand::Open, "a.ctl"},
      {{"-dde", "a.ctl"}, StartMode::Dialog, ShellCommand::DDE, "a.ctl"},
      {{"-DDE", "a.ctl"}, StartMode::Batch, ShellCommand::Open, "a.ctl"},
      {{"/PT", "a.ctl"}, StartMode::Batch, ShellCommand::Open, "a.ctl"},
      {{"/Unregister"}, StartMode::Dialog, ShellCommand::Unregister, ""},
      {{"-UNREGSERVER", "a.ctl"}, StartMode::Dialog, ShellCommand::Unregister, "a.ctl"},
      {{"/unregisterx", "a.ctl"}, StartMode::Batch, ShellCommand::Open, "a.ctl"},
      {{"-automation"}, StartMode::Automation, ShellCommand::None, ""},
      {{"/EMBEDDING"}, StartMode::Automation, ShellCommand::None, ""},
      {{"a.ctl", "-Automation"}, StartMode::Automation, ShellCommand::Open, "a.ctl"},
      {{"/embeddingX"}, StartMode::Automation, ShellCommand::None, ""},
      {{"/Automat"}, StartMode::Dialog, ShellCommand::None, ""},
      {{"--automation"}, StartMode::Automation, ShellCommand::None, ""},
      {{"--p", "a.ctl"}, StartMode::Batch, ShellCommand::Open, "a.ctl"},
      {{"-x", "/y"}, StartMode::Dialog, ShellCommand::None, ""},
      // A file name that merely holds a switch word is a file name.
      {{"/daten/-automation/x.ctl"}, StartMode::Batch, ShellCommand::Open,
       "/daten/-automation/x.ctl"},
      {{"", "b.ctl"}, StartMode::Batch, ShellCommand::Open, "b.ctl"},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::string line;
    // The brackets keep an empty argument visible: {"", "b.ctl"} prints as " [] [b.ctl]".
    for (const char* a : c.args) line += std::string(" [") + a + "]";
    const StartCommand got = Parse(c.args);
    EXPECT_EQ(got.mode, c.mode) << line;
    EXPECT_EQ(got.command, c.command) << line;
    EXPECT_EQ(got.fileName, c.file) << line;
  }
}

TEST(StartCommand, OnlyTheExactSwitchesFirstSelectOpenHelpAndVersion) {
  struct Case {
    std::vector<const char*> args;
    StartMode mode;
    // Filled after a leading "--open" only, and then file stays empty. A bare "--open" gives the
    // dialog mode with an empty list.
    std::vector<std::string> openFiles;
    const char* file;
  } cases[] = {
      {{"--open", "/a/x.txt", "y.txt"}, StartMode::Dialog, {"/a/x.txt", "y.txt"}, ""},
      // After "--open" every argument is a file, switch words included.
      {{"--open", "-Automation", "/p"}, StartMode::Dialog, {"-Automation", "/p"}, ""},
      {{"--open"}, StartMode::Dialog, {}, ""},
      {{"--help"}, StartMode::Help, {}, ""},
      {{"--version", "a.ctl"}, StartMode::Version, {}, ""},
      // Other spellings and places keep what they meant before.
      {{"-open", "a.ctl"}, StartMode::Batch, {}, "a.ctl"},
      {{"--Open", "a.ctl"}, StartMode::Batch, {}, "a.ctl"},
      {{"a.ctl", "--open", "b.txt"}, StartMode::Batch, {}, "a.ctl"},
      {{"a.ctl", "--help"}, StartMode::Batch, {}, "a.ctl"},
      {{"-help"}, StartMode::Dialog, {}, ""},
      {{"-Automation", "--version"}, StartMode::Automation, {}, ""},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const char* a : c.args) line += std::string(" [") + a + "]";
    const StartCommand got = Parse(c.args);
    EXPECT_EQ(got.mode, c.mode) << line;
    EXPECT_EQ(got.openFiles, c.openFiles) << line;
    EXPECT_EQ(got.fileName, c.file) << line;
  }
}

TEST(StartCommand, PrintToTakesThreeFollowingNames) {
  // The first name after /pt becomes the file name and the next three go into printTo in their
  // order. The fifth, "mehr", is dropped.
  const StartCommand c = Parse({"/pt", "a.ctl", "Drucker", "Treiber", "Port", "mehr"});
  EXPECT_EQ(c.mode, StartMode::Dialog);
  EXPECT_EQ(c.command, ShellCommand::PrintTo);
  EXPECT_EQ(c.fileName, "a.ctl");
  EXPECT_EQ(c.printTo, (std::vector<std::string>{"Drucker", "Treiber", "Port"}));
  // Without "pt" later names are ignored.
  EXPECT_TRUE(Parse({"a.ctl", "Drucker"}).printTo.empty());
}

}  // namespace
}  // namespace zv
