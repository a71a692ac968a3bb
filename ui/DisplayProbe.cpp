/*
 * Tries to start Qt in a forked child and reads the answer from how that child ends.
 */
#include "ui/DisplayProbe.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <cerrno>
#include <cstdlib>

namespace zv {

bool DisplayAvailable(int argc, char** argv) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!(x11 && *x11) && !(wayland && *wayland)) return false;

  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // The platform's complaints and a core file would only confuse: the parent decides.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDERR_FILENO);
    QApplication app(argc, argv);
    ::_exit(0);
  }
  int status = 0;
  // A signal handler can interrupt the wait with EINTR; only then is it repeated.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // A child that Qt aborted was ended by a signal, so WIFEXITED is false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace zv
