// Starts the program as the calling program would: a control file on the command line and
// two socket ends left open as its progress and notify windows.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/EngineHost.h"
#include "res/StringTable.h"
#include "tests/app/ControlFileBuilder.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace zv {
namespace {

namespace fs = std::filesystem;
using test::ControlFileBytes;
using test::Text;

// The descriptor numbers the program inherits for the two windows.
constexpr int kProgressFd = 10;
constexpr int kNotifyFd = 11;

struct Received {
  int window;  // kProgressFd or kNotifyFd
  std::uint32_t msg;
  std::uint32_t wParam;
  bool sent;
  bool operator==(const Received&) const = default;
};

struct Outcome {
  int exitStatus = -1;
  std::vector<Received> records;
  std::string errors;  // the program's standard error
  std::string output;  // and its standard output
  double seconds = 0;  // from the start to the end of the program

  std::vector<Received> To(int window) const {
    std::vector<Received> r;
    for (const auto& e : records)
      if (e.window == window) r.push_back(e);
    return r;
  }
};

std::uint32_t U32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

class Program : public ::testing::Test {
 protected:
  std::string Binary() const {
    const char* bin = std::getenv("ZARVENDI_BIN");
    return std::string(bin ? bin : "bin") + "/zarvendi";
  }

  // Runs the program over the control file; reply answers every sent record.
  Outcome Run(const ControlFileBytes& f,
              std::function<std::int32_t(const Received&)> reply = nullptr) {
    Outcome out;
    test::WriteFile(control, f.Bytes());
    int progress[2], notify[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, progress), 0);
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, notify), 0);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, progress[1], kProgressFd);
    posix_spawn_file_actions_adddup2(&actions, notify[1], kNotifyFd);
    // Standard input: /dev/null, or a terminal that has the answer typed in already.
    int terminal = -1;
    if (terminalInput.empty()) {
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    } else {
      terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      EXPECT_GE(terminal, 0);
      EXPECT_EQ(::grantpt(terminal), 0);
      EXPECT_EQ(::unlockpt(terminal), 0);
      posix_spawn_file_actions_addopen(&actions, 0, ::ptsname(terminal), O_RDWR | O_NOCTTY, 0);
      EXPECT_EQ(::write(terminal, terminalInput.data(), terminalInput.size()),
                static_cast<ssize_t>(terminalInput.size()));
    }
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // No display: the console host shows the boxes. Home and XDG folders are the test's.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      if (v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY=") ||
          v.starts_with("HOME=") || v.starts_with("XDG_"))
        continue;
      env.push_back(v);
    }
    env.push_back("HOME=" + dir.File("home"));
    env.push_back("XDG_CONFIG_HOME=" + dir.File("config"));
    env.push_back("XDG_DATA_HOME=" + dir.File("data"));
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string bin = Binary();
    std::string arg = control;
    char* argv[] = {bin.data(), arg.data(), nullptr};
    pid_t pid = -1;
    const auto start = std::chrono::steady_clock::now();
    const int rc = ::posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(progress[1]);
    ::close(notify[1]);
    EXPECT_EQ(rc, 0) << bin;
    if (rc == 0) Serve(progress[0], notify[0], reply, &out);
    ::close(progress[0]);
    ::close(notify[0]);
    if (rc == 0) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      out.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (terminal >= 0) ::close(terminal);
    out.errors = test::ReadFile(errors);
    out.output = test::ReadFile(output);
    return out;
  }

  // The calling program's side: reads the records of both windows until the program ends.
  static void Serve(int progressFd, int notifyFd,
                    const std::function<std::int32_t(const Received&)>& reply, Outcome* out) {
    pollfd fds[2] = {{progressFd, POLLIN, 0}, {notifyFd, POLLIN, 0}};
    int open = 2;
    while (open > 0) {
      // A guard against a program that never ends, not a measure of speed.
      const int ready = ::poll(fds, 2, 120000);
      ASSERT_GT(ready, 0) << "the program neither wrote nor ended";
      for (auto& p : fds) {
        if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        unsigned char b[16];
        std::size_t got = 0;
        while (got < sizeof b) {
          ssize_t n = ::read(p.fd, b + got, sizeof b - got);
          if (n <= 0) break;
          got += static_cast<std::size_t>(n);
        }
        if (got == 0) {
          p.fd = -1;
          --open;
          continue;
        }
        ASSERT_EQ(got, sizeof b) << "partial record";
        const int window = p.fd == progressFd ? kProgressFd : kNotifyFd;
        const std::uint32_t kind = U32(b + 12);
        ASSERT_TRUE(kind == 1 || kind == 2) << kind;
        EXPECT_EQ(U32(b + 8), 0u);
        const Received r{window, U32(b), U32(b + 4), kind == 1};
        out->records.push_back(r);
        if (r.sent) {
          const auto v = static_cast<std::uint32_t>(reply ? reply(r) : 0);
          const unsigned char a[4] = {
              static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
          ASSERT_EQ(::write(p.fd, a, 4), 4);
        }
      }
    }
  }

  ControlFileBytes Job(std::uint16_t from, std::uint16_t to) const {
    ControlFileBytes f;
    f.src = Text(src);
    f.srcType = from;
    f.dest = Text(dest);
    f.destType = to;
    f.progress = kProgressFd;
    f.notify = kNotifyFd;
    return f;
  }

  // One pass as the notify window sees it, from n[first]: start, queries, completion. The
  // number of queries, or 0 when the pass is not so.
  static std::size_t Queries(const std::vector<Received>& n, std::size_t first,
                             std::uint32_t completion) {
    if (n.size() < first + 2 || n[first] != Received{kNotifyFd, Msg::PassStart, 0, true}) return 0;
    std::size_t i = first + 1;
    while (i < n.size() && n[i] == Received{kNotifyFd, Msg::CancelQuery, 0, true}) ++i;
    if (i == n.size() || n[i] != Received{kNotifyFd, completion, 0, false}) return 0;
    return i - first - 1;
  }

  // A pass over `refills` refills of the input is asked at least once per refill, and besides
  // at most once per 10 ms that the run took.
  static void ExpectQueries(std::size_t queries, std::size_t refills, double seconds) {
    EXPECT_GE(queries, refills);
    EXPECT_LE(queries, refills + static_cast<std::size_t>(seconds * 100));
  }

  // Percentages of one pass: sent, from 0, never falling, ending at 100 when it succeeded.
  static void ExpectProgress(const std::vector<Received>& p, bool complete) {
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.front().wParam, 0u);
    for (std::size_t i = 0; i < p.size(); ++i) {
      EXPECT_EQ(p[i].msg, Msg::PBM_SETPOS);
      EXPECT_TRUE(p[i].sent);
      if (i > 0) {
        EXPECT_GE(p[i].wParam, p[i - 1].wParam);
      }
    }
    EXPECT_EQ(p.back().wParam == 100, complete);
  }

  // Typed on the program's terminal (its questions go to standard error); empty: no terminal.
  std::string terminalInput;
  test::TempDir dir;
  std::string control = dir.File("auftrag.ctl");
  std::string errors = dir.File("stderr.txt");
  std::string output = dir.File("stdout.txt");
  std::string src = dir.File("quelle.txt");
  std::string dest = dir.File("ziel.txt");
};

// 300 bytes of DOS text: read in one refill.
std::string DosText() {
  std::string t;
  while (t.size() < 300)
    t += "Gr\x81\xE1"
         "e aus M\x81nchen, \x84rger im B\x81ro. ";
  return t.substr(0, 300);
}
std::string WindowsText() {
  std::string t = DosText();
  for (char& c : t) {
    switch (static_cast<unsigned char>(c)) {
      case 0x81: c = '\xFC'; break;
      case 0xE1: c = '\xDF'; break;
      case 0x84: c = '\xE4'; break;
    }
  }
  return t;
}

TEST_F(Program, ConvertsAndReportsToTheCallersWindows) {
  test::WriteFile(src, DosText());
  const Outcome out = Run(Job(0, 1));
  EXPECT_EQ(out.exitStatus, 0);
  EXPECT_EQ(out.errors, "");
  EXPECT_EQ(test::ReadFile(dest), WindowsText());
  ExpectProgress(out.To(kProgressFd), true);
  const auto n = out.To(kNotifyFd);
  const std::size_t queries = Queries(n, 0, Msg::PassDone);
  ExpectQueries(queries, 1, out.seconds);
  EXPECT_EQ(n.size(), queries + 2);
  // The progress start comes before the notify start, and 100 before the completion.
  EXPECT_EQ(out.records.front().window, kProgressFd);
  EXPECT_EQ(out.records.back(), n.back());
  EXPECT_EQ(out.records[out.records.size() - 2],
            (Received{kProgressFd, Msg::PBM_SETPOS, 100, true}));

  // A batch start rewrites the registration and leaves the settings alone.
  EXPECT_TRUE(fs::exists(dir.File("data/dbus-1/services/Zarvendi.Application.service")));
  EXPECT_FALSE(fs::exists(dir.File("config")));
  EXPECT_FALSE(fs::exists(dir.File("home/.config")));
}

TEST_F(Program, CancelLeavesNoTargetAndAnExistingOneAsItWas) {
  test::WriteFile(src, DosText());
  int queries = 0;
  const auto cancelAtTheFirstQuery = [&](const Received& r) {
    return r.msg == Msg::CancelQuery && ++queries == 1 ? 1 : 0;
  };
  Outcome out = Run(Job(0, 1), cancelAtTheFirstQuery);
  EXPECT_EQ(out.exitStatus, 1);
  EXPECT_EQ(out.errors, "");  // with a notify window the batch run shows no failure
  EXPECT_FALSE(fs::exists(dest));
  ExpectProgress(out.To(kProgressFd), false);
  const auto n = out.To(kNotifyFd);
  EXPECT_EQ(Queries(n, 0, Msg::PassFailed), 1u);
  EXPECT_EQ(n.size(), 3u);

  // An existing target, its overwriting confirmed on the terminal: cancelled, it keeps its
  // content, and no temporary file is left beside it.
  const std::string old = "alter Inhalt\n";
  test::WriteFile(dest, old);
  terminalInput = "j\n";
  queries = 0;
  out = Run(Job(0, 1), cancelAtTheFirstQuery);
  EXPECT_EQ(out.exitStatus, 1);
  EXPECT_NE(out.errors.find(std::string(res::String(res::IDS_TARGET_EXISTS)) + dest),
            std::string::npos)
      << out.errors;
  EXPECT_EQ(queries, 1);  // answered Yes: the conversion ran up to the cancel
  EXPECT_EQ(test::ReadFile(dest), old);
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir.Path()))
    if (e.is_regular_file()) files.push_back(e.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"auftrag.ctl", "quelle.txt", "stderr.txt",
                                             "stdout.txt", "ziel.txt"}));
}

TEST_F(Program, AutodetectionGivesTwoSequences) {
  test::WriteFile(src, DosText());
  const Outcome out = Run(Job(255, 1));
  EXPECT_EQ(out.errors, "");
  EXPECT_EQ(test::ReadFile(dest), WindowsText());
  const auto n = out.To(kNotifyFd);
  ASSERT_GE(n.size(), 4u);
  std::size_t secondStart = 0;
  for (std::size_t i = 1; i < n.size(); ++i)
    if (n[i].msg == Msg::PassStart) secondStart = i;
  ASSERT_GT(secondStart, 0u);
  EXPECT_EQ(Queries(n, 0, Msg::PassDone), secondStart - 2);
  ExpectQueries(secondStart - 2, 1, out.seconds);
  const std::size_t queries = Queries(n, secondStart, Msg::PassDone);
  ExpectQueries(queries, 1, out.seconds);
  EXPECT_EQ(n.size(), secondStart + queries + 2);
  // Two runs of percentages, each from 0 to 100.
  const auto p = out.To(kProgressFd);
  std::size_t hundreds = 0;
  for (const auto& r : p) hundreds += r.wParam == 100;
  EXPECT_EQ(hundreds, 2u);
}

// A large text costs the caller a round trip per refill of 50000 bytes, not one per byte: 2 MB
// are read in 41 refills (50000, then 49901 at a time).
TEST_F(Program, QueriesComePerRefillNotPerByte) {
  std::string text;
  while (text.size() < 2000000) text += DosText();
  text.resize(2000000);
  test::WriteFile(src, text);
  const Outcome out = Run(Job(0, 1));
  EXPECT_EQ(out.exitStatus, 0);
  EXPECT_TRUE(test::ReadFile(dest).size() == text.size());
  const auto n = out.To(kNotifyFd);
  const std::size_t queries = Queries(n, 0, Msg::PassDone);
  ExpectQueries(queries, 41, out.seconds);
  EXPECT_EQ(n.size(), queries + 2);
  ExpectProgress(out.To(kProgressFd), true);
}

// The exit status tells the caller whether the file was converted: 0 only then, 1 after a
// failure, a cancel (above) or a control file that did not load, with or without a notify
// window.
TEST_F(Program, FailuresOnTheConsole) {
  // Without a notify window the batch run adds its failure message to the converter's.
  ControlFileBytes f = Job(0, 1);
  f.notify = 0;
  Outcome out = Run(f);
  EXPECT_EQ(out.exitStatus, 1);
  EXPECT_NE(out.errors.find(std::string(res::String(res::IDS_OPEN_SOURCE_FAILED)) + src),
            std::string::npos)
      << out.errors;
  EXPECT_NE(out.errors.find("Beim Konvertieren der Datei '" + src +
                            "' trat ein Fehler oder Benutzerabbruch auf !"),
            std::string::npos)
      << out.errors;

  // A broken control file: its message, and no record to either window.
  f.version = 2;
  out = Run(f);
  EXPECT_EQ(out.exitStatus, 1);
  EXPECT_TRUE(out.records.empty());
  EXPECT_NE(out.errors.find("Die Steuerdatei '" + control +
                            "' liegt in einer Version vor, die nicht gelesen werden kann !\n\n"
                            "Lösungsvorschlag: Zarvendi updaten."),
            std::string::npos)
      << out.errors;
}

TEST_F(Program, HandlesThatAreNoSocketsAreNoWindows) {
  // Standard output and error as "windows": nothing is written to them but the messages.
  test::WriteFile(src,
                  "Gr\x81\xE1"
                  "e");
  ControlFileBytes f = Job(0, 1);
  f.progress = 1;
  f.notify = 2;
  const Outcome out = Run(f);
  EXPECT_EQ(out.exitStatus, 0);
  EXPECT_EQ(test::ReadFile(dest),
            "Gr\xFC\xDF"
            "e");
  EXPECT_EQ(out.errors, "");
  EXPECT_EQ(out.output, "");
  EXPECT_TRUE(out.records.empty());
}

}  // namespace
}  // namespace zv
