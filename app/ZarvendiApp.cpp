#include "app/ZarvendiApp.h"

#include <strings.h>
#include <cstdio>

#include "app/AutomationMode.h"
#include "app/AutomationRegistration.h"
#include "app/ProgramPath.h"
#include "app/RunControlFile.h"
#include "app/SettingsStore.h"

namespace zv {

namespace {

constexpr const char* kHelp =
    "Aufruf: zarvendi [--open DATEI... | STEUERDATEI | -Automation | --help | --version]\n"
    "\n"
    "Umlaute und \xC3\x9F in Textdateien zwischen DOS, Windows, Mac-OS, UTF-8 und ae/oe/ue/ss\n"
    "umwandeln.\n"
    "\n"
    "  zarvendi                  \xC3\xB6"
    "ffnet den Dialog: Dateien sammeln, Zielverzeichnis\n"
    "                            w\xC3\xA4hlen, Start.\n"
    "  zarvendi --open DATEI...  \xC3\xB6"
    "ffnet den Dialog mit diesen Dateien in der Liste; ein\n"
    "                            Verzeichnis bringt die Dateien, die unmittelbar darin\n"
    "                            liegen. --open muss als Erstes stehen.\n"
    "  zarvendi STEUERDATEI      wandelt die Datei um, die eine Steuerdatei (\"Zarv\") nennt,\n"
    "                            f\xC3\xBCr ein anderes Programm.\n"
    "  zarvendi -Automation      bietet Zarvendi.Application auf dem Sitzungsbus an.\n"
    "  zarvendi --help           zeigt diese Hilfe.\n"
    "  zarvendi --version        zeigt die Version.\n"
    "\n"
    "Der Dialog braucht eine Anzeige (DISPLAY oder WAYLAND_DISPLAY); ohne sie endet zarvendi\n"
    "mit dem Status 1.\n";

bool EqualsNoCase(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// The word at the start of name over the word's length, without regard to case.
bool StartsNoCase(const std::string& name, const char* word) {
  return ::strncasecmp(name.c_str(), word, std::char_traits<char>::length(word)) == 0;
}

}  // namespace

StartCommand ParseStartCommand(int argc, const char* const* argv) {
  StartCommand c;
  const std::string first = argc > 1 && argv[1] ? argv[1] : "";
  if (first == "--help" || first == "--version") {
    c.mode = first == "--help" ? StartMode::Help : StartMode::Version;
    return c;
  }
  if (first == "--open") {
    for (int i = 2; i < argc; ++i)
      if (argv[i] && *argv[i]) c.openFiles.emplace_back(argv[i]);
    return c;
  }
  bool automation = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    const bool isSwitch =
        !arg.empty() && (arg[0] == '-' || (arg[0] == '/' && arg.find('/', 1) == std::string::npos));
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

const char* CZarvendiApp::HelpText() { return kHelp; }

// The version comes from the build (the project's version in CMake).
std::string CZarvendiApp::VersionLine() { return std::string("zarvendi ") + ZARVENDI_VERSION; }

int CZarvendiApp::Run(int argc, char** argv) {
  const StartCommand cmd = ParseStartCommand(argc, argv);
  if (cmd.mode == StartMode::Help || cmd.mode == StartMode::Version) {
    const std::string text = cmd.mode == StartMode::Help ? HelpText() : VersionLine() + "\n";
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (cmd.mode == StartMode::Automation)
    return m_automation ? m_automation(argc, argv) : RunAutomationServer(argc, argv);

  // The registration is rewritten at every batch and interactive start; a failure to write
  // it does not stop the start.
  WriteAutomationRegistration(
      ProgramFilePath(), m_serviceFolder.empty() ? AutomationServiceFolder() : m_serviceFolder);

  if (cmd.mode == StartMode::Batch) {
    // The settings store is not touched in this mode.
    const bool converted = m_batch ? m_batch(cmd.fileName) : RunControlFile(cmd.fileName.c_str());
    return converted ? 0 : 1;
  }
  return RunDialog(cmd.openFiles);
}

int CZarvendiApp::RunDialog(const std::vector<std::string>& files) {
  if (!m_dialog) {
    std::fputs("zarvendi: der Dialogmodus ist in diesem Build noch nicht vorhanden\n", stderr);
    return 1;
  }
  // One dialog at a time: a dialog that is open already takes the files of this start.
  if (m_handOver && m_handOver(files)) return 0;
  SettingsStore store = m_settingsFile.empty() ? SettingsStore() : SettingsStore(m_settingsFile);
  DialogSettings settings = store.Load();
  // A dialog that could not be shown changed nothing: nothing is written.
  if (!m_dialog(settings, files)) return 1;
  store.Store(settings);
  store.StoreProgramPath(ProgramFilePath());
  return 0;
}

}  // namespace zv
