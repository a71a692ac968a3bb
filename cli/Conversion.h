// How zarvendi-convert converts one input: a stream job over the input's endpoint and a
// descriptor, and, when asked, a look at what changed (WordChanges) as the text streams past.
#pragma once

#include <cstdint>
#include <string>

#include "cli/CommandLine.h"
#include "cli/InputFile.h"
#include "engine/ConversionJob.h"
#include "engine/TextTypes.h"
#include "engine/restore/RestoreOptions.h"

namespace zv::cli {

class ProgressBar;

struct Settings {
  TextType from = TextTypes::Autodetect;
  TextType to = TextTypes::Autodetect;
  // A transliteration's encoding as named ("ss:utf8"), or Autodetect.
  TextType fromEncoding = TextTypes::Autodetect;
  TextType toEncoding = TextTypes::Autodetect;
  std::int32_t codePage = 850;
  ConversionJob::Unconvertible unconvertible = ConversionJob::Unconvertible::Fail;
  bool lettersOnly = false;  // --letters-only
  bool repair = false;       // --repair
  RestoreOptions restore;    // --capitals, --swiss, --keep-words
  bool binary = false;       // --binary
  CommandLine::Progress progress = CommandLine::Progress::Auto;
  bool stderrIsTerminal = false;
  bool stdoutIsTerminal = false;
  ProgressBar* bar = nullptr;  // nullptr: no bar (several files at once)
  bool changes = false;        // --changes: print each changed word
  bool count = false;          // count the letters changed (-v, --dry-run)
  bool quiet = false;          // -q
};

// What a conversion did.
struct Outcome {
  TextType from = TextTypes::Autodetect;  // the source type, as detected for -f auto
  std::uint64_t letters = 0;              // letters changed, when counted
};

// Converts `in` onto the descriptor destFd (-1: onto nothing, for --dry-run); destName is the
// target's name in messages. False with a one-line reason on failure; what was converted before
// a failure stays written, as with a file job. A source of type auto that detection finds no
// German form in (unknown) is refused before anything is written. With --changes each changed word
// is printed as "NAME:LINE: FROM → TO".
bool ConvertInput(Input& in, int destFd, const std::string& destName, const Settings& s,
                  Outcome* outcome, std::string* error);

// "NAME: ss → utf8, 3 letters changed".
std::string OutcomeLine(const std::string& name, const Outcome& o, TextType to);

// The line for a binary file that is skipped.
void SayBinarySkipped(const std::string& name);

}  // namespace zv::cli
