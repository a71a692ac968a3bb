// Feeds arbitrary bytes to CControlFile::Load through an in-memory file and checks what a
// load promises: one of the five codes on failure, and on success four texts, valid types.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/ControlFile.h"

namespace {

// Created once and reused by every run, so each run must first cut it to zero length.
int MemoryFile() {
  static int fd = ::memfd_create("controlfile", MFD_CLOEXEC);
  return fd;
}

// A trap stays in builds where assert is compiled out.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = MemoryFile();
  if (fd < 0 || ::ftruncate(fd, 0) != 0) return 0;
  std::size_t done = 0;
  while (done < size) {
    // pwrite may write less than asked, so the loop goes on from the bytes done.
    ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) return 0;
    done += static_cast<std::size_t>(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  using namespace zv::ControlFileError;
  zv::CControlFile cf;
  const std::int32_t ok = cf.Load(path.c_str());
  const std::uint32_t code = cf.LastError();
  if (!ok) {
    Check(code == ERROR_OPEN_FAILED || code == ERROR_DISK_OPERATION_FAILED ||
          code == CF_ERR_HEADER || code == CF_ERR_VERSION || code == CF_ERR_DATA);
    // The file exists, so of the five codes this one cannot be right here.
    Check(code != ERROR_OPEN_FAILED);
    return 0;
  }
  Check(ok == 1 && code == 0);
  Check(size >= 40 && std::memcmp(data, "Zarv\1\0\0\0", 8) == 0);
  std::size_t texts = 0;
  for (const char* t : {cf.GetReserved1(), cf.GetReserved2(), cf.GetSrcFile(), cf.GetDestFile()}) {
    Check(t != nullptr);
    // Each text takes its characters, the closing NUL and four more bytes.
    texts += std::strlen(t) + 1 + 4;
  }
  // Four empty texts give 8 + 20 + 4 + 8 = 40, the least size checked above.
  Check(8 + texts + 4 + 8 <= size);
  const std::int32_t src = cf.GetSrcType();
  const std::int32_t dest = cf.GetDestType();
  Check((src >= 0 && src <= 5) || src == 255);
  // A destination cannot be 255 and must differ from the source.
  Check(dest >= 0 && dest <= 5 && dest != src);
  return 0;
}
