// Whether the program can show windows: DISPLAY or WAYLAND_DISPLAY is set and a QApplication
// can be made with it.
#pragma once

namespace zv {

// Tries the QApplication in a child process, since a platform that cannot start ends the
// process that tried. Call it before any QApplication exists and before threads start.
bool DisplayAvailable(int argc, char** argv);

}  // namespace zv
