// The command line of zarvendi-convert.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/CodePageTable.h"
#include "engine/TextTypes.h"

namespace zv::cli {

struct CommandLine {
  enum class Action { Convert, Inspect, List, Help, Version };
  Action action = Action::Convert;
  std::optional<TextType> from;
  std::optional<TextType> to;
  // The encoding that a transliteration names after its colon ("ss:utf8"); Autodetect when it
  // names none: found from the text (source) or the source's (target).
  TextType fromEncoding = TextTypes::Autodetect;
  TextType toEncoding = TextTypes::Autodetect;
  // The table that each side's name asked for (cp437 asks for 437, latin1 for ISO-8859-1), a
  // CodePageTable number.
  std::int32_t fromCodePage = 850;
  std::int32_t toCodePage = 850;
  bool omitUnconvertible = false;     // -c
  bool substitute = false;            // --substitute: a plain stand-in for what the target lacks
  bool lettersOnly = false;           // --letters-only: only the seven letters change
  bool repair = false;                // --repair: a mixed text converts line by line
  std::optional<std::string> output;  // -o; standard output when absent or "-"
  bool detect = false;                // --detect
  bool stats = false;                 // --stats
  bool inPlace = false;               // -i, --in-place
  bool binary = false;                // --binary: named files with NUL bytes are converted too
  enum class Progress { Auto, On, Off };
  Progress progress = Progress::Auto;    // --progress, --no-progress
  std::vector<std::string> inputs;       // empty or "-": standard input
  std::optional<std::string> outputDir;  // --output-dir: each file converted into DIR
  bool recursive = false;                // -r: a folder stands for the files below it
  int jobs = 0;                          // -j: files converted at once; 0: one per processor
  bool quiet = false;                    // -q: no summary, no lines for skipped files
  bool verbose = false;                  // -v: each file's type and letters changed
  bool dryRun = false;                   // -n: nothing written, what would happen printed
  bool changes = false;                  // --changes: every changed word with file and line
  bool preserveTimes = false;            // -p: -i and --output-dir keep the times
  // Restoring a transliteration: --capitals, --swiss, and the lists of --keep-words FILE.
  bool capitals = false;
  bool swiss = false;
  std::vector<std::string> keepWordFiles;
  bool rulesOnly = false;  // --rules-only: addresses and file names are restored too
  // Flushing written files to the disk: --sync each one, --no-sync none; by default replacing
  // files in groups, new files once at the end.
  bool syncEach = false;
  bool noSync = false;

  static constexpr int kMaxJobs = 128;

  // Each file converted into a file of its own (-i, --output-dir), or only looked at
  // (--dry-run), instead of all joined into one output.
  bool FileByFile() const { return inPlace || outputDir.has_value() || dryRun; }

  // The table that the conversion reads and writes its code page with: the one that a side
  // asked for (the parser refuses two different ones).
  std::int32_t CodePage() const {
    return CodePageTable::Join(fromCodePage, toCodePage).value_or(850);
  }
};

// Parses argv. On bad usage returns std::nullopt and sets *error to a one-line reason.
std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string* error);

// The text of --help.
std::string UsageText();

}  // namespace zv::cli
