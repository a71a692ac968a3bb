// The interactive mode: the main dialog shown modally with the remembered values (the four
// choices and the window's size), which it gives back however it was closed. While it is open the GUI host is the engine's host,
// so the run's questions, errors and progress appear in the dialog's windows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/DialogSettings.h"

namespace zv {

class CZarvendiDlg;

// Needs a QApplication. files (from "zarvendi --open") are in the list when the dialog opens,
// added as CZarvendiDlg::AddPaths adds them. beforeShow (for tests) sees the dialog just
// before its modal loop.
void RunMainDialog(DialogSettings& settings, const std::vector<std::string>& files = {},
                   const std::function<void(CZarvendiDlg&)>& beforeShow = {});

}  // namespace zv
