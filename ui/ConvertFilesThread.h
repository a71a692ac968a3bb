// The worker of a conversion run: converts the entries of the main dialog's list one after
// the other into the target folder and goes on to the last one, whatever happens to a single
// file. A converted entry leaves the list; one that failed or was skipped (its target kept,
// or a binary file) stays, marked with its reason. A converted file whose repair left places
// as they were is reported with a note on them. Only a cancel ends the run early. It
// touches the dialog only through calls carried out on the GUI thread and reports its end by
// posting WM_USER+1 to the dialog.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/TextTypes.h"

class QThread;

namespace zv {

class CZarvendiDlg;

class ConvertFilesThread {
 public:
  // How a file of the run ended.
  enum class Outcome { Converted, Skipped, Failed, Cancelled };

  // Starts a run for dlg on a new thread, which deletes itself when it ends.
  static QThread* Start(CZarvendiDlg* dlg);
  // The run itself; 1 when every file was converted, else 0.
  static std::int32_t Run(CZarvendiDlg* dlg);

  // Option index -> text type; std::nullopt for an index outside the tables.
  static std::optional<TextType> SourceTypeOf(std::int32_t sourceIndex);
  static std::optional<TextType> TargetTypeOf(std::int32_t targetIndex);
  // Encoding index of the options dialog (0 Automatisch / wie Quelle, 1 DOS, 2 Windows,
  // 3 Mac-OS, 4 UTF-8) -> the encoding; Autodetect for 0 and for an index out of range.
  static TextType EncodingOf(std::int32_t encodingIndex);
};

}  // namespace zv
