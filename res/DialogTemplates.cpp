/*
 * Describes four dialogs as compile-time tables and hands one out by its number. Each dialog has
 * its own array of controls, and a summary table ties that array to the dialog's number, caption,
 * size and font. A lookup walks the summary table and returns a pointer to the matching row,
 * through which the caller reaches the controls as a span. The tables are constant and have static
 * storage, so there is nothing to set up before the first lookup and no state that changes between
 * calls. The order inside a control array carries meaning, as it is the tab order and also decides
 * which buttons form a group.
 */
#include "res/DialogTemplates.h"

#include <array>

#include "res/ProductInfo.h"

namespace zv::res {
namespace {

using K = ControlKind;
using namespace Style;

// Main dialog.
// clang-format off
constexpr std::array kMainControls{
    ControlTemplate{IDC_STATIC, K::Static, "&Quellen :", 7, 7, 27, 8, AlignLeft},
    ControlTemplate{IDC_LIST, K::ListBox, "", 41, 7, 152, 66,
                    Notify | ExtendedSel | NoIntegralHeight | Border | VScroll | HScroll | TabStop},
    ControlTemplate{IDC_ADD, K::PushButton, "&Hinzufügen", 199, 15, 50, 14, TabStop},
    ControlTemplate{IDC_PREVIEW, K::PushButton, "&Vorschau", 199, 31, 50, 14, TabStop},
    ControlTemplate{IDC_REMOVE, K::PushButton, "Markierte &löschen", 199, 47, 50, 22,
                    Multiline | AlignCenter | VCenter | TabStop},
    ControlTemplate{IDC_STATIC, K::Static, "Anzahl Dateien : ", 7, 82, 51, 8, AlignLeft},
    ControlTemplate{IDC_COUNT, K::Static, "Static", 64, 82, 34, 8, AlignLeft},
    ControlTemplate{IDC_STATIC, K::Static, "Zielverzeichnis :", 7, 99, 49, 8, AlignLeft},
    ControlTemplate{IDC_TARGET, K::Static, "Static", 64, 99, 129, 8, AlignLeft},
    ControlTemplate{IDC_BROWSE, K::PushButton, "&Durchsuchen", 199, 96, 50, 14, TabStop},
    ControlTemplate{IDOK, K::DefPushButton, "&Start", 72, 137, 50, 14, TabStop},
    ControlTemplate{IDC_OPTIONS, K::PushButton, "&Optionen",
                    103, 137, 50, 14, Hidden | Disabled | TabStop},
    ControlTemplate{IDCANCEL, K::PushButton, "&Ende", 134, 137, 50, 14, TabStop},
    ControlTemplate{IDC_PROGRESS, K::Progress, "Progress1", 7, 119, 242, 11, Border | ClientEdge},
};
// clang-format on

// Options dialog. A button's option index is its position inside its group, so a new choice
// is appended as the last button of its group and stored indexes keep their meaning. Below
// the groups, two check boxes for restoring a transliterated source.
// clang-format off
constexpr std::array kOptionsControls{
    ControlTemplate{IDC_STATIC, K::GroupBox, "&Quelle", 7, 7, 131, 134, 0},
    ControlTemplate{IDC_SOURCE_AUTODETECT, K::AutoRadio, "&Autodetect",
                    15, 22, 48, 10, Group | TabStop},
    ControlTemplate{IDC_SOURCE_DOS, K::AutoRadio, "Ä, ä ..., ß (&DOS-Zeichensatz)",
                    15, 38, 99, 10, 0},
    ControlTemplate{IDC_SOURCE_WINDOWS, K::AutoRadio, "Ä, ä ..., ß (&Windows-Zeichensatz)",
                    15, 54, 112, 10, 0},
    ControlTemplate{IDC_SOURCE_MAC, K::AutoRadio, "Ä, ä ..., ß (&Mac-OS-Zeichensatz)",
                    15, 70, 109, 10, 0},
    ControlTemplate{IDC_SOURCE_SZ, K::AutoRadio, "Ae, ae ..., s&z (systemunabhängig)",
                    15, 86, 114, 10, 0},
    ControlTemplate{IDC_SOURCE_SS, K::AutoRadio,
                    "Ae, ae ..., s&s (systemunabhängig, ss mit Einschränkungen)",
                    15, 102, 115, 18, Multiline | AlignTop},
    ControlTemplate{IDC_SOURCE_UTF8, K::AutoRadio, "Ä, ä ..., ß (&UTF-8)", 15, 126, 80, 10, 0},
    ControlTemplate{IDC_STATIC, K::GroupBox, "Z&iel", 152, 7, 131, 134, Group},
    ControlTemplate{IDC_TARGET_DOS, K::AutoRadio, "Ä, ä ..., ß (&DOS-Zeichensatz)",
                    160, 22, 99, 10, Group | TabStop},
    ControlTemplate{IDC_TARGET_WINDOWS, K::AutoRadio, "Ä, ä ..., ß (&Windows-Zeichensatz)",
                    160, 38, 112, 10, 0},
    ControlTemplate{IDC_TARGET_MAC, K::AutoRadio, "Ä, ä ..., ß (&Mac-OS-Zeichensatz)",
                    160, 54, 109, 10, 0},
    ControlTemplate{IDC_TARGET_SZ, K::AutoRadio, "Ae, ae ..., s&z (systemunabhängig)",
                    160, 70, 114, 10, 0},
    ControlTemplate{IDC_TARGET_SS, K::AutoRadio, "Ae, ae ..., s&s (systemunabhängig)",
                    160, 86, 114, 10, 0},
    ControlTemplate{IDC_TARGET_UTF8, K::AutoRadio, "Ä, ä ..., ß (&UTF-8)", 160, 102, 80, 10, 0},
    ControlTemplate{IDC_CAPITALS, K::AutoCheckBox, "&Großbuchstaben wiederherstellen",
                    7, 149, 150, 10, Group | TabStop},
    ControlTemplate{IDC_SWISS, K::AutoCheckBox, "Schweizer &Text (kein ß)",
                    7, 163, 150, 10, TabStop},
    ControlTemplate{IDC_REPAIR, K::AutoCheckBox, "Verstümmelte Umlaute re&parieren",
                    7, 177, 150, 10, TabStop},
    // The encoding of a transliteration's other characters, where the user names it.
    ControlTemplate{IDC_STATIC, K::Static, "&Kodierung der Quelle (ae, ss, sz):",
                    7, 195, 150, 8, AlignLeft | Group},
    ControlTemplate{IDC_SOURCE_ENCODING, K::ComboBox, "Automatisch|DOS|Windows|Mac-OS|UTF-8",
                    160, 193, 123, 60, TabStop},
    ControlTemplate{IDC_STATIC, K::Static, "Kodie&rung des Ziels (ae, ss, sz):",
                    7, 211, 150, 8, AlignLeft},
    ControlTemplate{IDC_TARGET_ENCODING, K::ComboBox, "wie Quelle|DOS|Windows|Mac-OS|UTF-8",
                    160, 209, 123, 60, TabStop},
    ControlTemplate{IDC_STATIC, K::Static, "&Vorhandene Zieldateien:", 7, 227, 150, 8, AlignLeft},
    ControlTemplate{IDC_OVERWRITE, K::ComboBox, "Nachfragen|Überschreiben|Überspringen",
                    160, 225, 123, 60, TabStop},
    ControlTemplate{IDC_STATIC, K::Static, "&Beibehaltene Wörter (eines pro Zeile):",
                    7, 243, 276, 8, AlignLeft},
    ControlTemplate{IDC_KEEP_WORDS, K::Edit, "", 7, 253, 276, 36,
                    Multiline | Border | VScroll | TabStop},
    ControlTemplate{IDOK, K::DefPushButton, "OK", 87, 297, 50, 14, Group | TabStop},
    ControlTemplate{IDCANCEL, K::PushButton, "Abbrechen", 153, 297, 50, 14, TabStop},
};
// clang-format on

// About box. The link texts and the notice lines are product configuration.
// clang-format off
constexpr std::array kAboutControls{
    ControlTemplate{IDC_STATIC, K::Icon, "128", 11, 17, 20, 20, 0},
    ControlTemplate{IDC_VERSION, K::Static, "Zarvendi, Version 1.0 (Build 9999)", 50, 10, 162, 8,
                    AlignCenter | NoPrefix},
    ControlTemplate{IDC_STATIC, K::Static, kRightsLine1, 50, 26, 162, 8, AlignCenter},
    ControlTemplate{IDOK, K::DefPushButton, "OK", 115, 187, 32, 14, Group | TabStop},
    ControlTemplate{IDC_STATIC, K::Static, kRightsLine2, 50, 38, 162, 8, AlignCenter},
    ControlTemplate{IDC_LICENCE, K::Edit, "",
                    7, 116, 249, 67, Multiline | ReadOnly | Border | VScroll | TabStop},
    ControlTemplate{IDC_STATIC, K::Static, kPersonalLine,
                    93, 95, 77, 15, AlignCenter | VCenter | Sunken},
    ControlTemplate{IDC_STATIC, K::Static, "Email:", 64, 59, 25, 8, AlignRight},
    ControlTemplate{IDC_STATIC, K::Static, "WWW:", 64, 69, 25, 8, AlignRight},
    ControlTemplate{IDC_MAIL, K::Static, kMailText, 95, 59, 140, 8, AlignLeft},
    ControlTemplate{IDC_WEB, K::Static, kWebText, 95, 69, 140, 8, AlignLeft},
};
// clang-format on

// The page of the link properties sheet; its caption is the tab text.
constexpr std::array kHLinkPageControls{
    ControlTemplate{IDC_STATIC, K::Icon, "131", 7, 7, 18, 20, 0},
    ControlTemplate{IDC_TEXT, K::Edit, "", 44, 14, 156, 25, Multiline | ReadOnly | AutoHScroll},
    ControlTemplate{IDC_STATIC, K::EtchedLine, "", 7, 44, 193, 1, 0},
    ControlTemplate{IDC_URL_LABEL, K::Static, "Addresse (URL):", 7, 60, 32, 24, AlignLeft | Group},
    ControlTemplate{IDC_URL, K::Edit, "", 44, 63, 156, 14, ReadOnly | AutoHScroll},
};

// The rows are filled by position: number, caption, width, height, font name, font size, child
// page, controls. The span in the last field takes its length from the array, so a control added
// to an array needs no count changed here, but it must still fit the width and height. In the
// options row, for example, the OK button ends at 297 + 14 = 311 of 318 units and the combo boxes
// end at 160 + 123 = 283 of 290, which leaves a margin of 7 both ways. A span owns nothing, so the
// arrays behind it need static storage, as they have here.
constexpr DialogTemplate kTemplates[] = {
    {IDD_ABOUTBOX, "Info über Zarvendi", 263, 208, "MS Sans Serif", 8, false, kAboutControls},
    {IDD_HLINK_PAGE, "General", 207, 169, "MS Sans Serif", 8, true, kHLinkPageControls},
    {IDD_ZARVENDI_DIALOG, "Zarvendi", 256, 158, "MS Sans Serif", 8, false, kMainControls},
    {IDD_OPTIONS, "Zarvendi: Optionen", 290, 318, "MS Sans Serif", 8, false, kOptionsControls},
};

}  // namespace

// Searches the table from the top and returns the address of the row itself, not a copy. The row
// stays valid until the program ends, so a caller may keep the pointer and must not free it. Two
// calls with the same number give the same pointer. Since nothing is written, calls from several
// threads don't disturb each other.
const DialogTemplate* FindDialogTemplate(int id) {
  // The loop variable has to be a reference: with a copy, the returned address would point to a
  // local that is gone after the return. The first match wins, so a second row with the same
  // number would never be found. For 129 the loop compares 100, 130 and 102 and then matches the
  // fourth row. The order of the rows therefore doesn't affect the result as long as their numbers
  // differ.
  for (const auto& t : kTemplates)
    if (t.id == id) return &t;
  // Reached when no row has the number, so the result needs a test before it is dereferenced.
  // Icons and menus are numbered in the same range but have no row here: 128, the program icon,
  // and 135, the link menu, both end up at this line. A new dialog likewise gives a null pointer
  // until it has a row in the table, even if its constant and its control array already exist.
  return nullptr;
}

}  // namespace zv::res
