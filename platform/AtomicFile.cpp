#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <sys/xattr.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ShownName.h"

namespace zv {

namespace {

// What a temporary's name ends in before the six characters that mkostemp picks.
constexpr std::string_view kTemporaryMark = ".zarvendi-";

// The temporaries that a signal must remove, one slot each. A slot's name is written only
// while its sequence number is odd; the handler copies a name and uses the copy only when the
// number was even and the same before and after, so it never acts on half a name. The name's
// bytes are atomics too: written after the increment that makes the number odd and before the
// one that makes it even, read with acquire order before the number is read again. Everything
// the handler touches is a lock-free atomic: no locks, no allocation.
struct PendingSlot {
  std::atomic<bool> taken{false};
  std::atomic<unsigned> sequence{0};
  std::atomic<char> path[PATH_MAX] = {};
};
static_assert(std::atomic<bool>::is_always_lock_free &&
              std::atomic<unsigned>::is_always_lock_free && std::atomic<char>::is_always_lock_free);

PendingSlot g_pending[AtomicFile::kMaxPending];
// Set by the first signal: no temporary is created after it.
std::atomic<bool> g_dying{false};
std::atomic<int> g_signal{0};
// Threads between creating a temporary and registering it. A signal that finds one cannot
// see that temporary yet, so it leaves the clean-up to the last of them (CreationWindow).
std::atomic<int> g_creating{0};

void RemovePendingAndDie(int sig) {
  char copy[PATH_MAX];
  for (auto& slot : g_pending) {
    const unsigned before = slot.sequence.load(std::memory_order_acquire);
    if ((before & 1u) != 0) continue;
    std::size_t n = 0;
    for (char c; n + 1 < sizeof copy && (c = slot.path[n].load(std::memory_order_acquire)) != '\0';
         ++n)
      copy[n] = c;
    copy[n] = '\0';
    if (n > 0 && slot.sequence.load(std::memory_order_relaxed) == before) ::unlink(copy);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void OnSignal(int sig) {
  g_signal.store(sig);
  g_dying.store(true);
  if (g_creating.load() > 0) return;  // the last creator removes everything and dies
  RemovePendingAndDie(sig);
}

// Brackets the creation and registration of a temporary. The store of g_dying before the
// load of g_creating in OnSignal, and the reverse order here, make sure that either the
// signal waits for this thread or this thread creates nothing.
class CreationWindow {
 public:
  CreationWindow() {
    g_creating.fetch_add(1);
    m_open = !g_dying.load();
  }
  ~CreationWindow() {
    if (g_creating.fetch_sub(1) == 1 && g_dying.load()) RemovePendingAndDie(g_signal.load());
  }
  CreationWindow(const CreationWindow&) = delete;
  CreationWindow& operator=(const CreationWindow&) = delete;
  bool Open() const { return m_open; }

 private:
  bool m_open;
};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Set once RemoveOnSignals has installed the handlers; before, temporaries are not registered.
std::atomic<bool> g_handled{false};

}  // namespace

void AtomicFile::RemoveOnSignals(bool onlyWhereDefault) {
  static const bool installed = [onlyWhereDefault] {
    for (int s : kSignals) {
      struct sigaction old {};
      ::sigaction(s, nullptr, &old);
      if (old.sa_handler == SIG_IGN) continue;  // ignored by whoever started us: stays so
      if (onlyWhereDefault && ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL))
        continue;
      struct sigaction sa {};
      sa.sa_handler = &OnSignal;
      sigemptyset(&sa.sa_mask);
      ::sigaction(s, &sa, nullptr);
    }
    g_handled.store(true);
    return true;
  }();
  (void)installed;
}

namespace {

void WriteSlot(PendingSlot& slot, const char* path) {
  slot.sequence.fetch_add(1, std::memory_order_acq_rel);  // odd: being written
  std::size_t n = 0;
  for (; path[n] != '\0' && n + 1 < PATH_MAX; ++n)
    slot.path[n].store(path[n], std::memory_order_relaxed);
  slot.path[n].store('\0', std::memory_order_relaxed);
  slot.sequence.fetch_add(1, std::memory_order_release);  // even: readable
}

// Registers `path` for removal by a signal; the slot's number, or -1 when all are taken.
int AddPending(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < AtomicFile::kMaxPending; ++i) {
    bool expected = false;
    if (!g_pending[i].taken.compare_exchange_strong(expected, true)) continue;
    WriteSlot(g_pending[i], path.c_str());
    return i;
  }
  return -1;
}

void RemovePending(int slot) {
  if (slot < 0) return;
  WriteSlot(g_pending[slot], "");
  g_pending[slot].taken.store(false);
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

bool AtomicFile::Create(const std::string& target, const struct stat* existing, std::string* error,
                        const Keep& keep) {
  Discard();
  const mode_t newMode = NewFileMode();
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // A name the folder cannot hold is refused now, not after the whole conversion.
  if (base.size() > NAME_MAX) {
    m_lastError = ENAMETOOLONG;
    *error = std::strerror(m_lastError);  // after the target's name, as the caller tells it
    return false;
  }
  // The temporary's name: the target's with a mark, or the mark alone for a name so long
  // that the two would not fit.
  const std::string mark = std::string(kTemporaryMark) + "XXXXXX";
  const std::string temp = base.size() + 1 + mark.size() <= NAME_MAX ? "." + base + mark : mark;
  std::string pattern = (slash == std::string::npos ? std::string() : folder) + temp;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const auto cannotCreate = [&](int err) {
    m_lastError = err;
    *error = "cannot create a temporary file in " + ShownName(folder) + ": " + std::strerror(err);
    return false;
  };
  {
    const CreationWindow window;
    if (!window.Open()) return cannotCreate(EINTR);  // a signal is ending the program
    // The folder is held before the temporary exists in it: a folder moved away right after
    // the temporary was made still lets it be removed.
    m_folder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // O_CREAT | O_EXCL
    if (fd < 0) {
      const int err = errno;
      if (m_folder >= 0) ::close(m_folder);
      m_folder = -1;
      return cannotCreate(err);
    }
    m_fd = fd;
    m_temp = name.data();
    m_target = target;
    const bool handled = g_handled.load();
    if (handled) m_slot = AddPending(m_temp);
    if (handled && m_slot < 0) {
      m_lastError = EMFILE;
      *error = "too many temporary files at once";
      Discard();
      return false;
    }
  }
  const int fd = m_fd;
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
    *error = ShownName(m_temp) + ": cannot set the mode: " + std::strerror(m_lastError);
    Discard();
    return false;
  }
  if (existing) {
    // After the mode: an ACL carries the group bits of the mode with it.
    if (keep.attributes && keep.from >= 0 && !CopyAttributes(keep.from, error)) {
      Discard();
      return false;
    }
  }
  return true;
}

// Copies every extended attribute of `from` onto the temporary. A file system that has none,
// on either side, is no failure; any other refusal is, so that an ACL is never lost unseen.
bool AtomicFile::CopyAttributes(int from, std::string* error) {
  std::vector<char> names;
  for (;;) {
    const ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP) return true;
      m_lastError = errno;
      *error = "cannot read the extended attributes: " + std::string(std::strerror(m_lastError));
      return false;
    }
    if (size == 0) return true;
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(from, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) {  // ERANGE: one was added meanwhile; ask again
      m_lastError = errno;
      *error = "cannot read the extended attributes: " + std::string(std::strerror(m_lastError));
      return false;
    }
  }
  // Never empty: asked with no room, the call tells the length instead of copying.
  std::vector<char> value(4096);
  for (std::size_t at = 0; at < names.size();) {
    const char* attr = names.data() + at;
    at += std::strlen(attr) + 1;
    ssize_t got;
    for (;;) {
      got = ::fgetxattr(from, attr, value.data(), value.size());
      if (got >= 0 || errno != ERANGE) break;
      const ssize_t need = ::fgetxattr(from, attr, nullptr, 0);
      if (need < 0) break;
      value.resize(static_cast<std::size_t>(need) + 1);
    }
    if (got < 0 && errno == ENODATA) continue;  // removed meanwhile
    if (got < 0 || ::fsetxattr(m_fd, attr, value.data(), static_cast<std::size_t>(got), 0) != 0) {
      if (got >= 0 && errno == ENOTSUP) continue;  // the temporary's file system has none such
      m_lastError = errno;
      *error = "cannot keep the extended attribute " + ShownName(attr) + ": " +
               std::strerror(m_lastError);
      return false;
    }
  }
  return true;
}

bool AtomicFile::Commit(std::string* error, bool flush) {
  if (m_fd < 0) {
    m_lastError = EBADF;
    *error = "no temporary file";
    return false;
  }
  const int fd = m_fd;
  m_fd = -1;
  if (flush && ::fsync(fd) != 0) {
    m_lastError = errno;
    *error = std::string("cannot write the temporary file: ") + std::strerror(m_lastError);
    ::close(fd);
    Discard();
    return false;
  }
  if (::close(fd) != 0) {
    m_lastError = errno;
    *error = std::string("cannot write the temporary file: ") + std::strerror(m_lastError);
    Discard();
    return false;
  }
  if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
    m_lastError = errno;
    *error = std::string("cannot replace: ") + std::strerror(m_lastError);
    Discard();
    return false;
  }
  m_temp.clear();
  RemovePending(m_slot);
  m_slot = -1;
  if (m_folder >= 0) ::close(m_folder);
  m_folder = -1;
  return true;
}

void AtomicFile::Discard() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_temp.empty()) {
    // By its name in its folder: the folder may have been moved since.
    const std::size_t slash = m_temp.rfind('/');
    if (m_folder < 0 || ::unlinkat(m_folder, m_temp.c_str() + (slash + 1), 0) != 0)
      ::unlink(m_temp.c_str());
    m_temp.clear();
  }
  if (m_folder >= 0) ::close(m_folder);
  m_folder = -1;
  RemovePending(m_slot);
  m_slot = -1;
}

std::optional<std::string_view> AtomicFile::TemporaryOwner(std::string_view name) {
  constexpr std::size_t kRandom = 6;  // the XXXXXX of mkostemp: letters and digits
  if (name.size() < kTemporaryMark.size() + kRandom || name.front() != '.') return std::nullopt;
  const std::string_view end = name.substr(name.size() - kRandom);
  const bool random = std::all_of(end.begin(), end.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
  const std::string_view before = name.substr(0, name.size() - kRandom);
  if (!random || before.size() < kTemporaryMark.size() ||
      before.substr(before.size() - kTemporaryMark.size()) != kTemporaryMark)
    return std::nullopt;
  if (before.size() == kTemporaryMark.size()) return std::string_view();  // the mark alone
  if (before.size() == kTemporaryMark.size() + 1) return std::nullopt;    // "." and no name
  return name.substr(1, before.size() - kTemporaryMark.size() - 1);
}

bool AtomicFile::IsTemporaryName(std::string_view name) { return TemporaryOwner(name).has_value(); }

}  // namespace zv
