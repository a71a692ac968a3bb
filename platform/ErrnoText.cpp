#include "platform/ErrnoText.h"

#include <cerrno>
#include <cstring>

namespace zv {

std::string ErrnoText(int err) {
  if (err == EWOULDBLOCK) return "in use by another program";
  // strerror_r (GNU form) leaves no shared buffer between threads.
  char buffer[256];
  return ::strerror_r(err, buffer, sizeof buffer);
}

}  // namespace zv
