// The German texts of the parts around the dialogs that a desktop expects: the run's status
// line, its summary, the menu button. UTF-8, plain data like the string table.
#pragma once

#include <string_view>

namespace zv::res {

// The status line during a run: %1 the file's number, %2 the files of the run, %3 the phase.
inline constexpr std::string_view kRunStatus = "Datei %1 von %2: %3";
inline constexpr std::string_view kPhaseDetect = "Erkennung";
inline constexpr std::string_view kPhaseConvert = "Umwandlung";

// The summary after a run. %1 the converted files, %2 the files of the run.
inline constexpr std::string_view kRunDoneOne = "1 Datei umgewandelt.";
inline constexpr std::string_view kRunDoneMany = "%1 Dateien umgewandelt.";
inline constexpr std::string_view kRunCancelled =
    "Bearbeitung abgebrochen, %1 von %2 Dateien umgewandelt.";
inline constexpr std::string_view kRunStopped =
    "Bearbeitung nach einem Fehler beendet, %1 von %2 Dateien umgewandelt.";
// The link after the summary.
inline constexpr std::string_view kOpenTarget = "Zielverzeichnis öffnen";

// The menu button at the lower right edge of the main dialog.
inline constexpr std::string_view kMenuButton = "Menü";

}  // namespace zv::res
