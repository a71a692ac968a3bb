// zarvendi-measure: runs one command and prints its wall time and peak memory, for
// bench/compare.sh (GNU time is not always installed).
//
//   zarvendi-measure [-i IN] [-o OUT] COMMAND [ARG...]
//
// Standard input comes from IN and standard output goes to OUT (default: inherited). Prints
// "SECONDS KIB STATUS CPU" on standard error's last line: the wall time, the peak resident set
// of the command and everything it waited for (wait4's resource usage, as getrusage
// RUSAGE_CHILDREN would report it), its exit status, and the CPU seconds (user + system) of
// the same processes.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

int main(int argc, char** argv) {
  const char* in = nullptr;
  const char* out = nullptr;
  int i = 1;
  for (; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "-i") == 0) {
      in = argv[i + 1];
    } else if (std::strcmp(argv[i], "-o") == 0) {
      out = argv[i + 1];
    } else {
      break;
    }
  }
  if (i >= argc) {
    std::fprintf(stderr, "usage: %s [-i IN] [-o OUT] COMMAND [ARG...]\n", argv[0]);
    return 2;
  }
  timespec start{}, end{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("fork");
    return 1;
  }
  if (pid == 0) {
    if (in) {
      const int fd = ::open(in, O_RDONLY);
      if (fd < 0 || ::dup2(fd, 0) < 0) _exit(126);
    }
    if (out) {
      const int fd = ::open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::dup2(fd, 1) < 0) _exit(126);
    }
    ::execvp(argv[i], argv + i);
    std::fprintf(stderr, "%s: %s\n", argv[i], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("wait4");
      return 1;
    }
  }
  ::clock_gettime(CLOCK_MONOTONIC, &end);
  const double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                         static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const auto cpu = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  std::fprintf(stderr, "%.4f %ld %d %.4f\n", seconds, usage.ru_maxrss, code,
               cpu(usage.ru_utime) + cpu(usage.ru_stime));
  return code;
}
