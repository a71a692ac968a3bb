// The automation start: serves the automation object on the session bus until its clients
// are gone.
#pragma once

namespace zv {

// Returns the program's exit status.
int RunAutomationServer(int argc, char** argv);

}  // namespace zv
