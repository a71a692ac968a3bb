// The application object: picks one of the modes from the command line (automation server,
// batch run over a control file, main dialog, the main dialog with files, help, version),
// writes the automation registration at every batch and interactive start, and loads and
// stores the dialog's settings around the interactive mode.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/DialogSettings.h"

namespace zv {

enum class StartMode { Automation, Batch, Dialog, Help, Version };

// The command chosen by the switches and the file name, as the command line gives it.
enum class ShellCommand { None, Open, Print, PrintTo, DDE, Unregister };

struct StartCommand {
  StartMode mode = StartMode::Dialog;
  ShellCommand command = ShellCommand::None;
  std::string fileName;                // first argument that is no switch
  std::vector<std::string> printTo;    // printer, driver and port after "pt"
  std::vector<std::string> openFiles;  // after "--open": the files the dialog starts with
};

// Reads the arguments after the program name. A switch begins with "-", or with "/" when
// no further "/" follows (an argument like "/home/a/job.ctl" is an absolute path).
// "Embedding" and "Automation" (any case, at the start of the switch name, after "-", "--"
// or "/") select the automation server; "pt", "p" and "dde" (exact case) and
// "Unregister"/"Unregserver" (any case) select their commands; the first other argument is the file
// name, which is opened (batch run) only when no command was selected. Before all that, a first
// argument of exactly "--help" or "--version" selects those modes, and exactly "--open" the dialog
// with every later argument as a file (openFiles), whatever it looks like. Any other spelling
// ("-open", "--Open", "--open" later on) keeps the meaning above.
StartCommand ParseStartCommand(int argc, const char* const* argv);

class CZarvendiApp {
 public:
  // Shows the dialog with files in its list (from "--open"); false when no dialog could be
  // shown (no display), and the settings stay untouched.
  using DialogRun = std::function<bool(DialogSettings&, const std::vector<std::string>& files)>;
  // True when the control file's conversion succeeded.
  using BatchRun = std::function<bool(const std::string& controlFile)>;
  using AutomationRun = std::function<int(int argc, char** argv)>;

  CZarvendiApp();

  // The modes. Without a dialog the interactive start ends with a line on standard error;
  // the batch run defaults to RunControlFile, the automation mode to RunAutomationServer.
  void SetDialogRun(DialogRun run) { m_dialog = std::move(run); }
  void SetBatchRun(BatchRun run) { m_batch = std::move(run); }
  void SetAutomationRun(AutomationRun run) { m_automation = std::move(run); }
  // Before an interactive start: hands the files to a main dialog that is open already; true
  // when one took them, and the start then ends at once (status 0, settings untouched).
  using HandOver = std::function<bool(const std::vector<std::string>& files)>;
  void SetHandOver(HandOver handOver) { m_handOver = std::move(handOver); }

  // Where the settings and the registration go; empty (the default) means the user's own.
  void SetSettingsFile(std::string path) { m_settingsFile = std::move(path); }
  void SetServiceFolder(std::string folder) { m_serviceFolder = std::move(folder); }

  // Runs the mode that the command line selects; returns the program's exit status: the
  // automation server's; after a batch run 0 when it converted its file, 1 after a failure,
  // a cancel or a control file that did not load; 0 after a dialog, 1 when the dialog is
  // missing or could not be shown; 0 after the help or the version on standard output.
  int Run(int argc, char** argv);

  // The text of "--help" and the line of "--version" ("zarvendi 1.6").
  static const char* HelpText();
  static std::string VersionLine();

 private:
  int RunDialog(const std::vector<std::string>& files);

  DialogRun m_dialog;
  BatchRun m_batch;
  AutomationRun m_automation;
  HandOver m_handOver;
  std::string m_settingsFile;
  std::string m_serviceFolder;
};

}  // namespace zv
