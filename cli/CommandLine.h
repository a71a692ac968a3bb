// The command line of zarvendi-convert.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/TextTypes.h"

namespace zv::cli {

struct CommandLine {
  enum class Action { Convert, Inspect, List, Help };
  Action action = Action::Convert;
  std::optional<TextType> from;
  std::optional<TextType> to;
  std::optional<std::string> output;  // -o; standard output when absent
  bool detect = false;                // --detect
  bool stats = false;                 // --stats
  bool inPlace = false;               // -i, --in-place
  enum class Progress { Auto, On, Off };
  Progress progress = Progress::Auto;  // --progress, --no-progress
  std::vector<std::string> inputs;    // empty or "-": standard input
};

// Parses argv. On bad usage returns std::nullopt and sets *error to a one-line reason.
std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string* error);

// The text of --help.
std::string UsageText();

}  // namespace zv::cli
