#include "platform/TargetFile.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/ErrnoText.h"
#include "platform/ShownName.h"

namespace zv {

namespace {

// The descriptor that a name such as /dev/stdout or /dev/fd/3 stands for, or -1. Such a name
// is written through the descriptor as it is: opened anew it would be the file behind it,
// which would be replaced as a whole instead of written at the caller's position.
int DescriptorNamed(const std::string& path) {
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size() ||
        path.size() > prefix.size() + 6)
      continue;
    int fd = 0;
    for (std::size_t i = prefix.size(); i < path.size(); ++i) {
      if (path[i] < '0' || path[i] > '9') return -1;
      fd = fd * 10 + (path[i] - '0');
    }
    return fd;
  }
  return -1;
}

// The file that a new target at `path` becomes: a symbolic link to a missing file stays a
// link, and the file it names is made, as a shell's redirection would.
std::string NewFileTarget(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::vector<char> link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) break;
    const std::string to(link.data(), static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    path = to[0] == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
  }
  return path;
}

// Whether the file at `path` differs from what `before` saw: another inode at its name
// (replaced, or gone), or another length or modification time (written to).
bool ChangedSince(const std::string& path, const struct stat& before) {
  struct stat now {};
  if (::stat(path.c_str(), &now) != 0) return true;
  return now.st_dev != before.st_dev || now.st_ino != before.st_ino ||
         now.st_size != before.st_size || now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
         now.st_mtim.tv_nsec != before.st_mtim.tv_nsec;
}

}  // namespace

TargetFile::~TargetFile() {
  if (m_owned) ::close(m_fd);
  if (m_locked >= 0) ::close(m_locked);
}

bool TargetFile::Fail(Failure failure, int err, std::string text, std::string* error) {
  m_failure = failure;
  m_lastError = err;
  *error = std::move(text);
  return false;
}

bool TargetFile::FailSystem(const std::string& what, std::string* error) {
  const int err = errno;
  return Fail(Failure::System, err, what + ": " + ErrnoText(err), error);
}

bool TargetFile::CreateTemporary(const std::string& path, const struct stat* existing, int keepFrom,
                                 std::string* error) {
  m_temp = std::make_unique<AtomicFile>();
  AtomicFile::Keep keep;
  keep.from = keepFrom;
  keep.attributes = keepFrom >= 0;
  if (!m_temp->Create(path, existing, error, keep))
    return Fail(Failure::System, m_temp->LastError(), ShownName(m_name) + ": " + *error, error);
  m_fd = m_temp->Descriptor();
  return true;
}

bool TargetFile::Open(const std::string& path, const std::vector<ReadFile>& sources,
                      std::string* error) {
  m_name = path;
  int fd = DescriptorNamed(path);
  if (fd >= 0) {
    m_fd = fd;
  } else {
    // Opened without O_CREAT and without cutting it. A named pipe waits here for its reader.
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENOENT) return CreateTemporary(NewFileTarget(path), nullptr, -1, error);
    if (fd < 0) {
      const int err = errno;
      return Fail(
          Failure::System, err,
          ShownName(path) +
              (err == EISDIR ? ": is a directory" : ": cannot open for writing: " + ErrnoText(err)),
          error);
    }
    m_fd = fd;
    m_owned = true;
  }
  struct stat st {};
  if (::fstat(m_fd, &st) != 0) return FailSystem(ShownName(path), error);
  if (S_ISREG(st.st_mode))
    for (const ReadFile& in : sources)
      if (st.st_dev == in.dev && st.st_ino == in.ino)
        return Fail(
            Failure::SameFile, 0,
            ShownName(path) + ": is the input file " + ShownName(in.name) + "; not overwritten",
            error);
  if (!m_owned || !S_ISREG(st.st_mode)) return true;  // written as it is

  // A regular file: locked, so that no other run writes it or reads it meanwhile, and
  // replaced whole. A symbolic link stays a link; the file it points to is replaced.
  if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) return FailSystem(ShownName(path), error);
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return FailSystem(ShownName(path), error);
  m_locked = m_fd;
  m_owned = false;
  return CreateTemporary(resolved, &st, m_locked, error);
}

bool TargetFile::OpenInPlace(const std::string& name, const std::string& path, int source,
                             const struct stat& st, std::string* error) {
  m_name = name;
  m_inPlace = path;
  m_before = st;
  return CreateTemporary(path, &st, source, error);
}

void TargetFile::KeepTimes(const struct stat& from) {
  m_times[0] = from.st_atim;
  m_times[1] = from.st_mtim;
  m_keepTimes = true;
}

bool TargetFile::Finish(std::string* error) {
  m_failure = Failure::None;
  if (m_temp) {
    if (m_keepTimes && ::futimens(m_temp->Descriptor(), m_times) != 0)
      return FailSystem(ShownName(m_name) + ": cannot set the times", error);
    if (!m_inPlace.empty()) {
      // What another program wrote to the file meanwhile must not be lost. On the disk before
      // this last look, so that the look comes just before the rename.
      if (m_flush && ::fsync(m_temp->Descriptor()) != 0)
        return FailSystem(ShownName(m_name), error);
      if (ChangedSince(m_inPlace, m_before))
        return Fail(Failure::Changed, 0,
                    ShownName(m_name) + ": changed while it was converted; left as it was", error);
    }
    if (!m_temp->Commit(error, m_flush))
      return Fail(Failure::System, m_temp->LastError(), ShownName(m_name) + ": " + *error, error);
    m_temp.reset();
    return true;
  }
  if (m_owned) {
    m_owned = false;
    if (::close(m_fd) != 0) return FailSystem(ShownName(m_name), error);
  }
  return true;
}

}  // namespace zv
