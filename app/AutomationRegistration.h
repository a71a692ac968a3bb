// The registration of the automation server: a D-Bus activation file,
// $XDG_DATA_HOME/dbus-1/services/Zarvendi.Application.service (default ~/.local/share),
// whose Exec line starts this program with -Automation.
#pragma once

#include <string>

namespace zv {

inline constexpr const char* kAutomationServiceName = "Zarvendi.Application";

// $XDG_DATA_HOME/dbus-1/services, or ~/.local/share/dbus-1/services when XDG_DATA_HOME is
// unset, empty or relative.
std::string AutomationServiceFolder();

// The text of the activation file for the program at programPath. Empty when the path
// cannot be written safely on one line (it is empty or holds a line break).
std::string AutomationServiceText(const std::string& programPath);

// Writes the activation file into folder (created when missing), replacing any earlier one
// in one step: a reader sees the old file or the new one, never a part. True on success.
bool WriteAutomationRegistration(const std::string& programPath, const std::string& folder);

}  // namespace zv
