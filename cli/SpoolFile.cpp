/*
 * Copies a stream that can be read only once into a nameless temporary file that can be rewound.
 * SpoolToTempFile picks the folder, opens the file, copies until the source gives nothing more,
 * and rewinds. The source is used up by this, so the caller goes on with the returned endpoint in
 * its place.
 */
#include "cli/SpoolFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/Console.h"

namespace zv::cli {

namespace {

int OpenAnonymous(const std::string& folder) {
#ifdef O_TMPFILE
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
    // Unsupported by the file system (or kernel): fall back; other errors would repeat below.
#endif
  std::string pattern = folder + "/zarvendi-spool-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd2 = ::mkostemp(name.data(), O_CLOEXEC);
  // The name goes at once while the descriptor keeps the data reachable, so nothing is left behind
  // however the program ends.
  if (fd2 >= 0) ::unlink(name.data());
  return fd2;
}

}  // namespace

// An empty TMPDIR counts as unset.
std::string SpoolFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

std::unique_ptr<PosixEndpointFile> SpoolToTempFile(PosixEndpointFile& source,
                                                   const std::string& name, std::string* error) {
  const std::string folder = SpoolFolder();
  const int fd = OpenAnonymous(folder);
  if (fd < 0) {
    *error = ShownName(name) + ": cannot make a temporary copy in " + ShownName(folder) +
             " for -f auto: " + std::strerror(errno);
    return nullptr;
  }
  auto spool = std::make_unique<PosixEndpointFile>(fd, true);
  std::vector<std::uint8_t> buffer(1 << 16);
  for (;;) {
    const std::uint32_t got = source.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    // Zero can mean the end or a failed read, which is why ReadError is asked after the loop.
    if (got == 0) break;
    // A short write counts as a failure, since a copy with a gap would be converted as if it were
    // the whole text.
    if (spool->Write(buffer.data(), got) != got) {
      *error = ShownName(name) + ": cannot make a temporary copy in " + ShownName(folder) +
               " for -f auto: " + std::strerror(spool->LastError());
      return nullptr;
    }
  }
  if (source.ReadError() != 0) {
    *error = ShownName(name) + ": read error: " + std::strerror(source.ReadError());
    return nullptr;
  }
  // Writing left the position at the end, where a reader would find nothing.
  if (!spool->Rewind()) {
    *error = ShownName(name) +
             ": cannot read back the temporary copy: " + std::strerror(spool->LastError());
    return nullptr;
  }
  return spool;
}

}  // namespace zv::cli
