// The interactive mode: the main dialog shown modally with the four remembered values, which
// it gives back however it was closed. While it is open the GUI host is the engine's host,
// so the run's questions, errors and progress appear in the dialog's windows.
#pragma once

#include <functional>

#include "app/DialogSettings.h"

namespace zv {

class CZarvendiDlg;

// Needs a QApplication. beforeShow (for tests) sees the dialog just before its modal loop.
void RunMainDialog(DialogSettings& settings,
                   const std::function<void(CZarvendiDlg&)>& beforeShow = {});

}  // namespace zv
