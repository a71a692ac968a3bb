/*
 * Starts the converter as a child process with fork and execv, and gathers its exit status, peak
 * memory and output for the tests. The three runners build the argument array before the fork,
 * redirect descriptors 0 to 2 in the child, and wait for it through one shared helper. They differ
 * in where the output goes: files, a pipe drained while the program runs, or a pseudo terminal.
 * The remaining functions make test text or inspect messages, folders and file modes.
 */
#include "tests/cli/ToolRunner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/TempDir.h"

namespace zv::test {

namespace {

// The result points into prog and args, so both must outlive it and stay unmodified until execv.
// The closing null pointer is the end mark execv requires.
std::vector<char*> Argv(std::string& prog, std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(prog.data());
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// A signal may interrupt the wait, which is then repeated. Death by signal 9 gives 128 + 9 = 137.
// maxRss may be null.
int Wait(pid_t pid, long* maxRss) {
  int wstatus = 0;
  rusage usage{};
  while (::wait4(pid, &wstatus, 0, &usage) < 0 && errno == EINTR) {
  }
  if (maxRss) *maxRss = usage.ru_maxrss;
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

}  // namespace

std::string ToolProgram() {
  // An empty ZARVENDI_BIN counts as unset.
  const char* dir = std::getenv("ZARVENDI_BIN");
  return std::string(dir && *dir ? dir : ZARVENDI_BIN_DIR) + "/zarvendi-convert";
}

// A DOS text of `size` bytes (ASCII, CR LF and the seven DOS letters) and its Windows form.
void DosText(std::size_t size, std::string* dos, std::string* windows) {
  static const unsigned char kDos[] = {0x84, 0x8E, 0x94, 0x99, 0x81, 0x9A, 0xE1};
  static const unsigned char kWin[] = {0xE4, 0xC4, 0xF6, 0xD6, 0xFC, 0xDC, 0xDF};
  dos->resize(size);
  windows->resize(size);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    // Unsigned arithmetic wraps by definition, so the same size gives the same text on every run.
    // Of the 100 values of r, 0 and 1 give a DOS letter, 2 to 16 a space, 17 a line end and the
    // rest a lower-case letter.
    state = state * 1103515245u + 12345u;
    const std::uint32_t r = (state >> 16) % 100;
    char d, w;
    if (r < 2) {
      // One index serves both tables, so their order must match: k = 0 gives 0x84 in the DOS text
      // and 0xE4 at the same position in the Windows text.
      const std::uint32_t k = (state >> 8) % 7;
      d = static_cast<char>(kDos[k]);
      w = static_cast<char>(kWin[k]);
    } else if (r < 17) {
      d = w = ' ';
    } else if (r == 17) {
      d = w = '\n';
    } else {
      d = w = static_cast<char>('a' + r % 26);
    }
    (*dos)[i] = d;
    (*windows)[i] = w;
  }
}

bool OneLineReason(const std::string& err) {
  // The first newline must also be the last character. Empty text already fails the prefix test,
  // so size() - 1 is not reached for it.
  return err.rfind("zarvendi-convert: ", 0) == 0 && err.find('\n') == err.size() - 1;
}

ToolResult RunTool(const std::vector<std::string>& args, const std::string& in,
                   const RunOptions& options) {
  TempDir io;
  // Output goes to files because this process does not read while the program runs; a full pipe
  // would block the program and the wait with it.
  const std::string outPath = io.File("stdout"), errPath = io.File("stderr"),
                    inPath = io.File("stdin");
  int pipeFds[2] = {-1, -1};
  if (options.in == Stdin::File) {
    WriteFile(inPath, in);
  } else if (options.in == Stdin::Pipe && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  std::string prog = ToolProgram();
  std::vector<std::string> copy = args;
  std::vector<char*> argv = Argv(prog, copy);
  // The program may end without reading its input: the feeder's write then fails (EPIPE)
  // instead of ending the test.
  ::signal(SIGPIPE, SIG_IGN);

  const pid_t pid = ::fork();
  // An ignored signal stays ignored across execv, so the child first restores the default for
  // SIGPIPE.
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    // Both pipe ends are close-on-exec, but the copy dup2 makes as descriptor 0 is not. The
    // program thus holds no write end of its own input and can see its end.
    int inFd = pipeFds[0];
    if (options.in == Stdin::File) inFd = ::open(inPath.c_str(), O_RDONLY);
    if (options.in == Stdin::WriteOnly) inFd = ::open("/dev/null", O_WRONLY);
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(inFd, 0);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    for (const auto& e : options.env) {
      const auto eq = e.find('=');
      if (eq + 1 == e.size())
        ::unsetenv(e.substr(0, eq).c_str());
      else
        ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    // Runs after the redirections and the environment changes, so it can adjust either. Status 127
    // below means that execv failed.
    if (options.inChild) options.inChild();
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  std::thread feeder;
  if (options.in == Stdin::Pipe) {
    ::close(pipeFds[0]);
    // A thread does the writing because input larger than the pipe's capacity would block this
    // function before it could wait. It uses locals by reference and so must be joined before the
    // return. Closing the write end tells the program that its input is over.
    feeder = std::thread([&] {
      auto feed = [&](const char* data, std::size_t n) {
        std::size_t done = 0;
        while (done < n) {
          const ssize_t w = ::write(pipeFds[1], data + done, n - done);
          if (w <= 0) return false;  // the program may stop reading early
          done += static_cast<std::size_t>(w);
        }
        return true;
      };
      if (options.inputFile.empty()) {
        feed(in.data(), in.size());
      } else {
        // The file is passed on in 64 KiB pieces, so large inputs are not held in memory.
        const int fd = ::open(options.inputFile.c_str(), O_RDONLY | O_CLOEXEC);
        std::vector<char> buffer(1 << 16);
        ssize_t r;
        while (fd >= 0 && (r = ::read(fd, buffer.data(), buffer.size())) > 0 &&
               feed(buffer.data(), static_cast<std::size_t>(r))) {
        }
        if (fd >= 0) ::close(fd);
      }
      ::close(pipeFds[1]);
    });
  }
  if (options.whileRunning) options.whileRunning(pid);
  ToolResult r;
  r.status = Wait(pid, &r.maxRssKiB);
  // Joined after the wait: once the program has gone, a blocked write fails and the thread ends.
  if (feeder.joinable()) feeder.join();
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  return r;
}

ToolResult RunToolCounting(const std::vector<std::string>& args, std::uint64_t* bytes,
                           std::string* tail, std::size_t keep) {
  TempDir io;
  const std::string errPath = io.File("stderr");
  int outPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  std::string prog = ToolProgram();
  std::vector<std::string> copy = args;
  std::vector<char*> argv = Argv(prog, copy);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int inFd = ::open("/dev/null", O_RDONLY);
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(inFd, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errFd, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  *bytes = 0;
  tail->clear();
  std::vector<char> buffer(1 << 20);
  // Drained before the wait, since a program blocked on a full pipe would not exit. The read
  // returns 0 only when no write end is open, hence the close of this process's copy above.
  for (;;) {
    const ssize_t r = ::read(outPipe[0], buffer.data(), buffer.size());
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    *bytes += static_cast<std::uint64_t>(r);
    tail->append(buffer.data(), static_cast<std::size_t>(r));
    // With keep = 10, a full tail and 4 new bytes, the size is 14 and the first 4 are erased.
    if (tail->size() > keep) tail->erase(0, tail->size() - keep);
  }
  ::close(outPipe[0]);
  ToolResult result;
  result.status = Wait(pid, &result.maxRssKiB);
  result.err = ReadFile(errPath);
  return result;
}

ToolResult RunToolOnTerminal(const std::vector<std::string>& args, const std::string& outPath,
                             std::string* terminal) {
  terminal->clear();
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Without a terminal the result keeps its default status of -1, which no finished program
  // yields.
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    if (master >= 0) ::close(master);
    return {};
  }
  // Opened before the fork, so the terminal has a user from the start: the master's read
  // ends (EIO) only once the program has gone.
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    ::close(master);
    return {};
  }
  std::string prog = ToolProgram();
  std::vector<std::string> copy = args;
  std::vector<char*> argv = Argv(prog, copy);
  const pid_t pid = ::fork();
  if (pid == 0) {
    termios t{};
    if (::tcgetattr(slave, &t) == 0) {
      t.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes as written, no CR LF
      ::tcsetattr(slave, TCSANOW, &t);
    }
    const int inFd = ::open("/dev/null", O_RDONLY);
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(inFd, 0);
    ::dup2(outFd, 1);
    ::dup2(slave, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(slave);
  char buffer[4096];
  for (;;) {
    const ssize_t r = ::read(master, buffer, sizeof buffer);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    terminal->append(buffer, static_cast<std::size_t>(r));
  }
  ::close(master);
  // Only status and peak memory are filled in; out and err stay empty.
  ToolResult result;
  result.status = Wait(pid, &result.maxRssKiB);
  return result;
}

// Subfolders are listed by name but not entered.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.insert(e.path().filename().string());
  return names;
}

mode_t ModeOf(const std::string& path) {
  // Zeroed first, so a path that stat cannot examine gives 0. The mask drops the file type:
  // 0100644 becomes 0644.
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

}  // namespace zv::test
