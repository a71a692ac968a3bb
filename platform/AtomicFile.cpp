#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zv {

namespace {

// The temporary that a signal must remove; empty when there is none. Written only outside
// the handler, with the signals blocked.
char g_pendingTemp[4096];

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
  const std::size_t n = path.size() < sizeof g_pendingTemp ? path.size() : 0;
  std::memcpy(g_pendingTemp, path.data(), n);
  g_pendingTemp[n] = '\0';
}


// The mode of a newly created file: 0666 less the process's umask. The kernel tells the umask
// in /proc/self/status; only where it does not is it read by setting it, which another thread
// creating a file at that moment could notice.
mode_t NewFileMode() {
  static const mode_t mode = [] {
    mode_t mask = 0;
    bool known = false;
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
      char line[256];
      unsigned value = 0;
      while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
          mask = static_cast<mode_t>(value);
          known = true;
          break;
        }
      std::fclose(f);
    }
    if (!known) {
      mask = ::umask(022);
      ::umask(mask);
    }
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

}  // namespace

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Create(const std::string& target, const struct stat* existing, std::string* error) {
  Discard();
  const mode_t newMode = NewFileMode();
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // A name the folder cannot hold is refused now, not after the whole conversion.
  if (base.size() > NAME_MAX) {
    m_lastError = ENAMETOOLONG;
    *error = target + ": " + std::strerror(m_lastError);
    return false;
  }
  // The temporary's name: the target's with a mark, or the mark alone for a name so long
  // that the two would not fit.
  const std::string mark = ".zarvendi-XXXXXX";
  const std::string temp = base.size() + 1 + mark.size() <= NAME_MAX ? "." + base + mark : mark;
  std::string pattern = (slash == std::string::npos ? std::string() : folder) + temp;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // O_CREAT | O_EXCL
  if (fd < 0) {
    m_lastError = errno;
    *error = "cannot create a temporary file in " + folder + ": " + std::strerror(m_lastError);
    return false;
  }
  m_fd = fd;
  m_temp = name.data();
  m_target = target;
  SetPending(m_temp);
  mode_t mode = newMode;
  if (existing) {
    // The owner may stay only for a caller allowed to give it; the mode comes after, since a
    // change of owner clears the set-ID bits.
    if (::fchown(fd, existing->st_uid, existing->st_gid) != 0)
      (void)::fchown(fd, static_cast<uid_t>(-1), existing->st_gid);
    mode = existing->st_mode & 07777;
  }
  if (::fchmod(fd, mode) != 0) {
    m_lastError = errno;
    *error = m_temp + ": cannot set the mode: " + std::strerror(m_lastError);
    Discard();
    return false;
  }
  return true;
}

bool AtomicFile::Commit(std::string* error) {
  if (m_fd < 0) {
    m_lastError = EBADF;
    *error = "no temporary file";
    return false;
  }
  const int fd = m_fd;
  m_fd = -1;
  if (::fsync(fd) != 0) {
    m_lastError = errno;
    *error = m_temp + ": " + std::strerror(m_lastError);
    ::close(fd);
    Discard();
    return false;
  }
  if (::close(fd) != 0) {
    m_lastError = errno;
    *error = m_temp + ": " + std::strerror(m_lastError);
    Discard();
    return false;
  }
  if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
    m_lastError = errno;
    *error = m_target + ": cannot replace: " + std::strerror(m_lastError);
    Discard();
    return false;
  }
  m_temp.clear();
  SetPending("");
  return true;
}

void AtomicFile::Discard() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_temp.empty()) {
    ::unlink(m_temp.c_str());
    m_temp.clear();
    SetPending("");
  }
}

}  // namespace zv
