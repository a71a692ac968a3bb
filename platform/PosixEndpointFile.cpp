/*
 * Reads and writes one file or wrapped descriptor for a job, with positions counted from m_start.
 * Open() closes what was held, then either locks the path itself or, for Create, borrows a
 * descriptor from a TargetFile that goes on owning it. Read and Write loop until the request is
 * met, the data ends or an error is stored, so a short count marks an end or a failure. A new
 * target takes effect through Commit(); Close(), the destructor or another Open() drops a pending
 * one.
 */
#include "platform/PosixEndpointFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>

namespace zv {

PosixEndpointFile::PosixEndpointFile(int fd, bool owned) : m_fd(fd), m_owned(owned) {
  struct stat st {};
  if (m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // A wrapped descriptor may have been read from before: with 100 of 1000 bytes consumed,
    // m_start is 100 and Length() gives 900. A failed lseek gives -1 and leaves m_start at 0.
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
  if (mode == OpenMode::Create) return OpenTarget(path);
  const int flags = O_CLOEXEC | O_NOCTTY | (mode == OpenMode::Read ? O_RDONLY : O_WRONLY);
  int fd;
  do {
    fd = ::open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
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
  // LOCK_NB makes a conflict fail at once with EWOULDBLOCK instead of waiting. The lock belongs to
  // this open file, so a second open of the same file conflicts even within one process.
  if (::flock(fd, (mode == OpenMode::Read ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
    m_lastError = errno;
    ::close(fd);
    return false;
  }
  m_fd = fd;
  m_owned = true;
  return true;
}

// The target as zarvendi-convert and libzarvendi write one (TargetFile): a regular file
// replaced whole when committed, a device such as /dev/null written as it is.
bool PosixEndpointFile::OpenTarget(const std::string& path) {
  auto target = std::make_unique<TargetFile>();
  std::string error;
  if (!target->Open(path, {}, &error)) {
    m_lastError = target->LastError();
    return false;
  }
  m_fd = target->Descriptor();
  m_owned = false;  // the target closes it
  m_target = std::move(target);
  return true;
}

bool PosixEndpointFile::Commit() {
  bool ok = true;
  if (m_target) {
    std::string error;
    if (!m_target->Finish(&error)) {
      m_lastError = m_target->LastError();
      ok = false;
    }
  }
  Close();
  return ok;
}

std::int64_t PosixEndpointFile::Length() const {
  struct stat st {};
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return 0;
  // -1 stands for a length that cannot be known, as with a pipe; the 0 below also covers a file
  // cut to less than m_start.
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
  // Keeps start + offset + n within what a signed file offset holds: with start 100 and n 50, the
  // largest offset accepted is INT64_MAX - 150.
  if (offset > static_cast<std::uint64_t>(INT64_MAX) - start - n) return -1;
  std::uint32_t done = 0;
  while (done < n) {
    // pread leaves the descriptor's offset alone, so Read() and m_position are not disturbed.
    const ssize_t r =
        ::pread(m_fd, buffer + done, n - done, static_cast<off_t>(start + offset + done));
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
      // A write that returns 0 sets no errno, so EIO stands in for it and the loop ends instead of
      // spinning.
      m_lastError = r < 0 ? errno : EIO;
      break;
    }
  }
  m_position += done;
  return done;
}

void PosixEndpointFile::Close() {
  if (m_fd >= 0 && m_owned) ::close(m_fd);  // closing releases the lock
  // The error fields are left alone, so they can still be read after Close().
  m_fd = -1;
  m_target.reset();  // removes a temporary that was not committed
}

std::unique_ptr<IEndpointFile> PosixEndpointFile::Make() {
  return std::make_unique<PosixEndpointFile>();
}

void PosixEndpointFile::Install() {
  InstallEndpointFileFactory(&PosixEndpointFile::Make);
  AtomicFile::RemoveOnSignals();
}

}  // namespace zv
