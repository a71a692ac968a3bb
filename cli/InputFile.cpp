/*
 * Opens the program's inputs and records what identifies each one. OpenInput fills an Input from
 * the opened descriptor; SameFile and ReadFiles then work from the stored device and inode, so
 * they notice one file under two names. IsBinaryFile looks at the content through the same open
 * file.
 */
#include "cli/InputFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "cli/Console.h"
#include "engine/BinaryProbe.h"

namespace zv::cli {

bool SameFile(const struct stat& st, const Input& in) {
  return in.regular && S_ISREG(st.st_mode) && st.st_dev == in.dev && st.st_ino == in.ino;
}

// A deferred input is listed too, since its device and inode are filled in before it is opened;
// the same file can therefore appear twice.
std::vector<ReadFile> ReadFiles(const Input* inputs, std::size_t count) {
  std::vector<ReadFile> files;
  for (std::size_t i = 0; i < count; ++i)
    if (inputs[i].regular) files.push_back({inputs[i].name, inputs[i].dev, inputs[i].ino});
  return files;
}

bool OpenInput(const std::string& path, const std::string& name, Input* in, std::string* error) {
  in->name = ShownName(name);
  in->named = path != "-";
  if (path == "-") {
    in->name = "standard input";
    in->file = std::make_unique<PosixEndpointFile>(STDIN_FILENO, false);
  } else {
    in->file = std::make_unique<PosixEndpointFile>();
    if (!in->file->Open(path, OpenMode::Read)) {
      // Saved first, because building the message could change the error.
      const int err = in->file->LastError();
      *error = in->name + (err == EISDIR ? ": is a directory" : ": cannot open: " + ErrnoText(err));
      return false;
    }
  }
  struct stat st {};
  // Asks the descriptor, not the path, so the status belongs to the file really opened even if the
  // name has since been given to another.
  if (::fstat(in->file->Descriptor(), &st) != 0) {
    *error = in->name + ": " + ErrnoText(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *error = in->name + ": is a directory";
    return false;
  }
  in->regular = S_ISREG(st.st_mode);
  in->dev = st.st_dev;
  in->ino = st.st_ino;
  in->mode = st.st_mode;
  return true;
}

bool IsBinaryFile(const Input& in) {
  if (!in.named || !in.regular || !in.file) return false;
  std::vector<std::uint8_t> head(kBinaryProbeBytes);
  const std::int64_t got =
      in.file->ReadAt(0, head.data(), static_cast<std::uint32_t>(kBinaryProbeBytes));
  // An empty file gives 0 and so counts as text.
  if (got <= 0) return false;  // a read error is for the conversion to report
  return LooksBinary(head.data(), static_cast<std::size_t>(got));
}

}  // namespace zv::cli
