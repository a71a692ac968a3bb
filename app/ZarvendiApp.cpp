#include "app/ZarvendiApp.h"

#include <cstdio>
#include <strings.h>

#include "app/AutomationMode.h"
#include "app/AutomationRegistration.h"
#include "app/ProgramPath.h"
#include "app/RunControlFile.h"
#include "app/SettingsStore.h"

namespace zv {

namespace {

bool EqualsNoCase(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// The word at the start of name over the word's length, without regard to case.
bool StartsNoCase(const std::string& name, const char* word) {
  return ::strncasecmp(name.c_str(), word, std::char_traits<char>::length(word)) == 0;
}

}  // namespace

StartCommand ParseStartCommand(int argc, const char* const* argv) {
  StartCommand c;
  bool automation = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    const bool isSwitch =
        !arg.empty() &&
        (arg[0] == '-' || (arg[0] == '/' && arg.find('/', 1) == std::string::npos));
    if (isSwitch) {
      const std::string name = arg.substr(1);
      // The automation words are also found after "--", as the raw command line shows them.
      const std::string word = name.starts_with('-') ? name.substr(1) : name;
      if (StartsNoCase(word, "Embedding") || StartsNoCase(word, "Automation"))
        automation = true;
      else if (name == "pt")
        c.command = ShellCommand::PrintTo;
      else if (name == "p")
        c.command = ShellCommand::Print;
      else if (name == "dde")
        c.command = ShellCommand::DDE;
      else if (EqualsNoCase(name, "Unregister") || EqualsNoCase(name, "Unregserver"))
        c.command = ShellCommand::Unregister;
      continue;
    }
    if (c.fileName.empty())
      c.fileName = arg;
    else if (c.command == ShellCommand::PrintTo && c.printTo.size() < 3)
      c.printTo.push_back(arg);
  }
  if (c.command == ShellCommand::None && !c.fileName.empty()) c.command = ShellCommand::Open;
  if (automation)
    c.mode = StartMode::Automation;
  else if (c.command == ShellCommand::Open)
    c.mode = StartMode::Batch;
  return c;
}

CZarvendiApp::CZarvendiApp() = default;

int CZarvendiApp::Run(int argc, char** argv) {
  const StartCommand cmd = ParseStartCommand(argc, argv);
  if (cmd.mode == StartMode::Automation)
    return m_automation ? m_automation(argc, argv) : RunAutomationServer(argc, argv);

  // The registration is rewritten at every batch and interactive start; a failure to write
  // it does not stop the start.
  WriteAutomationRegistration(ProgramFilePath(), m_serviceFolder.empty()
                                                     ? AutomationServiceFolder()
                                                     : m_serviceFolder);

  if (cmd.mode == StartMode::Batch) {
    // The settings store is not touched in this mode.
    const bool converted =
        m_batch ? m_batch(cmd.fileName) : RunControlFile(cmd.fileName.c_str());
    return converted ? 0 : 1;
  }
  return RunDialog();
}

int CZarvendiApp::RunDialog() {
  if (!m_dialog) {
    std::fputs("zarvendi: der Dialogmodus ist in diesem Build noch nicht vorhanden\n", stderr);
    return 1;
  }
  CSettingsStore store = m_settingsFile.empty() ? CSettingsStore() : CSettingsStore(m_settingsFile);
  DialogSettings settings = store.Load();
  m_dialog(settings);
  store.Store(settings);
  store.StoreProgramPath(ProgramFilePath());
  return 0;
}

}  // namespace zv
