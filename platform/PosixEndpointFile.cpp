#include "platform/PosixEndpointFile.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {

PosixEndpointFile::PosixEndpointFile(int fd, bool owned) : m_fd(fd), m_owned(owned) {
  struct stat st {};
  if (m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    if (at > 0) m_start = at;
  }
}

PosixEndpointFile::~PosixEndpointFile() { Close(); }

bool PosixEndpointFile::Open(const std::string& path, OpenMode mode) {
  Close();
  m_lastError = 0;
  m_readError = 0;
  m_position = 0;
  m_start = 0;
  // A target is opened as it is, to lock it and learn what it is; the new content goes aside.
  const int flags = O_CLOEXEC | O_NOCTTY | (mode == OpenMode::Read ? O_RDONLY : O_WRONLY);
  int fd;
  do {
    fd = ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && mode == OpenMode::Create && errno == ENOENT) return CreateAside(path, nullptr, -1);
  if (fd < 0) {
    m_lastError = errno;
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    m_lastError = errno;
    ::close(fd);
    return false;
  }
  // A folder opens for reading here, but it is no source.
  if (S_ISDIR(st.st_mode)) {
    m_lastError = EISDIR;
    ::close(fd);
    return false;
  }
  if (::flock(fd, (mode == OpenMode::Read ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    m_lastError = errno;
    ::close(fd);
    return false;
  }
  // A regular file is replaced whole; a device such as /dev/null is written as it is.
  if (mode == OpenMode::Create && S_ISREG(st.st_mode)) return CreateAside(path, &st, fd);
  m_fd = fd;
  m_owned = true;
  return true;
}

bool PosixEndpointFile::CreateAside(const std::string& path, const struct stat* existing, int lockedFd) {
  auto temp = std::make_unique<AtomicFile>();
  std::string error;
  if (!temp->Create(path, existing, &error)) {
    m_lastError = temp->LastError();
    if (lockedFd >= 0) ::close(lockedFd);
    return false;
  }
  m_fd = temp->Descriptor();
  m_owned = false;  // the temporary closes it
  m_temp = std::move(temp);
  m_lockedTarget = lockedFd;
  return true;
}

bool PosixEndpointFile::Commit() {
  bool ok = true;
  if (m_temp) {
    std::string error;
    if (!m_temp->Commit(&error)) {
      m_lastError = m_temp->LastError();
      ok = false;
    }
  }
  Close();
  return ok;
}

std::int64_t PosixEndpointFile::Length() const {
  struct stat st {};
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return 0;
  if (!S_ISREG(st.st_mode)) return -1;
  return st.st_size > m_start ? st.st_size - m_start : 0;
}

bool PosixEndpointFile::Rewind() {
  struct stat st {};
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (::lseek(m_fd, m_start, SEEK_SET) != m_start) {
    m_lastError = errno;
    return false;
  }
  m_position = 0;
  return true;
}

std::int64_t PosixEndpointFile::ReadAt(std::uint64_t offset, std::uint8_t* buffer,
                                      std::uint32_t n) const {
  struct stat st {};
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const auto start = static_cast<std::uint64_t>(m_start);
  if (offset > static_cast<std::uint64_t>(INT64_MAX) - start - n) return -1;
  std::uint32_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(m_fd, buffer + done, n - done, static_cast<off_t>(start + offset + done));
    if (r > 0) {
      done += static_cast<std::uint32_t>(r);
    } else if (r == 0) {
      break;
    } else if (errno != EINTR) {
      return -1;
    }
  }
  return done;
}

std::uint32_t PosixEndpointFile::Read(std::uint8_t* buffer, std::uint32_t n) {
  std::uint32_t done = 0;
  while (m_fd >= 0 && m_readError == 0 && done < n) {
    const ssize_t r = ::read(m_fd, buffer + done, n - done);
    if (r > 0) {
      done += static_cast<std::uint32_t>(r);
    } else if (r == 0) {
      break;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A descriptor inherited in non-blocking mode: wait for data instead of failing.
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) m_lastError = m_readError = errno;
    } else if (errno != EINTR) {
      m_lastError = m_readError = errno;
    }
  }
  m_position += done;
  return done;
}

std::uint32_t PosixEndpointFile::Write(const std::uint8_t* buffer, std::uint32_t n) {
  std::uint32_t done = 0;
  while (m_fd >= 0 && done < n) {
    const ssize_t r = ::write(m_fd, buffer + done, n - done);
    if (r > 0) {
      done += static_cast<std::uint32_t>(r);
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      m_lastError = r < 0 ? errno : EIO;
      break;
    }
  }
  m_position += done;
  return done;
}

void PosixEndpointFile::Close() {
  if (m_fd >= 0 && m_owned) ::close(m_fd);  // closing releases the lock
  m_fd = -1;
  m_temp.reset();  // removes a temporary that was not committed
  if (m_lockedTarget >= 0) ::close(m_lockedTarget);
  m_lockedTarget = -1;
}

std::unique_ptr<IEndpointFile> PosixEndpointFile::Make() {
  return std::make_unique<PosixEndpointFile>();
}

void PosixEndpointFile::Install() {
  InstallEndpointFileFactory(&PosixEndpointFile::Make);
  AtomicFile::RemoveOnSignals();
}

}  // namespace zv
