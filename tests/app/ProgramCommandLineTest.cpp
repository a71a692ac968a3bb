// The program's own switches, started as a process without a display: "--help" and
// "--version" answer on standard output and exit 0; the dialog, plain or with "--open",
// ends with status 1 after its message and writes no settings.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

extern char** environ;

namespace zv {
namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

class ProgramWithoutDisplay : public ::testing::Test {
 protected:
  // Runs bin/zarvendi with args, its home in the test's folder and no display variables, and
  // the variables of `more` ("NAME=value") besides.
  Result Run(const std::vector<std::string>& args, const std::vector<std::string>& more = {}) {
    const char* bin = std::getenv("ZARVENDI_BIN");
    const std::string program = std::string(bin ? bin : "bin") + "/zarvendi";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM" ||
          name == "HOME" || name == "XDG_CONFIG_HOME" || name == "XDG_DATA_HOME")
        continue;
      env.push_back(entry);
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_CONFIG_HOME=" + home + "/config");
    env.push_back("XDG_DATA_HOME=" + home + "/data");
    env.insert(env.end(), more.begin(), more.end());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = -1;
    Result r;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    EXPECT_EQ(spawned, 0) << program;
    // Both pipes are read together, so neither can fill up and hold the program.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&r.out, &r.err};
    int open = 2;
    while (open > 0 && ::poll(fds, 2, 30000) > 0) {
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
        char buf[4096];
        const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
          into[i]->append(buf, static_cast<std::size_t>(n));
        } else {
          ::close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        }
      }
    }
    for (auto& f : fds)
      if (f.fd >= 0) ::close(f.fd);
    int status = 0;
    if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
      r.status = WEXITSTATUS(status);
    return r;
  }
  bool SettingsWritten() const { return fs::exists(home + "/config/Pelkor/Zarvendi.conf"); }

  test::TempDir dir;
  std::string home = dir.Path().string();
};

TEST_F(ProgramWithoutDisplay, HelpNamesEveryModeAndExitsZero) {
  const Result r = Run({"--help"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  for (const char* mode : {"--open DATEI...", "STEUERDATEI", "-Automation", "--version"})
    EXPECT_NE(r.out.find(mode), std::string::npos) << mode << "\n" << r.out;
  EXPECT_FALSE(SettingsWritten());
  // Nothing is registered either: the help starts no mode.
  EXPECT_FALSE(fs::exists(home + "/data/dbus-1"));
}

// A ZARVENDI_ENGINE_PATH that names no path stops the program in every mode before it starts
// one, instead of letting it convert on another path.
TEST_F(ProgramWithoutDisplay, UnknownEnginePathIsRefused) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, {"--open", "a.txt"}, {dir.File("steuer.txt")}}) {
    const Result r = Run(args, {"ZARVENDI_ENGINE_PATH=sse"});
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "zarvendi: ZARVENDI_ENGINE_PATH: unknown engine path 'sse' (step, portable, "
              "sse2, avx2)\n");
  }
  EXPECT_FALSE(SettingsWritten());
}

TEST_F(ProgramWithoutDisplay, VersionIsTheProjectsVersion) {
  const Result r = Run({"--version"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "zarvendi 1.6\n");
  EXPECT_FALSE(SettingsWritten());
}

TEST_F(ProgramWithoutDisplay, DialogEndsWithStatusOneAndWritesNoSettings) {
  test::WriteFile(home + "/brief.txt",
                  "Gr\xFC\xDF"
                  "e\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--open", home + "/brief.txt"}}) {
    const Result r = Run(args);
    EXPECT_EQ(r.status, 1) << args.size();
    EXPECT_NE(r.err.find("keine Anzeige"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_FALSE(SettingsWritten());
  }
}

}  // namespace
}  // namespace zv
