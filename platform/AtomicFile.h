// The temporary file through which a target is written whole or not at all: created in the
// target's folder (so the final rename cannot cross file systems) with O_EXCL, and renamed
// over the target only by Commit(). Until then an existing target is untouched and a new one
// does not exist; a temporary that is not committed is removed, also when the program is
// ended by SIGINT, SIGTERM or SIGHUP.
#pragma once

#include <sys/stat.h>

#include <string>

namespace zv {

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary for `target`. With `existing` (the status of the regular file it
  // replaces) the temporary gets that file's owner, where allowed, and mode; without, the mode
  // a newly created file gets (0666 less the umask). False with the reason in LastError()
  // and a one-line text in *error.
  bool Create(const std::string& target, const struct stat* existing, std::string* error);
  int Descriptor() const { return m_fd; }
  const std::string& Path() const { return m_temp; }
  // Flushes the temporary to the disk, closes it and renames it over the target.
  bool Commit(std::string* error);
  // Closes and removes the temporary (done by the destructor too).
  void Discard();
  // errno of the last failure.
  int LastError() const { return m_lastError; }

 private:
  std::string m_target;
  std::string m_temp;
  int m_fd = -1;
  int m_lastError = 0;
};

}  // namespace zv
