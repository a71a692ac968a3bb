/*
 * Checks DisplayAvailable with no display named, with names that nobody serves and with a running
 * X server. The fixture clears the display variables before a test and restores them afterwards,
 * so a test sets just the one it needs and calls Probe. The last test starts Xvfb as a child and
 * learns its display number through a pipe.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "ui/DisplayProbe.h"

extern char** environ;

namespace zv {
namespace {

// Sets or clears the display variables for one test and restores them afterwards. A platform
// forced through QT_QPA_PLATFORM (the test script runs everything offscreen) is cleared too:
// the probe is about a real display.
class DisplayVariables : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      const char* v = std::getenv(name);
      // Copied before unsetenv, since changing the environment may invalidate the pointer from
      // getenv. nullopt keeps an unset variable apart from an empty one.
      saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  bool Probe() {
    char name[] = "zarvendi";
    char* argv[] = {name, nullptr};
    return DisplayAvailable(1, argv);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(DisplayVariables, NoVariableNoDisplay) { EXPECT_FALSE(Probe()); }

TEST_F(DisplayVariables, DisplayWithoutServerIsNoDisplayAndTheProgramLivesOn) {
  // Searches for a number without an X socket: if X4711 exists, :4712 is tried next.
  int n = 4711;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) ++n;
  ::setenv("DISPLAY", (":" + std::to_string(n)).c_str(), 1);
  EXPECT_FALSE(Probe());
  ::unsetenv("DISPLAY");
  ::setenv("WAYLAND_DISPLAY", "zarvendi-kein-compositor", 1);
  EXPECT_FALSE(Probe());
}

TEST_F(DisplayVariables, RunningXServerIsADisplay) {
  if (::access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, ready[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string fd = std::to_string(ready[1]);
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, "/usr/bin/Xvfb", &actions, nullptr, const_cast<char* const*>(argv),
                          environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ready[1]);
  // Xvfb writes its display number once it accepts clients.
  std::string number;
  // "99\n" gives ":99". With the write end closed here, an early exit of Xvfb ends the loop
  // instead of blocking it.
  char c;
  while (::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(ready[0]);
  if (number.empty()) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    GTEST_SKIP() << "Xvfb did not start";
  }
  ::setenv("DISPLAY", (":" + number).c_str(), 1);
  // EXPECT and not ASSERT, so that a failure still reaches the kill and waitpid below.
  EXPECT_TRUE(Probe());
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace
}  // namespace zv
