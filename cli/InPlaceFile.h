// The temporary file behind -i/--in-place: created beside the original (same folder, so the
// final rename cannot cross file systems) with O_EXCL and the original's mode, and renamed
// over the original only by Commit(). Until then the original is untouched; a temporary that
// is not committed is removed, also when the program is ended by SIGINT, SIGTERM or SIGHUP.
#pragma once

#include <sys/stat.h>

#include <string>

namespace zv::cli {

class InPlaceFile {
 public:
  InPlaceFile() = default;
  ~InPlaceFile();
  InPlaceFile(const InPlaceFile&) = delete;
  InPlaceFile& operator=(const InPlaceFile&) = delete;

  // Creates the temporary for `original` (a path to a regular file, symlinks resolved), whose
  // status is `st`. False with a one-line reason when it cannot be made.
  bool Create(const std::string& original, const struct stat& st, std::string* error);
  int Descriptor() const { return m_fd; }
  const std::string& Path() const { return m_temp; }
  // Flushes the temporary to the disk, closes it and renames it over the original.
  bool Commit(std::string* error);
  // Closes and removes the temporary (done by the destructor too).
  void Discard();

 private:
  std::string m_original;
  std::string m_temp;
  int m_fd = -1;
};

}  // namespace zv::cli
