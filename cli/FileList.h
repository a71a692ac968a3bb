// The files that -i, --output-dir and --dry-run convert one by one: the named ones, and with
// -r the files below a named folder, each with the name of its output.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zv::cli {

struct FileTask {
  std::string path;    // what is opened; also the name in messages
  std::string target;  // --output-dir: the file written; "" otherwise
  bool found = false;  // found below a folder (-r), not named
  // Set when the task is not converted: the line that says why, and whether it counts as a
  // failure (else as skipped).
  std::string refusal;
  bool refusalFails = false;
};

// Lists the tasks of `names` in their order, a folder's files sorted by name. With -r a named
// folder stands for the files below it: a symbolic link to a folder is not followed, one to a
// file is a file; a folder that cannot be read is a failed task. Without -r a folder is a
// failed task. With outputDir each file's target is DIR/NAME, NAME the path below its named
// folder or the named file's own name; a file listed twice is converted once, and two files
// with the same target are refused after the first (files are told apart by what their names
// resolve to).
std::vector<FileTask> ListFiles(const std::vector<std::string>& names, bool recursive,
                                const std::optional<std::string>& outputDir);

}  // namespace zv::cli
