// -i, --output-dir and --dry-run: each file converted on its own, into itself, into a file of
// its own in the output folder, or onto nothing, by up to -j files at once. A file that fails
// is told in one line and the others go on.
#pragma once

#include "cli/CommandLine.h"
#include "cli/Conversion.h"

namespace zv::cli {

// Converts the files of `cl`; the exit status (1 when any failed).
int ConvertFileByFile(const CommandLine& cl, const Settings& settings);

}  // namespace zv::cli
