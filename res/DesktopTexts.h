// The German texts of the parts around the dialogs that a desktop expects: the run's status
// line, its summary, the menu button. UTF-8, plain data like the string table.
#pragma once

#include <string_view>

namespace zv::res {

// The status line during a run: %1 the file's number, %2 the files of the run, %3 the phase,
// %4 the file's name.
inline constexpr std::string_view kRunStatus = "Datei %1 von %2: %3 (%4)";
inline constexpr std::string_view kPhaseDetect = "Erkennung";
inline constexpr std::string_view kPhaseConvert = "Umwandlung";

// The summary after a run. %1 the converted files, %2 the files of the run.
inline constexpr std::string_view kRunDoneOne = "1 Datei umgewandelt.";
inline constexpr std::string_view kRunDoneMany = "%1 Dateien umgewandelt.";
inline constexpr std::string_view kRunCancelled =
    "Bearbeitung abgebrochen, %1 von %2 Dateien umgewandelt.";
// After a run in which files were skipped or failed: %1 converted, %2 skipped, %3 failed.
inline constexpr std::string_view kRunCounts =
    "%1 umgewandelt, %2 übersprungen, %3 fehlgeschlagen.";
// The link after the summary.
inline constexpr std::string_view kOpenTarget = "Zielverzeichnis öffnen";

// The menu button at the lower right edge of the main dialog.
inline constexpr std::string_view kMenuButton = "Menü";
// The list's own entries in the menu.
inline constexpr std::string_view kRemoveEntries = "&Entfernen";
inline constexpr std::string_view kRemoveAll = "&Alle entfernen";

// The question whether to overwrite an existing target: its four buttons.
inline constexpr std::string_view kOverwriteYes = "&Ja";
inline constexpr std::string_view kOverwriteNo = "&Nein";
inline constexpr std::string_view kOverwriteAll = "Ja, &alle";
inline constexpr std::string_view kSkipAll = "Alle ü&berspringen";

// Why a file of a run was not converted, shown beside it in the list and in the summary.
inline constexpr std::string_view kSkippedExisting = "Übersprungen: die Zieldatei gibt es schon.";
inline constexpr std::string_view kFailedWithoutReason = "Die Umwandlung ist fehlgeschlagen.";
inline constexpr std::string_view kSkippedBinary = "Übersprungen: eine Binärdatei, kein Text.";
// A converted file whose repair left places as they were (the summary lists it): %1 how
// many, %2 the first of them, "; …" after the last one shown when there are more (one place:
// %1 the place).
inline constexpr std::string_view kRepairLeftOne = "Umgewandelt, 1 Stelle nicht repariert (%1)";
inline constexpr std::string_view kRepairLeftMany = "Umgewandelt, %1 Stellen nicht repariert (%2)";
// One such place: %1 its line, %2 its column.
inline constexpr std::string_view kRepairPlace = "Zeile %1, Spalte %2";

// The summary after a run with skipped or failed files. %1 converted, %2 skipped, %3 failed.
inline constexpr std::string_view kSummaryCaption = "Zarvendi: Ergebnis";
inline constexpr std::string_view kSummaryCounts =
    "Umgewandelt: %1\nÜbersprungen: %2\nFehlgeschlagen: %3";
inline constexpr std::string_view kSummaryListLabel =
    "&Nicht umgewandelte Dateien (zum Kopieren markierbar):";
// Above the converted files that the repair left places in, shown only when there are some.
inline constexpr std::string_view kSummaryRepairLabel =
    "&Umgewandelte Dateien mit nicht reparierten Stellen:";
inline constexpr std::string_view kSummaryErrors = "Es sind %1 Fehler aufgetreten.";
inline constexpr std::string_view kSummaryOneError = "Es ist 1 Fehler aufgetreten.";
inline constexpr std::string_view kClose = "&Schließen";

// A target folder the user cannot write into.
inline constexpr std::string_view kTargetNotWritable =
    "In das Zielverzeichnis kann nicht geschrieben werden:\n%1\n\n%2";
inline constexpr std::string_view kTargetMissing = "Das Zielverzeichnis gibt es nicht mehr:\n%1";

// The preview: caption, column heads, lines of a file, and its buttons.
inline constexpr std::string_view kPreviewCaption = "Zarvendi: Vorschau";
inline constexpr std::string_view kPreviewHint =
    "Nichts wird geschrieben. Ein markiertes Wort lässt sich von der Umwandlung ausnehmen.";
inline constexpr std::string_view kPreviewFile = "Datei";
inline constexpr std::string_view kPreviewFound = "Erkannt";
inline constexpr std::string_view kPreviewChanges = "Änderungen";
// %1 letters changed, %2 words.
inline constexpr std::string_view kPreviewCount = "%1 Buchstaben in %2 Wörtern";
// %1 the line, %2 the word before, %3 after.
inline constexpr std::string_view kPreviewWord = "Zeile %1: %2 \u2192 %3";
inline constexpr std::string_view kPreviewRunning = "wird gelesen …";
inline constexpr std::string_view kPreviewBinary = "Binärdatei, wird übersprungen";
inline constexpr std::string_view kPreviewAscii = "nur ASCII, nichts zu ändern";
// %1 the line.
inline constexpr std::string_view kPreviewMixed = "UTF-8 und 8 Bit gemischt, ab Zeile %1";
// With repair, a text of UTF-8 lines and 8-bit lines, converted line by line: %1 the form,
// %2 the encoding of the 8-bit lines.
inline constexpr std::string_view kPreviewMixedLines = "%1, einzelne Zeilen in %2";
inline constexpr std::string_view kPreviewFails = "Umwandlung scheitert in Zeile %1";
// %1 the bytes looked at.
inline constexpr std::string_view kPreviewBounded = "(nur die ersten %1 MB)";
// %1 how many more words changed than are listed.
inline constexpr std::string_view kPreviewMore = "… und %1 weitere";
// With repair on. %1 the form, %2 the damage the repair undoes ("utf8>windows").
inline constexpr std::string_view kPreviewDamaged = "%1, verstümmelt: %2";
// A word the repair changes: %1 the line, %2 the word before, %3 after.
inline constexpr std::string_view kPreviewRepaired = "Zeile %1: %2 \u2192 %3 (repariert)";
// A place the repair leaves: %1 where (kRepairPlace).
inline constexpr std::string_view kPreviewUnrepaired = "%1: nicht reparierbar, bleibt wie es ist";
// After the count of changes: %1 words repaired, %2 places left.
inline constexpr std::string_view kPreviewRepairCount = "%1 Wörter repariert, %2 Stellen nicht";
inline constexpr std::string_view kPreviewKeep = "Wort &beibehalten";

// The options dialog refuses a keep-word list with a line that is not one word: %1 the line.
inline constexpr std::string_view kBadKeepWord =
    "Zeile %1 der beibehaltenen Wörter enthält nicht genau ein Wort (nur Buchstaben).";

}  // namespace zv::res
