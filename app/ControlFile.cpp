#include "app/ControlFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace zv {

using namespace ControlFileError;

namespace {

// An open descriptor that closes itself, read in whole fields.
class Reader {
 public:
  enum Status { Ok, Short, Failed };

  explicit Reader(int fd) : m_fd(fd) {}
  ~Reader() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Reads up to n bytes into p; *got is the count that arrived. Short: the file ended first.
  Status ReadSome(void* p, std::size_t n, std::size_t* got) {
    auto* out = static_cast<unsigned char*>(p);
    std::size_t done = 0;
    while (done < n) {
      ssize_t r = ::read(m_fd, out + done, n - done);
      if (r < 0) {
        if (errno == EINTR) continue;
        *got = done;
        return Failed;
      }
      if (r == 0) break;
      done += static_cast<std::size_t>(r);
    }
    *got = done;
    return done == n ? Ok : Short;
  }

  Status ReadExact(void* p, std::size_t n) {
    std::size_t got = 0;
    return ReadSome(p, n, &got);
  }

  // Little-endian fields, whatever the machine's byte order.
  Status ReadU32(std::uint32_t* v) {
    unsigned char b[4];
    Status s = ReadExact(b, sizeof b);
    if (s == Ok) {
      *v = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
    }
    return s;
  }
  Status ReadU16(std::uint16_t* v) {
    unsigned char b[2];
    Status s = ReadExact(b, sizeof b);
    if (s == Ok) *v = static_cast<std::uint16_t>(b[0] | b[1] << 8);
    return s;
  }

 private:
  int m_fd;
};

// A field that could not be read completely: the file ended inside it or reading failed.
constexpr std::uint32_t kReadError = ERROR_DISK_OPERATION_FAILED;

// A text: 32-bit length n, then n bytes that end in their only zero byte. The bytes are
// taken in bounded steps, so memory grows only with what the file really delivers.
std::uint32_t ReadText(Reader& in, std::unique_ptr<char[]>* text) {
  std::uint32_t n = 0;
  if (in.ReadU32(&n) != Reader::Ok) return kReadError;
  if (n == 0) return CF_ERR_DATA;
  std::string bytes;
  std::unique_ptr<char[]> owned;
  try {
    std::array<char, CControlFile::kReadStep> step;
    std::size_t left = n;
    while (left > 0) {
      std::size_t want = left < step.size() ? left : step.size();
      std::size_t got = 0;
      Reader::Status s = in.ReadSome(step.data(), want, &got);
      if (s != Reader::Ok) return kReadError;
      bytes.append(step.data(), got);
      left -= got;
    }
    owned = std::make_unique_for_overwrite<char[]>(bytes.size());
  } catch (const std::bad_alloc&) {
    return CF_ERR_DATA;
  } catch (const std::length_error&) {
    return CF_ERR_DATA;
  }
  // The first zero byte must be the last byte.
  if (std::memchr(bytes.data(), 0, bytes.size()) != bytes.data() + bytes.size() - 1)
    return CF_ERR_DATA;
  std::memcpy(owned.get(), bytes.data(), bytes.size());
  *text = std::move(owned);
  return 0;
}

}  // namespace

std::int32_t CControlFile::Load(const char* path) {
  m_lastError = path ? Read(::open(path, O_RDONLY | O_CLOEXEC)) : ERROR_OPEN_FAILED;
  return m_lastError == 0 ? 1 : 0;
}

// Takes over fd (closing it on every path) and returns 0 or the error code of the load.
std::uint32_t CControlFile::Read(int fd) {
  if (fd < 0) return ERROR_OPEN_FAILED;
  Reader in(fd);
  // A folder opens on POSIX but is no file to read.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return ERROR_OPEN_FAILED;

  // A file shorter than the magic has no header.
  char magic[sizeof kMagic];
  Reader::Status s = in.ReadExact(magic, sizeof magic);
  if (s == Reader::Failed) return kReadError;
  if (s == Reader::Short || std::memcmp(magic, kMagic, sizeof kMagic) != 0) return CF_ERR_HEADER;

  std::uint32_t version = 0;
  if (in.ReadU32(&version) != Reader::Ok) return kReadError;
  if (version != kVersion) return CF_ERR_VERSION;

  pszReserved1.reset();
  pszReserved2.reset();
  pszSrcFile.reset();
  pszDestFile.reset();

  for (auto* text : {&pszReserved1, &pszReserved2, &pszSrcFile}) {
    if (std::uint32_t e = ReadText(in, text)) return e;
  }
  std::uint16_t type = 0;
  if (in.ReadU16(&type) != Reader::Ok) return kReadError;
  nSrcType = type;
  // Types 0-5 (5 is UTF-8) and 255 (detect it) as source, 0-5 as target, never the same twice.
  if (!(type <= 5 || type == 255)) return CF_ERR_DATA;

  if (std::uint32_t e = ReadText(in, &pszDestFile)) return e;
  if (in.ReadU16(&type) != Reader::Ok) return kReadError;
  nDestType = type;
  if (type > 5 || nDestType == nSrcType) return CF_ERR_DATA;

  std::uint32_t progress = 0, notify = 0;
  if (in.ReadU32(&progress) != Reader::Ok || in.ReadU32(&notify) != Reader::Ok) return kReadError;
  nProgressWnd = progress;
  nNotifyWnd = notify;
  return 0;
}

}  // namespace zv
