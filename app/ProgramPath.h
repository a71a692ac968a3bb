// The full path of the running program file.
#pragma once

#include <string>

namespace zv {

// From /proc/self/exe; empty when it cannot be read.
std::string ProgramFilePath();

}  // namespace zv
