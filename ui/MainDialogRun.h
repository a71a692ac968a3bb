// The interactive mode: the main dialog shown modally with the remembered values (the choices,
// the window's size and the list of files), which it gives back however it was closed. While it
// is open the GUI host is the engine's host, so the run's questions, errors and progress appear
// in the dialog's windows, and later starts hand their files to it.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/DialogSettings.h"

namespace zv {

class CZarvendiDlg;

// Needs a QApplication. files (from "zarvendi --open") are in the list when the dialog opens,
// after the list the last start kept, added as CZarvendiDlg::AddPaths adds them. beforeShow
// (for tests) sees the dialog just before its modal loop; instanceName (for tests) names the
// socket on which later starts reach it (empty: SingleInstance::DefaultName()).
void RunMainDialog(DialogSettings& settings, const std::vector<std::string>& files = {},
                   const std::function<void(CZarvendiDlg&)>& beforeShow = {},
                   const QString& instanceName = {});

// A later start: hands files to the dialog that is open already; true when it took them.
bool HandFilesToRunningDialog(const std::vector<std::string>& files,
                              const QString& instanceName = {});

}  // namespace zv
