/*
 * Builds the text of a D-Bus activation file and puts it in place by way of a temporary file.
 * WriteAutomationRegistration takes its text from AutomationServiceText and stops before touching
 * the disk when that text or the folder is empty. An empty folder is also what
 * AutomationServiceFolder returns when no home is found.
 */
#include "app/AutomationRegistration.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace zv {

namespace {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

// One shell word for the Exec line: single quotes, and a single quote inside written as
// '"'"' (no backslashes, so no layer of the file's parsing can take them away).
std::string Quoted(const std::string& s) {
  // The path a'b comes out as 'a'"'"'b'.
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\"'\"'";
    else
      out += c;
  }
  return out + "'";
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string AutomationServiceFolder() {
  std::string base;
  if (const char* d = std::getenv("XDG_DATA_HOME"); d && d[0] == '/') {
    base = d;
  } else {
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    base = home + "/.local/share";
  }
  return base + "/dbus-1/services";
}

std::string AutomationServiceText(const std::string& programPath) {
  if (programPath.empty() || programPath.find_first_of("\r\n") != std::string::npos) return {};
  return std::string("[D-BUS Service]\nName=") + kAutomationServiceName +
         "\nExec=" + Quoted(programPath) + " -Automation\n";
}

bool WriteAutomationRegistration(const std::string& programPath, const std::string& folder) {
  const std::string text = AutomationServiceText(programPath);
  if (text.empty() || folder.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return false;
  const std::string target = folder + "/" + kAutomationServiceName + ".service";
  // The temporary file sits in the target's own folder because rename replaces a file in one step
  // only within one file system.
  std::string temp = target + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  // mkstemp leaves the file open to its owner only, hence the mode change; fsync comes before the
  // rename so that the final name does not point at unsaved data.
  bool ok = ::fchmod(fd, 0644) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  // close stands first so that it runs even when an earlier step failed.
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace zv
