#include "cli/OutputFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "cli/Console.h"

namespace zv::cli {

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

// The file that a new OUT at `path` becomes: a symbolic link to a missing file stays a link,
// and the file it names is made, as a shell's redirection would.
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

}  // namespace

Output::~Output() {
  if (m_owned) ::close(m_fd);
  if (m_locked >= 0) ::close(m_locked);
}

bool Output::Open(const std::string& path, const std::vector<const Input*>& inputs,
                  std::string* error) {
  m_name = path;
  int fd = DescriptorNamed(path);
  if (fd >= 0) {
    m_fd = fd;
  } else {
    // Opened without O_CREAT and without cutting it. A named pipe waits here for its reader.
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == ENOENT) {
      m_temp = std::make_unique<AtomicFile>();
      if (!m_temp->Create(NewFileTarget(path), nullptr, error)) {
        *error = path + ": " + *error;
        return false;
      }
      m_fd = m_temp->Descriptor();
      return true;
    }
    if (fd < 0) {
      *error = path + (errno == EISDIR ? ": is a directory"
                                       : ": cannot open for writing: " + ErrnoText(errno));
      return false;
    }
    m_fd = fd;
    m_owned = true;
  }
  struct stat st {};
  if (::fstat(m_fd, &st) != 0) {
    *error = path + ": " + ErrnoText(errno);
    return false;
  }
  for (const Input* in : inputs)
    if (SameFile(st, *in)) {
      *error = path + ": is the input file " + in->name + "; not overwritten";
      return false;
    }
  if (!m_owned || !S_ISREG(st.st_mode)) return true;  // written as it is

  // A regular file: locked, so that no other run writes it or reads it meanwhile, and
  // replaced whole. A symbolic link stays a link; the file it points to is replaced.
  if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
    *error = path + ": " + ErrnoText(errno);
    return false;
  }
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) {
    *error = path + ": " + ErrnoText(errno);
    return false;
  }
  m_locked = m_fd;
  m_owned = false;
  m_temp = std::make_unique<AtomicFile>();
  if (!m_temp->Create(resolved, &st, error)) {
    *error = path + ": " + *error;
    return false;
  }
  m_fd = m_temp->Descriptor();
  return true;
}

bool Output::Finish(std::string* error) {
  if (m_temp) {
    if (!m_temp->Commit(error)) {
      *error = m_name + ": " + *error;
      return false;
    }
    m_temp.reset();
    return true;
  }
  const int fd = m_fd;
  if (m_owned) {
    m_owned = false;
    if (::close(fd) != 0) {
      *error = m_name + ": " + ErrnoText(errno);
      return false;
    }
  }
  return true;
}

}  // namespace zv::cli
