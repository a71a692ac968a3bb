// The batch run: one conversion described by a control file, with the messages of a failed
// load and of a failed run shown through the process's engine host.
#pragma once

#include <cstdint>
#include <string>

namespace zv {

// Runs the control file at path (the path exactly as given on the command line) to its
// end. True when its file was converted; false after a control file that did not load, a
// binary source (not converted), a failed conversion or a cancel. Failures are shown as before, and
// a caller with a notify window also learns the outcome from the completion message.
bool RunControlFile(const char* path);

// The message for a source that is a binary file (the batch run converts no binary file).
std::string BinarySourceMessage(const std::string& source);

// The message for a failed load of the control file at path, with its error code.
std::string ControlFileLoadMessage(std::uint32_t code, const std::string& path);

}  // namespace zv
