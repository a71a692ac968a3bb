// One input of zarvendi-convert: a named file, opened and read under a shared lock, or
// standard input.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/PosixEndpointFile.h"
#include "platform/TargetFile.h"

namespace zv::cli {

struct Input {
  std::string name;  // as shown in messages
  std::unique_ptr<PosixEndpointFile> file;
  bool regular = false;   // a regular file: known length, can be read twice
  bool deferred = false;  // named again after an earlier input: opened when its turn comes
  bool named = false;     // a file given by its name, not standard input
  dev_t dev = 0;
  ino_t ino = 0;
  mode_t mode = 0;
};

// Whether `st` is the status of the regular file `in`.
bool SameFile(const struct stat& st, const Input& in);

// The regular files among the `count` inputs at `inputs`, which an output must not be.
std::vector<ReadFile> ReadFiles(const Input* inputs, std::size_t count);

// Opens (and, for a named file, locks) one input. `path` is what is opened ("-": standard
// input), `name` what messages show.
bool OpenInput(const std::string& path, const std::string& name, Input* in, std::string* error);

// Whether a named input is a binary file, which is skipped unless --binary asks for it: a
// regular file with a NUL byte in its first 64 KiB. Read with pread, so the conversion still
// starts at the beginning. Standard input and other streams are never judged: looking would
// take their bytes away.
bool IsBinaryFile(const Input& in);

}  // namespace zv::cli
