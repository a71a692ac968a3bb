// The program's numbered string table (UTF-8). Shared by the engine, the batch run and the
// dialogs; plain data, no toolkit.
#pragma once

#include <string_view>

namespace zv::res {

inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDS_FILTER = 103;
inline constexpr int IDS_ENTRY_WITHOUT_FOLDER = 105;
inline constexpr int IDS_NO_FILES = 106;
inline constexpr int IDS_OPEN_SOURCE_FAILED = 107;
inline constexpr int IDS_OPEN_TARGET_FAILED = 108;
inline constexpr int IDS_READ_FAILED = 109;
inline constexpr int IDS_WRITE_FAILED = 110;
inline constexpr int IDS_CANCEL_CAPTION = 111;
inline constexpr int IDS_TARGET_EXISTS = 112;
// Start refused: a group of the options dialog has no choice, so there is no type to use.
inline constexpr int IDS_NO_TYPE_CHOSEN = 114;
inline constexpr int IDS_PROPERTIES = 134;
// Conversions out of UTF-8 into a code page: %1 the character (U+XXXX), %2 the line, %3 the
// column; the file name follows.
inline constexpr int IDS_CHAR_UNMAPPABLE = 115;
inline constexpr int IDS_INVALID_UTF8 = 116;
// A text that mixes UTF-8 with 8-bit text: %2 the line where they part; the file name follows.
inline constexpr int IDS_MIXED_ENCODINGS = 117;

// The text of string id, or an empty view for an unknown id.
constexpr std::string_view String(int id) {
  switch (id) {
    case IDS_ABOUTBOX: return "Inf&o über Zarvendi...";
    case IDS_FILTER: return "Alle Dateien (*.*)|*.*||";
    case IDS_ENTRY_WITHOUT_FOLDER: return "Fehler ! Bitte löschen Sie den ersten Eintrag manuell !";
    case IDS_NO_FILES: return "Sie haben momentan keine Dateien zum Bearbeiten ausgewählt !";
    case IDS_OPEN_SOURCE_FAILED:
      return "Fehler beim Öffnen der Eingabedatei. Die Datei existiert evtl. nicht.\nDateiname :\n";
    case IDS_OPEN_TARGET_FAILED:
      return "Fehler beim Öffnen der Ausgabedatei. Die Datei wird wahrscheinlich bereits von einem "
             "anderen Programm geöffnet oder ist identisch mit der Eingabedatei.\n\n";
    case IDS_READ_FAILED:
      return "Fehler beim Lesen der Datei !\nDer Datenträger ist womöglich fehlerhaft, der "
             "Bearbeitungsvorgang wurde abgebrochen.\nDateiname :\n";
    case IDS_WRITE_FAILED:
      return "Fehler beim Schreiben der Datei !\nDer Datenträger ist womöglich voll oder "
             "fehlerhaft, der Bearbeitungsvorgang wurde abgebrochen.\nDateiname :\n";
    case IDS_CANCEL_CAPTION: return "Abbruch";
    case IDS_TARGET_EXISTS:
      return "Die Ausgabedatei existiert bereits. Soll sie überschrieben werden ?\nDateiname:\n";
    case IDS_NO_TYPE_CHOSEN:
      return "Die Bearbeitung kann nicht gestartet werden, weil in den Optionen keine Quell- oder "
             "keine Zieldarstellung ausgewählt ist.\nBitte wählen Sie unter \"Quelle\" und unter "
             "\"Ziel\" je eine Einstellung aus und starten Sie die Bearbeitung erneut.";
    case IDS_PROPERTIES: return "Eigenschaften";
    case IDS_CHAR_UNMAPPABLE:
      return "Fehler beim Umwandeln der Datei !\nDas Zeichen %1 in Zeile %2, Spalte %3 gibt es im "
             "Zielzeichensatz nicht, der Bearbeitungsvorgang wurde abgebrochen.\nDateiname :\n";
    case IDS_INVALID_UTF8:
      return "Fehler beim Umwandeln der Datei !\nIn Zeile %2, Spalte %3 steht kein gültiges UTF-8, "
             "der Bearbeitungsvorgang wurde abgebrochen.\nDateiname :\n";
    case IDS_MIXED_ENCODINGS:
      return "Fehler beim Umwandeln der Datei !\nAb Zeile %2 wechselt der Text zwischen UTF-8 und "
             "einem 8-Bit-Zeichensatz. Geben Sie den Zeichensatz der Quelle an oder lassen Sie die "
             "Zeilen einzeln umwandeln, der Bearbeitungsvorgang wurde abgebrochen.\nDateiname :\n";
    default: return {};
  }
}

}  // namespace zv::res
