/*
 * Treats a window handle as the number of a socket that was already open when the host was built.
 * The constructor lists those sockets; each send or post checks the handle against the list, then
 * writes one record of four 32-bit words, and a send also waits for a four-byte reply. A failed
 * transfer takes the socket off the list, after which its handle answers like no window.
 */
#include "platform/SocketWindowHost.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace zv {

namespace {

// Low byte first, whatever the machine's own order: 0x0401 is sent as 01 04 00 00.
void PutU32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// Waits until fd is ready for events; false when it never will be.
bool WaitFor(int fd, short events) {
  pollfd p{fd, events, 0};
  for (;;) {
    int r = ::poll(&p, 1, -1);
    if (r > 0) return true;  // ready, or an error/hang-up that the next call reports
    if (r < 0 && errno != EINTR) return false;
  }
}

bool SendAll(int fd, const unsigned char* p, std::size_t n) {
  while (n > 0) {
    // MSG_NOSIGNAL turns a vanished peer into an EPIPE error here; otherwise SIGPIPE could end the
    // program.
    ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
    if (r < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT)) continue;
      return false;
    }
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

bool RecvAll(int fd, unsigned char* p, std::size_t n) {
  while (n > 0) {
    ssize_t r = ::recv(fd, p, n, 0);
    if (r == 0) return false;  // the peer hung up
    if (r < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLIN)) continue;
      return false;
    }
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

bool IsSocket(int fd, struct stat* st) { return ::fstat(fd, st) == 0 && S_ISSOCK(st->st_mode); }

}  // namespace

SocketWindowHost::SocketWindowHost(IEngineHost& boxes) : m_boxes(&boxes) {
  auto note = [this](int fd) {
    struct stat st {};
    // 0 to 2 are the standard streams, never windows. Device and inode are stored so that
    // IsWindow() can recognise the same socket later.
    if (fd >= 3 && IsSocket(fd, &st)) m_sockets.push_back({fd, st.st_dev, st.st_ino});
  };
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    const int own = ::dirfd(dir);
    while (dirent* e = ::readdir(dir)) {
      char* end = nullptr;
      long fd = std::strtol(e->d_name, &end, 10);
      // Passes over "." and "..", which hold no digits, and the descriptor of this listing, which
      // is closed below.
      if (end != e->d_name && *end == '\0' && fd != own && fd <= INT_MAX)
        note(static_cast<int>(fd));
    }
    ::closedir(dir);
  } else {
    long max = ::sysconf(_SC_OPEN_MAX);
    // Without /proc each number is probed; the cap bounds the loop when the limit is unknown (-1)
    // or huge.
    if (max < 0 || max > 65536) max = 65536;
    for (int fd = 3; fd < max; ++fd) note(fd);
  }
}

bool SocketWindowHost::IsWindow(WindowHandle h) const {
  if (h < 3 || h > static_cast<WindowHandle>(INT_MAX)) return false;
  const int fd = static_cast<int>(h);
  for (const Inherited& s : m_sockets) {
    if (s.fd != fd) continue;
    // Still the same socket: a descriptor number that was closed and reused is not ours.
    struct stat st {};
    return IsSocket(fd, &st) && st.st_dev == s.dev && st.st_ino == s.ino;
  }
  return false;
}

bool SocketWindowHost::WriteRecord(int fd, std::uint32_t msg, std::uint32_t wParam,
                                   std::uint32_t lParam, std::uint32_t kind) {
  unsigned char record[kRecordSize];
  PutU32(record, msg);
  PutU32(record + 4, wParam);
  PutU32(record + 8, lParam);
  PutU32(record + 12, kind);
  return SendAll(fd, record, sizeof record);
}

std::int32_t SocketWindowHost::SendToWindow(WindowHandle h, std::uint32_t msg, std::uint32_t wParam,
                                            std::uint32_t lParam) {
  if (!IsWindow(h)) return 0;
  const int fd = static_cast<int>(h);
  unsigned char reply[4];
  // The reply is awaited only once the whole record has gone out, since || stops at the first
  // failure.
  if (!WriteRecord(fd, msg, wParam, lParam, kSent) || !RecvAll(fd, reply, sizeof reply)) {
    // Like a destroyed window from now on: the stream may be out of step after a partial
    // record or reply, so nothing more is written to it.
    std::erase_if(m_sockets, [fd](const Inherited& s) { return s.fd == fd; });
    return 0;
  }
  // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does not
  // overflow int; FF FF FF FF gives -1.
  return static_cast<std::int32_t>(std::uint32_t{reply[0]} | std::uint32_t{reply[1]} << 8 |
                                   std::uint32_t{reply[2]} << 16 | std::uint32_t{reply[3]} << 24);
}

void SocketWindowHost::PostToWindow(WindowHandle h, std::uint32_t msg, std::uint32_t wParam,
                                    std::uint32_t lParam) {
  if (!IsWindow(h)) return;
  const int fd = static_cast<int>(h);
  // No reply is read; the last word, kPosted instead of kSent, is what tells a post from a send.
  if (!WriteRecord(fd, msg, wParam, lParam, kPosted))
    std::erase_if(m_sockets, [fd](const Inherited& s) { return s.fd == fd; });
}

}  // namespace zv
