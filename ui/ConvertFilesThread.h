// The worker of a conversion run: converts the first entry of the main dialog's list into the
// target folder, removes it, and goes on until the list is empty, a file fails, or the user
// has cancelled. It touches the dialog only through calls carried out on the GUI thread (one
// of them announces each file and whether the engine first detects its type) and reports its
// end by posting WM_USER+1 to the dialog.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/TextTypes.h"

class QThread;

namespace zv {

class CZarvendiDlg;

class ConvertFilesThread {
 public:
  // Starts a run for dlg on a new thread, which deletes itself when it ends.
  static QThread* Start(CZarvendiDlg* dlg);
  // The run itself; its result is that of the last conversion (1 when none ran).
  static std::int32_t Run(CZarvendiDlg* dlg);

  // Option index -> text type; std::nullopt for an index outside the tables.
  static std::optional<TextType> SourceTypeOf(std::int32_t sourceIndex);
  static std::optional<TextType> TargetTypeOf(std::int32_t targetIndex);
};

}  // namespace zv
