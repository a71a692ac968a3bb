// Where a converted text is written, for zarvendi-convert and for libzarvendi alike.
//
// - A regular file is replaced whole: the text goes into a temporary beside it (AtomicFile),
//   which takes over the file's owner (where allowed), mode, extended attributes and ACL, and
//   is renamed over it by Finish(); until then the file is untouched, held under an exclusive
//   lock. A symbolic link stays a link: the file it names is the one replaced, also one that
//   does not exist yet.
// - A missing file appears only whole, with the mode a new file gets (0666 less the umask).
// - A named pipe, a device, or a name of an open descriptor (/dev/stdout, /dev/fd/N,
//   /proc/self/fd/N) is written as it is.
// - A target that is one of the regular files being read (the same device and inode, also
//   through a symbolic or a hard link) is refused before anything is written.
// - In place, the file read is replaced, unless it changed while it was converted.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"

namespace zv {

// A regular file that is read while a target is written.
struct ReadFile {
  std::string name;  // as given; messages quote it as ShownName does
  dev_t dev = 0;
  ino_t ino = 0;
};

class TargetFile {
 public:
  // Why the last call failed.
  enum class Failure {
    None,
    System,    // an operation failed; LastError() tells the errno
    SameFile,  // the target is a file being read
    Changed,   // in place: the file changed while it was converted; left as it was
  };

  TargetFile() = default;
  ~TargetFile();
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;

  // Prepares `path` for writing; nothing is written to it here. A named pipe waits here for
  // its reader.
  bool Open(const std::string& path, const std::vector<ReadFile>& sources, std::string* error);
  // Prepares replacing the regular file `path` (the file a link names, resolved), opened for
  // reading as `source` with status `st` (the caller makes sure it is a regular file, before
  // opening it: opening a named pipe waits for a writer). `name` is what messages name (quoted
  // as ShownName does, as every name in the failure texts).
  bool OpenInPlace(const std::string& name, const std::string& path, int source,
                   const struct stat& st, std::string* error);
  // Gives a replaced or new file these access and modification times when it is finished.
  void KeepTimes(const struct stat& from);
  // Whether Finish flushes the temporary to the disk before it takes the target's name (the
  // default). Without, a crash soon after may leave a replaced file empty, unless the caller
  // made the text durable first (SyncGroup).
  void SetFlush(bool flush) { m_flush = flush; }

  int Descriptor() const { return m_fd; }
  const std::string& Name() const { return m_name; }
  // Whether the target is replaced through a temporary (else written as it is).
  bool Replaces() const { return m_temp != nullptr; }
  // Whether the temporary replaces a file that exists (in place, or a regular file at the
  // target's name), rather than making a new one.
  bool ReplacesExisting() const {
    return m_temp != nullptr && (!m_inPlace.empty() || m_locked >= 0);
  }

  // After everything was written: a temporary replaces the file, a device is closed.
  bool Finish(std::string* error);

  Failure LastFailure() const { return m_failure; }
  int LastError() const { return m_lastError; }

 private:
  bool Fail(Failure failure, int err, std::string text, std::string* error);
  // A failed operation: errno with its reason after `what`.
  bool FailSystem(const std::string& what, std::string* error);
  bool CreateTemporary(const std::string& path, const struct stat* existing, int keepFrom,
                       std::string* error);

  int m_fd = STDOUT_FILENO;
  std::string m_name = "standard output";
  bool m_owned = false;
  int m_locked = -1;  // the existing file, held under its lock until it is replaced
  std::unique_ptr<AtomicFile> m_temp;
  std::string m_inPlace;    // in place: the path of the file replaced
  struct stat m_before {};  // in place: the file as it was opened
  bool m_keepTimes = false;
  bool m_flush = true;
  struct timespec m_times[2] = {};
  Failure m_failure = Failure::None;
  int m_lastError = 0;
};

}  // namespace zv
