/*
 * Runs CZarvendiApp inside the test process, with callbacks standing for the dialog, the batch
 * run, the automation server and the hand-over to an open dialog. The fixture sends settings,
 * service file and HOME into a temporary folder. A test sets its callbacks, starts the program
 * through Run and then looks at the exit status, at what the callbacks were given and at which
 * files exist. The last tests call SettingsStore and the registration functions directly, since
 * their results depend on file contents and on environment variables.
 */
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
  // The environment belongs to the whole process, so an instance must be gone before another test
  // relies on HOME. Nested instances work because each puts back the value it found.
  explicit ScopedHome(const std::string& home) {
    // The value is copied at once, because the setenv below may make the pointer from getenv
    // invalid.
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
  // No value means that HOME was not set, which is different from set but empty; the destructor
  // needs this to choose between setenv and unsetenv.
  std::optional<std::string> m_old;
};

class App : public ::testing::Test {
 protected:
  // Both paths are set before a test can call Run, so the starts write their files below the
  // temporary folder.
  App() {
    app.SetSettingsFile(settingsFile);
    app.SetServiceFolder(serviceFolder);
  }
  int Run(std::vector<const char*> args) {
    args.insert(args.begin(), "zarvendi");
    // Run takes char** as main does, hence the const_cast on the literals. The null pointer ends
    // the array but is not counted: Run({"a.ctl"}) passes argc 2 and three pointers.
    std::vector<char*> argv;
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    return app.Run(static_cast<int>(args.size()), argv.data());
  }
  bool Registered() const { return fs::exists(serviceFolder + "/Zarvendi.Application.service"); }

  // The order of these members matters. The folder is built first because the others take their
  // paths from it, and it goes last, after the program object is gone and HOME is restored.
  test::TempDir dir;
  ScopedHome home{dir.Path().string()};
  std::string settingsFile = dir.File("Zarvendi.conf");
  std::string serviceFolder = dir.File("services");
  CZarvendiApp app;
};

TEST_F(App, BatchRunsTheFirstFileRegistersAndLeavesTheSettingsAlone) {
  std::vector<std::string> runs;
  bool converted = true;
  // The callback's result decides the exit status. It reads converted by reference, so the second
  // start below can fail without a new callback.
  app.SetBatchRun([&](const std::string& f) {
    runs.push_back(f);
    return converted;
  });
  app.SetDialogRun([](DialogSettings&, const std::vector<std::string>&) {
    ADD_FAILURE() << "dialog in batch mode";
    return true;
  });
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
  // The callback gets the arguments unchanged, program name included, and its result becomes the
  // exit status. The 7 differs from the 0 and 1 that the other modes give here.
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
  // Stronger than the check for the service file: not even its folder may have been created.
  EXPECT_FALSE(fs::exists(dir.File("services")));
}

TEST_F(App, WithoutADialogTheInteractiveStartEndsWithALineAndNoSettings) {
  testing::internal::CaptureStderr();
  // "/p" asks for the interactive mode, but no dialog callback is set. The start reports that on
  // stderr and fails, though the registration is written all the same.
  const int status = Run({"/p", "a.ctl"});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(status, 0);
  EXPECT_NE(err.find("Dialogmodus"), std::string::npos) << err;
  EXPECT_TRUE(Registered());
  EXPECT_FALSE(fs::exists(settingsFile));
}

TEST_F(App, DialogSettingsFirstStartThenRoundTrip) {
  // What the dialog leaves behind at its end, and the next start must be given.
  // clang-format off
  const DialogSettings saved{"/daten/quellen", "/daten/\xC3\x9C" "bersetzt", 5, 4, 640, 410, true, false, 4, 1, 2,
                             "Strasse\nMasse\n", {"/daten/quellen/a.txt", "/daten/b.txt"}, true};
  // clang-format on
  std::vector<DialogSettings> seen;
  // s carries values both ways: the callback first notes what it was given, then leaves saved in
  // it. So seen[0] shows the values of a first start and seen[1] what the second start read from
  // the file.
  app.SetDialogRun([&](DialogSettings& s, const std::vector<std::string>&) {
    seen.push_back(s);
    s = saved;
    return true;
  });
  EXPECT_EQ(Run({}), 0);
  // Without a file name "/Unregister" selects the dialog mode, so it serves as the second start
  // here.
  EXPECT_EQ(Run({"/Unregister"}), 0);
  // The checks below index into seen, so a wrong count has to stop the test.
  ASSERT_EQ(seen.size(), 2u);
  const std::string homeDir = dir.Path().string();
  // On a first start both folders are the home folder and the destination type is 1, not 0. The
  // list ends after thirteen values; the fourteenth, bRepair, takes its default.
  EXPECT_EQ(seen[0], (DialogSettings{homeDir, homeDir, 0, 1, 0, 0, false, false, 0, 0, 0, {}, {}}));
  EXPECT_EQ(seen[1], saved);

  // Fourteen values in the group, the program path beside it.
  QSettings raw(QString::fromStdString(settingsFile), QSettings::NativeFormat);
  EXPECT_EQ(raw.childGroups(), QStringList{"Settings"});
  EXPECT_EQ(raw.childKeys(), QStringList{"szProgPath"});
  EXPECT_EQ(raw.value("szProgPath").toString().toStdString(), ProgramFilePath());
  raw.beginGroup("Settings");
  QStringList keys = raw.childKeys();
  // Sorted so that the comparison does not depend on the order in which QSettings lists the keys.
  keys.sort();
  EXPECT_EQ(keys, (QStringList{"aListFiles", "bCapitals", "bRepair", "bSwiss", "cstrDestPath",
                               "cstrSrcPath", "iDestinationType", "iOverwrite", "iSourceEncoding",
                               "iSourceType", "iTargetEncoding", "nWindowHeight", "nWindowWidth",
                               "szKeepWords"}));
  // The check boxes as 0 and 1, like the indexes.
  EXPECT_EQ(raw.value("bCapitals").toString(), QStringLiteral("1"));
  // Compared as text, because toBool would accept "false" as well as "0".
  EXPECT_EQ(raw.value("bSwiss").toString(), QStringLiteral("0"));
  EXPECT_EQ(raw.value("bRepair").toString(), QStringLiteral("1"));
  EXPECT_EQ(raw.value("nWindowWidth").toInt(), 640);
  EXPECT_EQ(raw.value("nWindowHeight").toInt(), 410);
  EXPECT_EQ(raw.value("iSourceType").toInt(), 5);
  EXPECT_EQ(raw.value("iDestinationType").toInt(), 4);
  // The literal is split after \x9C because a hex escape takes in all hex digits that follow, and
  // the b and e of "bersetzt" are hex digits too.
  EXPECT_EQ(raw.value("cstrDestPath").toString(), QString::fromUtf8("/daten/\xC3\x9C"
                                                                    "bersetzt"));
}

TEST_F(App, AStartHandedToAnOpenDialogEndsAtOnce) {
  std::vector<std::string> handed;
  bool taken = true;
  int shown = 0;
  // The result tells whether an open dialog took the files. True ends this start with 0, false
  // lets it go on to its own dialog.
  app.SetHandOver([&](const std::vector<std::string>& files) {
    handed = files;
    return taken;
  });
  // Counts the call and returns true, as the count is above 0 from the first call on.
  app.SetDialogRun([&](DialogSettings&, const std::vector<std::string>&) { return ++shown > 0; });
  // An open dialog took the files: no dialog of its own, no settings written.
  EXPECT_EQ(Run({"--open", "a.txt", "b.txt"}), 0);
  EXPECT_EQ(handed, (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(shown, 0);
  EXPECT_FALSE(fs::exists(settingsFile));
  // None open: this start shows the dialog.
  taken = false;
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(fs::exists(settingsFile));
}

TEST_F(App, SettingsStoredHoweverTheDialogEnds) {
  // The dialog changes nothing (Cancel): the values as loaded are written back.
  app.SetDialogRun([](DialogSettings&, const std::vector<std::string>&) { return true; });
  EXPECT_EQ(Run({}), 0);
  SettingsStore store(settingsFile);
  const std::string homeDir = dir.Path().string();
  EXPECT_EQ(store.Load(),
            (DialogSettings{homeDir, homeDir, 0, 1, 0, 0, false, false, 0, 0, 0, {}, {}}));
  QSettings raw(QString::fromStdString(settingsFile), QSettings::NativeFormat);
  // Load gives defaults for missing values, so the comparison above would also pass with no file
  // at all. These keys prove that the values were written.
  EXPECT_TRUE(raw.contains("Settings/iSourceType"));
  EXPECT_TRUE(raw.contains("Settings/cstrSrcPath"));
}

TEST_F(App, ADialogThatCannotBeShownEndsWithOneAndWritesNoSettings) {
  int shown = 0;
  // False means that the dialog could not be shown. The start then ends with 1 and drops the
  // change to s, with or without files to open.
  app.SetDialogRun([&](DialogSettings& s, const std::vector<std::string>&) {
    ++shown;
    s.sourceIndex = 3;  // whatever it did, nothing is kept
    return false;
  });
  EXPECT_EQ(Run({}), 1);
  EXPECT_EQ(Run({"--open", "a.txt"}), 1);
  EXPECT_EQ(shown, 2);
  EXPECT_FALSE(fs::exists(settingsFile));
}

TEST_F(App, OpenGivesTheDialogItsFilesAndOtherSpellingsKeepTheirModes) {
  std::vector<std::vector<std::string>> dialogs;
  std::vector<std::string> batches;
  app.SetDialogRun([&](DialogSettings&, const std::vector<std::string>& files) {
    dialogs.push_back(files);
    return true;
  });
  app.SetBatchRun([&](const std::string& f) {
    batches.push_back(f);
    return true;
  });
  // Behind "--open" even "-x.txt" is a file, although it begins like a switch. The bare "--open"
  // after it accounts for the empty second list in the expected dialogs.
  EXPECT_EQ(Run({"--open", "/t/a.txt", "b b.txt", "-x.txt"}), 0);
  EXPECT_EQ(Run({"--open"}), 0);
  // Not the exact switch first: the first file is a control file, as before.
  EXPECT_EQ(Run({"-open", "/t/a.ctl"}), 0);
  EXPECT_EQ(Run({"/t/b.ctl", "--open", "/t/c.txt"}), 0);
  EXPECT_EQ(dialogs,
            (std::vector<std::vector<std::string>>{{"/t/a.txt", "b b.txt", "-x.txt"}, {}}));
  EXPECT_EQ(batches, (std::vector<std::string>{"/t/a.ctl", "/t/b.ctl"}));
}

TEST_F(App, HelpAndVersionRunNoModeAndWriteNothing) {
  app.SetDialogRun([](DialogSettings&, const std::vector<std::string>&) {
    ADD_FAILURE() << "dialog for help or version";
    return true;
  });
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "zarvendi 1.6\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run({"--help", "a.ctl"}), 0);
  const std::string help = testing::internal::GetCapturedStdout();
  // The output must be the help text and nothing else; the loop then makes sure that this text
  // names the modes.
  EXPECT_EQ(help, CZarvendiApp::HelpText());
  for (const char* mode : {"--open DATEI...", "STEUERDATEI", "-Automation", "--help", "--version"})
    EXPECT_NE(help.find(mode), std::string::npos) << mode;
  EXPECT_FALSE(Registered());
  EXPECT_FALSE(fs::exists(settingsFile));
}

TEST(SettingsStore, UnreadableNumbersGiveTheirDefaults) {
  test::TempDir dir;
  // The file below has no cstrDestPath, so Load falls back to the home folder, which must be a
  // known one.
  ScopedHome home(dir.Path().string());
  const std::string file = dir.File("Zarvendi.conf");
  // "drei" gives 0 and the empty destination type gives 1, its own default. "breit" gives 0, while
  // the readable height of 480 next to it is kept: one bad value does not spoil the others.
  test::WriteFile(file,
                  "[Settings]\niSourceType=drei\niDestinationType=\ncstrSrcPath=/q\n"
                  "nWindowWidth=breit\nnWindowHeight=480\n");
  SettingsStore store(file);
  EXPECT_EQ(
      store.Load(),
      (DialogSettings{"/q", dir.Path().string(), 0, 1, 0, 480, false, false, 0, 0, 0, {}, {}}));
}

TEST(SettingsStore, CheckBoxesMissingOrUnreadableAreOff) {
  test::TempDir dir;
  ScopedHome home(dir.Path().string());
  struct Case {
    const char* lines;  // after the values a file had before the check boxes
    bool capitals;
    bool swiss;
  };
  const Case cases[] = {
      {"", false, false},  // a file from before the check boxes
      {"bCapitals=1\nbSwiss=0\n", true, false},
      {"bCapitals=0\nbSwiss=1\n", false, true},
      {"bCapitals=ja\nbSwiss=\n", false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A file of its own each: Qt keeps a file's values while its size and time look the same.
    const std::string file = dir.File("Zarvendi" + std::to_string(++n) + ".conf");
    // The first four values are the same in each file, so a difference in the result can come only
    // from the check box lines.
    test::WriteFile(file, std::string("[Settings]\ncstrSrcPath=/q\ncstrDestPath=/z\niSourceType=5\n"
                                      "iDestinationType=1\n") +
                              c.lines);
    SettingsStore store(file);
    EXPECT_EQ(store.Load(),
              (DialogSettings{"/q", "/z", 5, 1, 0, 0, c.capitals, c.swiss, 0, 0, 0, {}, {}}))
        << c.lines;
  }
}

TEST(AutomationRegistration, ServiceFileRunsThisProgramWithAutomation) {
  test::TempDir dir;
  // None of these three folders exists yet, so writing the registration has to create them.
  const std::string folder = dir.File("a/b/services");
  const std::string program = dir.File("it's \"mine\" $HOME/zarvendi");
  ASSERT_TRUE(WriteAutomationRegistration(program, folder));
  const std::string text = test::ReadFile(folder + "/Zarvendi.Application.service");
  // Single quotes keep the blanks, the double quotes and $HOME as they are. A single quote cannot
  // stand inside them, so it is written as '"'"': close the quotes, add a quoted quote, open them
  // again.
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
  // Copied before the first setenv, for the pointer from getenv need not stay valid after it.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("XDG_DATA_HOME", "/srv/daten", 1);
  EXPECT_EQ(AutomationServiceFolder(), "/srv/daten/dbus-1/services");
  ::setenv("XDG_DATA_HOME", "relativ", 1);
  // A relative value is ignored as if the variable were not set, and the folder below HOME is
  // used.
  EXPECT_EQ(AutomationServiceFolder(), dir.Path().string() + "/.local/share/dbus-1/services");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(AutomationServiceFolder(), dir.Path().string() + "/.local/share/dbus-1/services");
  // The variable is unset at this point, so there is nothing to do if it was unset before the
  // test.
  if (saved) ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
}

}  // namespace
}  // namespace zv
