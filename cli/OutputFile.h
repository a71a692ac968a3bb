// Where zarvendi-convert writes a converted text: standard output, a device or pipe written as
// it is, or a regular file written into a temporary beside it (AtomicFile) and renamed over it
// by Finish(). An existing regular file is held under an exclusive lock until it is replaced.
#pragma once

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/InputFile.h"
#include "platform/AtomicFile.h"

namespace zv::cli {

class Output {
 public:
  Output() = default;
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Prepares -o OUT. Nothing is written to OUT here: an existing regular file is only opened
  // to learn what it is and to lock it, after making sure it is none of the inputs.
  bool Open(const std::string& path, const std::vector<const Input*>& inputs, std::string* error);
  // The temporary that becomes OUT, or nullptr when OUT is written as it is.
  AtomicFile* Temporary() { return m_temp.get(); }
  int Descriptor() const { return m_fd; }
  const std::string& Name() const { return m_name; }
  // After every input converted: a temporary replaces OUT, a device is closed.
  bool Finish(std::string* error);

 private:
  int m_fd = STDOUT_FILENO;
  std::string m_name = "standard output";
  bool m_owned = false;
  int m_locked = -1;  // the existing OUT, held under its lock until it is replaced
  std::unique_ptr<AtomicFile> m_temp;
};

}  // namespace zv::cli
