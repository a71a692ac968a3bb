/*
 * Builds a file's replacement under a temporary name and swaps it in as the last step. Create
 * makes the temporary, the caller writes through Descriptor(), and Commit or Discard ends it. Both
 * leave the object empty, so it can serve another file. The temporary's path is mirrored in a
 * static buffer, where the signal handler can read it without touching the object.
 */
#include "cli/InPlaceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zv::cli {

namespace {

// The temporary that a signal must remove; empty when there is none. Written only outside
// the handler, with the signals blocked.
char g_pendingTemp[4096];

// Uses only calls allowed in a signal handler. The raised signal stays blocked until the handler
// returns and then takes its default action, so the parent sees a death by that signal.
void RemovePendingAndDie(int sig) {
  if (g_pendingTemp[0] != '\0') ::unlink(g_pendingTemp);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    ::sigprocmask(SIG_BLOCK, &set, &m_old);
  }
  ~SignalBlock() { ::sigprocmask(SIG_SETMASK, &m_old, nullptr); }

 private:
  sigset_t m_old;
};

// The signals are blocked throughout, so the handler cannot meet a half-copied path.
void SetPending(const std::string& path) {
  static bool installed = false;
  SignalBlock block;
  if (!installed) {
    for (int s : kSignals) {
      struct sigaction old {};
      ::sigaction(s, nullptr, &old);
      if (old.sa_handler == SIG_IGN) continue;  // ignored by whoever started us: stays so
      struct sigaction sa {};
      sa.sa_handler = &RemovePendingAndDie;
      sigemptyset(&sa.sa_mask);
      ::sigaction(s, &sa, nullptr);
    }
    installed = true;
  }
  // The longest path kept is 4095 bytes, which leaves one for the terminator.
  const std::size_t n = path.size() < sizeof g_pendingTemp ? path.size() : 0;
  std::memcpy(g_pendingTemp, path.data(), n);
  g_pendingTemp[n] = '\0';
}

}  // namespace

InPlaceFile::~InPlaceFile() { Discard(); }

bool InPlaceFile::Create(const std::string& original, const struct stat& st, std::string* error) {
  Discard();
  const std::size_t slash = original.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : original.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? original : original.substr(slash + 1);
  std::string pattern = (slash == std::string::npos ? std::string() : folder) + "." + base +
                        ".zarvendi-XXXXXX";
  // mkostemp overwrites the X's in place, so it needs a writable, terminated copy. For "dir/a.txt"
  // the pattern is "dir/.a.txt.zarvendi-XXXXXX".
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // O_CREAT | O_EXCL
  if (fd < 0) {
    *error = "cannot create a temporary file in " + folder + ": " + std::strerror(errno);
    return false;
  }
  m_fd = fd;
  m_temp = name.data();
  m_original = original;
  SetPending(m_temp);
  // The owner may stay only for a caller allowed to give it; the mode comes after, since a
  // change of owner clears the set-ID bits.
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  if (::fchmod(fd, st.st_mode & 07777) != 0) {
    *error = m_temp + ": cannot set the mode: " + std::strerror(errno);
    Discard();
    return false;
  }
  return true;
}

bool InPlaceFile::Commit(std::string* error) {
  if (m_fd < 0) {
    *error = "no temporary file";
    return false;
  }
  const int fd = m_fd;
  // Forgotten before the close, so that Discard on a failure path does not close the same number
  // twice.
  m_fd = -1;
  // The data must reach the disk before the rename, or a crash could leave the original's name on
  // an incomplete file.
  if (::fsync(fd) != 0) {
    *error = m_temp + ": " + std::strerror(errno);
    ::close(fd);
    Discard();
    return false;
  }
  if (::close(fd) != 0) {
    *error = m_temp + ": " + std::strerror(errno);
    Discard();
    return false;
  }
  if (::rename(m_temp.c_str(), m_original.c_str()) != 0) {
    *error = m_original + ": cannot replace: " + std::strerror(errno);
    Discard();
    return false;
  }
  m_temp.clear();
  SetPending("");
  return true;
}

void InPlaceFile::Discard() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  // Unlinked before the path is forgotten, so a signal in between still finds it.
  if (!m_temp.empty()) {
    ::unlink(m_temp.c_str());
    m_temp.clear();
    SetPending("");
  }
}

}  // namespace zv::cli
