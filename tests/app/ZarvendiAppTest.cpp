#include <gtest/gtest.h>

#include <QSettings>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/AutomationRegistration.h"
#include "app/ProgramPath.h"
#include "app/SettingsStore.h"
#include "app/ZarvendiApp.h"
#include "tests/support/TempDir.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

// Points HOME at a folder of the test while it lives.
class ScopedHome {
 public:
  explicit ScopedHome(const std::string& home) {
    if (const char* old = std::getenv("HOME")) m_old = old;
    ::setenv("HOME", home.c_str(), 1);
  }
  ~ScopedHome() {
    if (m_old)
      ::setenv("HOME", m_old->c_str(), 1);
    else
      ::unsetenv("HOME");
  }

 private:
  std::optional<std::string> m_old;
};

class App : public ::testing::Test {
 protected:
  App() {
    app.SetSettingsFile(settingsFile);
    app.SetServiceFolder(serviceFolder);
  }
  int Run(std::vector<const char*> args) {
    args.insert(args.begin(), "zarvendi");
    std::vector<char*> argv;
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    return app.Run(static_cast<int>(args.size()), argv.data());
  }
  bool Registered() const { return fs::exists(serviceFolder + "/Zarvendi.Application.service"); }

  test::TempDir dir;
  ScopedHome home{dir.Path().string()};
  std::string settingsFile = dir.File("Zarvendi.conf");
  std::string serviceFolder = dir.File("services");
  CZarvendiApp app;
};

TEST_F(App, BatchRunsTheFirstFileRegistersAndLeavesTheSettingsAlone) {
  std::vector<std::string> runs;
  bool converted = true;
  app.SetBatchRun([&](const std::string& f) {
    runs.push_back(f);
    return converted;
  });
  app.SetDialogRun([](DialogSettings&) { ADD_FAILURE() << "dialog in batch mode"; });
  EXPECT_EQ(Run({"a.ctl", "b.ctl"}), 0);
  EXPECT_EQ(runs, std::vector<std::string>{"a.ctl"});
  EXPECT_TRUE(Registered());
  EXPECT_FALSE(fs::exists(settingsFile));

  // A batch run that did not convert its file ends with status 1.
  converted = false;
  EXPECT_EQ(Run({"c.ctl"}), 1);
  EXPECT_EQ(runs, (std::vector<std::string>{"a.ctl", "c.ctl"}));
  EXPECT_FALSE(fs::exists(settingsFile));
}

TEST_F(App, AutomationStartWritesNothing) {
  app.SetAutomationRun([](int argc, char** argv) {
    EXPECT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "-Embedding");
    return 7;
  });
  app.SetBatchRun([](const std::string&) {
    ADD_FAILURE() << "batch in automation mode";
    return true;
  });
  EXPECT_EQ(Run({"-Embedding"}), 7);
  EXPECT_FALSE(Registered());
  EXPECT_FALSE(fs::exists(settingsFile));
  EXPECT_FALSE(fs::exists(dir.File("services")));
}

TEST_F(App, WithoutADialogTheInteractiveStartEndsWithALineAndNoSettings) {
  testing::internal::CaptureStderr();
  const int status = Run({"/p", "a.ctl"});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(status, 0);
  EXPECT_NE(err.find("Dialogmodus"), std::string::npos) << err;
  EXPECT_TRUE(Registered());
  EXPECT_FALSE(fs::exists(settingsFile));
}

TEST_F(App, DialogSettingsFirstStartThenRoundTrip) {
  std::vector<DialogSettings> seen;
  app.SetDialogRun([&](DialogSettings& s) {
    seen.push_back(s);
    s = {"/daten/quellen", "/daten/\xC3\x9C" "bersetzt", 5, 4};
  });
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(Run({"/Unregister"}), 0);
  ASSERT_EQ(seen.size(), 2u);
  const std::string home = dir.Path().string();
  EXPECT_EQ(seen[0], (DialogSettings{home, home, 0, 1}));
  EXPECT_EQ(seen[1], (DialogSettings{"/daten/quellen", "/daten/\xC3\x9C" "bersetzt", 5, 4}));

  // Four values in the group, the program path beside it.
  QSettings raw(QString::fromStdString(settingsFile), QSettings::NativeFormat);
  EXPECT_EQ(raw.childGroups(), QStringList{"Settings"});
  EXPECT_EQ(raw.childKeys(), QStringList{"szProgPath"});
  EXPECT_EQ(raw.value("szProgPath").toString().toStdString(), ProgramFilePath());
  raw.beginGroup("Settings");
  QStringList keys = raw.childKeys();
  keys.sort();
  EXPECT_EQ(keys, (QStringList{"cstrDestPath", "cstrSrcPath", "iDestinationType", "iSourceType"}));
  EXPECT_EQ(raw.value("iSourceType").toInt(), 5);
  EXPECT_EQ(raw.value("iDestinationType").toInt(), 4);
  EXPECT_EQ(raw.value("cstrDestPath").toString(), QString::fromUtf8("/daten/\xC3\x9C" "bersetzt"));
}

TEST_F(App, SettingsStoredHoweverTheDialogEnds) {
  // The dialog changes nothing (Cancel): the values as loaded are written back.
  app.SetDialogRun([](DialogSettings&) {});
  EXPECT_EQ(Run({}), 0);
  CSettingsStore store(settingsFile);
  const std::string home = dir.Path().string();
  EXPECT_EQ(store.Load(), (DialogSettings{home, home, 0, 1}));
  QSettings raw(QString::fromStdString(settingsFile), QSettings::NativeFormat);
  EXPECT_TRUE(raw.contains("Settings/iSourceType"));
  EXPECT_TRUE(raw.contains("Settings/cstrSrcPath"));
}

TEST(SettingsStore, UnreadableNumbersGiveTheirDefaults) {
  test::TempDir dir;
  ScopedHome home(dir.Path().string());
  const std::string file = dir.File("Zarvendi.conf");
  test::WriteFile(file, "[Settings]\niSourceType=drei\niDestinationType=\ncstrSrcPath=/q\n");
  CSettingsStore store(file);
  EXPECT_EQ(store.Load(), (DialogSettings{"/q", dir.Path().string(), 0, 1}));
}

TEST(AutomationRegistration, ServiceFileRunsThisProgramWithAutomation) {
  test::TempDir dir;
  const std::string folder = dir.File("a/b/services");
  const std::string program = dir.File("it's \"mine\" $HOME/zarvendi");
  ASSERT_TRUE(WriteAutomationRegistration(program, folder));
  const std::string text = test::ReadFile(folder + "/Zarvendi.Application.service");
  EXPECT_EQ(text, "[D-BUS Service]\nName=Zarvendi.Application\nExec='" + dir.Path().string() +
                      "/it'\"'\"'s \"mine\" $HOME/zarvendi' -Automation\n");

  // A second start replaces the file in one step and leaves no temporary file behind.
  ASSERT_TRUE(WriteAutomationRegistration("/opt/zarvendi", folder));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"Zarvendi.Application.service"});
  EXPECT_NE(test::ReadFile(folder + "/Zarvendi.Application.service")
                .find("Exec='/opt/zarvendi' -Automation\n"),
            std::string::npos);

  // A path that cannot stand on one line is not written.
  EXPECT_FALSE(WriteAutomationRegistration("/opt/zar\nvendi", folder));
  EXPECT_FALSE(WriteAutomationRegistration("", folder));
}

TEST(AutomationRegistration, FolderFollowsXdgDataHome) {
  test::TempDir dir;
  ScopedHome home(dir.Path().string());
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("XDG_DATA_HOME", "/srv/daten", 1);
  EXPECT_EQ(AutomationServiceFolder(), "/srv/daten/dbus-1/services");
  ::setenv("XDG_DATA_HOME", "relativ", 1);
  EXPECT_EQ(AutomationServiceFolder(), dir.Path().string() + "/.local/share/dbus-1/services");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(AutomationServiceFolder(), dir.Path().string() + "/.local/share/dbus-1/services");
  if (saved) ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
}

}  // namespace
}  // namespace zv
