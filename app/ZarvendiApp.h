// The application object: picks one of three modes from the command line (automation
// server, batch run over a control file, main dialog), writes the automation registration
// at every batch and interactive start, and loads and stores the dialog's settings around
// the interactive mode.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/DialogSettings.h"

namespace zv {

enum class StartMode { Automation, Batch, Dialog };

// The command chosen by the switches and the file name, as the command line gives it.
enum class ShellCommand { None, Open, Print, PrintTo, DDE, Unregister };

struct StartCommand {
  StartMode mode = StartMode::Dialog;
  ShellCommand command = ShellCommand::None;
  std::string fileName;                // first argument that is no switch
  std::vector<std::string> printTo;    // printer, driver and port after "pt"
};

// Reads the arguments after the program name. A switch begins with "-", or with "/" when
// no further "/" follows (an argument like "/home/a/job.ctl" is an absolute path).
// "Embedding" and "Automation" (any case, at the start of the switch name, after "-", "--"
// or "/") select the automation server; "pt", "p" and "dde" (exact case) and "Unregister"/"Unregserver" (any
// case) select their commands; the first other argument is the file name, which is opened
// (batch run) only when no command was selected.
StartCommand ParseStartCommand(int argc, const char* const* argv);

class CZarvendiApp {
 public:
  using DialogRun = std::function<void(DialogSettings&)>;
  // True when the control file's conversion succeeded.
  using BatchRun = std::function<bool(const std::string& controlFile)>;
  using AutomationRun = std::function<int(int argc, char** argv)>;

  CZarvendiApp();

  // The modes. Without a dialog the interactive start ends with a line on standard error;
  // the batch run defaults to RunControlFile, the automation mode to RunAutomationServer.
  void SetDialogRun(DialogRun run) { m_dialog = std::move(run); }
  void SetBatchRun(BatchRun run) { m_batch = std::move(run); }
  void SetAutomationRun(AutomationRun run) { m_automation = std::move(run); }

  // Where the settings and the registration go; empty (the default) means the user's own.
  void SetSettingsFile(std::string path) { m_settingsFile = std::move(path); }
  void SetServiceFolder(std::string folder) { m_serviceFolder = std::move(folder); }

  // Runs the mode that the command line selects; returns the program's exit status: the
  // automation server's; after a batch run 0 when it converted its file, 1 after a failure,
  // a cancel or a control file that did not load; 0 after a dialog, 1 when the dialog is
  // missing.
  int Run(int argc, char** argv);

 private:
  int RunDialog();

  DialogRun m_dialog;
  BatchRun m_batch;
  AutomationRun m_automation;
  std::string m_settingsFile;
  std::string m_serviceFolder;
};

}  // namespace zv
