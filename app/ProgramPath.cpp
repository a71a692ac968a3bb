/*
 * Reads the target of the kernel's link to the running executable, without needing argv.
 */
#include "app/ProgramPath.h"

#include <filesystem>
#include <system_error>

namespace zv {

std::string ProgramFilePath() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

}  // namespace zv
