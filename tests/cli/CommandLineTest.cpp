// The option parser of zarvendi-convert, called directly: what a command line sets, and the
// one-line reason for each kind of bad usage.
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zv::cli {
namespace {

// Parses args (without the program's name); the reason of a refusal in *error.
std::optional<CommandLine> Parse(std::vector<std::string> args, std::string* error) {
  args.insert(args.begin(), "zarvendi-convert");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(args.size()), argv.data(), error);
}

// What a parsed command line asks for, in a few words: the action, the types, every option
// that is on, the values, then the inputs.
std::string Described(const CommandLine& cl) {
  static const char* const kActions[] = {"convert", "inspect", "list", "help", "version"};
  std::string d = kActions[static_cast<int>(cl.action)];
  if (cl.from) d += " from=" + TypeName(*cl.from, cl.fromEncoding);
  if (cl.to) d += " to=" + TypeName(*cl.to, cl.toEncoding);
  if (cl.CodePage() != 850) d += " cp" + std::to_string(cl.CodePage());
  const std::pair<bool, const char*> flags[] = {{cl.omitUnconvertible, "c"},
                                                {cl.substitute, "substitute"},
                                                {cl.recursive, "r"},
                                                {cl.dryRun, "n"},
                                                {cl.quiet, "q"},
                                                {cl.verbose, "v"},
                                                {cl.inPlace, "i"},
                                                {cl.preserveTimes, "p"},
                                                {cl.changes, "changes"},
                                                {cl.detect, "detect"},
                                                {cl.stats, "stats"},
                                                {cl.binary, "binary"},
                                                {cl.capitals, "capitals"},
                                                {cl.swiss, "swiss"},
                                                {cl.lettersOnly, "letters-only"},
                                                {cl.repair, "repair"}};
  for (const auto& [on, name] : flags)
    if (on) d += std::string(" ") + name;
  if (cl.progress != CommandLine::Progress::Auto)
    d += cl.progress == CommandLine::Progress::On ? " progress" : " no-progress";
  if (cl.jobs) d += " j=" + std::to_string(cl.jobs);
  if (cl.output) d += " o=" + *cl.output;
  if (cl.outputDir) d += " dir=" + *cl.outputDir;
  for (const auto& file : cl.keepWordFiles) d += " keep=" + file;
  for (const auto& in : cl.inputs) d += " [" + in + "]";
  return d;
}

TEST(CommandLine, WhatTheOptionsSet) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  const std::vector<Case> cases = {
      // Short flags combined, and a value joined to the last of them.
      {{"-rn", "-f", "dos", "-t", "utf8", "d"}, "convert from=dos to=utf8 r n [d]"},
      {{"-cqfutf8", "-tcp437"}, "convert from=utf8 to=dos cp437 c q"},
      {{"-vnj2", "-fss", "-t", "windows", "a"}, "convert from=ss to=windows n v j=2 [a]"},
      {{"-rip", "-f", "dos", "-t", "utf8", "d"}, "convert from=dos to=utf8 r i p [d]"},
      // iconv's names: --from-code, --to-code (and their abbreviations), -s and --silent.
      {{"--from-code=latin1", "--to-code", "utf8", "-s"}, "convert from=windows to=utf8 cp28591 q"},
      {{"--from-c", "cp858", "--to-co=ss:utf8", "--silent"}, "convert from=dos to=ss:utf8 cp858 q"},
      {{"-sc", "-f", "utf8", "-t", "ISO-8859-15"}, "convert from=utf8 to=windows cp28605 c q"},
      // One side asks for a table, the other takes it too.
      {{"-f", "1252", "-t", "cp437"}, "convert from=windows to=dos cp437"},
      // --opt=value, --opt value and abbreviations of long options alike.
      {{"--from=ss:utf8", "--to", "sz:dos", "--jobs=3", "--in-place", "a"},
       "convert from=ss:utf8 to=sz:dos i j=3 [a]"},
      {{"--fr=dos", "--to=utf8", "--verb", "--output-d=out", "--pres", "a"},
       "convert from=dos to=utf8 v p dir=out [a]"},
      {{"-f", "ss", "-t", "utf8", "--keep-words=a.txt", "--keep-words", "b.txt", "--capitals"},
       "convert from=ss to=utf8 capitals keep=a.txt keep=b.txt"},
      // Inputs between options keep their order; "-" is one; after "--" nothing is an option.
      {{"a", "-f", "dos", "b", "-t", "utf8", "-", "--", "-i", "--help"},
       "convert from=dos to=utf8 [a] [b] [-] [-i] [--help]"},
      // The last of --progress and --no-progress counts.
      {{"-f", "dos", "-t", "utf8", "--progress", "--no-progress"},
       "convert from=dos to=utf8 no-progress"},
      {{"-f", "dos", "-t", "utf8", "--changes", "-o", "out"},
       "convert from=dos to=utf8 changes o=out"},
      {{"--detect", "--stats", "a"}, "inspect detect stats [a]"},
      {{"--detect", "--no-progress"}, "inspect detect no-progress"},
      // --help, --version and --list win over everything else on the line.
      {{"--version", "--verbose"}, "version v"},
      {{"--detect", "-f", "dos", "--help"}, "help from=dos detect"},
      {{"-l", "-c", "--substitute"}, "list c substitute"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto cl = Parse(c.args, &error);
    ASSERT_TRUE(cl) << c.want << ": " << error;
    EXPECT_EQ(Described(*cl), c.want);
  }
}

TEST(CommandLine, BadUsageIsOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  const std::vector<std::string> convert = {"-f", "dos", "-t", "utf8"};
  auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), convert.begin(), convert.end());
    return more;
  };
  const std::vector<Case> cases = {
      {{"-x"}, "unknown option '-x' (see --help)"},
      {{"-rx"}, "unknown option '-x' (see --help)"},
      {{"--nope"}, "unknown option '--nope' (see --help)"},
      {{"--nope=1"}, "unknown option '--nope' (see --help)"},
      {{"--quiet=yes"}, "option --quiet takes no value"},
      {{"--out", "x"}, "option '--out' is ambiguous (--output, --output-dir)"},
      {{"-f"}, "option -f needs a type"},
      {{"--to"}, "option --to needs a type"},
      {{"--to-code"}, "option --to-code needs a type"},
      {{"--from-c"}, "option --from-code needs a type"},
      {{"--fr"}, "option --from needs a type"},
      {{"--silent=1"}, "option --silent takes no value"},
      {{"-s", "--detect", "-f", "dos"}, "--detect cannot be combined with -f or -q"},
      {{"-f", "cp858", "-t", "latin9"},
       "the source and the target name two different tables (code page 858, ISO-8859-15): "
       "convert through utf8"},
      {{"-f", "ss:cp437", "-t", "latin1"},
       "the source and the target name two different tables (code page 437, ISO-8859-1): "
       "convert through utf8"},
      {{"-f", "ss:ascii", "-t", "utf8"},
       "ascii is a target only: read an ASCII text as utf8 or windows"},
      {{"-f", "ss", "-t", "utf8", "--keep-words", "-"},
       "--keep-words needs a file: standard input is the text"},
      {with({"-o"}), "option -o needs a file name"},
      {with({"--output="}), "option --output needs a file name"},
      {with({"--output-dir="}), "option --output-dir needs a folder"},
      {with({"-j0", "-i", "a"}), "option -j needs a number from 1 to 128"},
      {with({"--jobs=129", "-i", "a"}), "option --jobs needs a number from 1 to 128"},
      {with({"--jo", "--5", "-i", "a"}), "option --jobs needs a number from 1 to 128"},
      {with({"-j", "x", "-i", "a"}), "option -j needs a number from 1 to 128"},
      {{"-f", "latin2"}, "unknown source type 'latin2' (see --list)"},
      {{"-t", "auto"}, "'auto' is a source type only"},
      {with({"-o", "a", "-o", "b"}), "only one output file may be given"},
      // The conflicts of the table.
      {{"--detect", "-j3", "-q", "-v"}, "--detect cannot be combined with -j, -v or -q"},
      {{"--stats", "-f", "dos", "--binary"}, "--stats cannot be combined with -f or --binary"},
      {with({"-c", "--substitute"}), "-c cannot be combined with --substitute"},
      {with({"--letters-only", "--repair"}), "--letters-only cannot be combined with --repair"},
      {with({"-io", "b", "a"}), "-i cannot be combined with -o"},
      {with({"--output-dir", "d", "-i", "a"}), "--output-dir cannot be combined with -i"},
      {with({"-r", "a"}), "-r needs -i, --output-dir, -n or --detect"},
      {with({"--sync", "--no-sync", "a"}), "--sync cannot be combined with --no-sync"},
      {{"--detect", "--rules-only", "a"}, "--detect cannot be combined with --rules-only"},
      {with({"-p", "-n", "a"}), "-p needs -i or --output-dir"},
      {with({"--changes", "a"}), "--changes needs -o, -i, --output-dir or -n"},
      // What depends on the values.
      {{"-f", "dos"}, "missing target type (-t)"},
      {with({"--changes", "-o", "-"}),
       "--changes prints to standard output, where the text goes: use -o, -i, --output-dir or "
       "--dry-run"},
      {{"--letters-only", "-f", "ss:utf8", "-t", "dos"},
       "--letters-only leaves every other byte as it is: it takes no FORM:ENCODING"},
      {with({"-i"}), "-i needs the names of the files to convert"},
      {with({"-i", "a", "-"}), "-i cannot convert standard input"},
      {with({"--output-dir", "d", "-"}), "--output-dir cannot convert standard input"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Parse(c.args, &error)) << c.reason;
    EXPECT_EQ(error, c.reason);
  }
}

}  // namespace
}  // namespace zv::cli
