#include "res/DialogTemplates.h"

#include <array>

namespace zv::res {
namespace {

using K = ControlKind;
using namespace Style;

// Main dialog.
constexpr std::array kMainControls{
    ControlTemplate{IDC_STATIC, K::Static, "&Quellen :", 7, 7, 27, 8, AlignLeft},
    ControlTemplate{1000, K::ListBox, "", 41, 7, 152, 66,
                    Notify | ExtendedSel | NoIntegralHeight | Border | VScroll | HScroll | TabStop},
    ControlTemplate{1001, K::PushButton, "&Hinzufügen", 199, 15, 50, 14, TabStop},
    ControlTemplate{1005, K::PushButton, "Markierte &löschen", 199, 47, 50, 22,
                    Multiline | AlignCenter | VCenter | TabStop},
    ControlTemplate{IDC_STATIC, K::Static, "Anzahl Dateien : ", 7, 82, 51, 8, AlignLeft},
    ControlTemplate{1004, K::Static, "Static", 64, 82, 34, 8, AlignLeft},
    ControlTemplate{IDC_STATIC, K::Static, "Zielverzeichnis :", 7, 99, 49, 8, AlignLeft},
    ControlTemplate{1003, K::Static, "Static", 64, 99, 129, 8, AlignLeft},
    ControlTemplate{1002, K::PushButton, "&Durchsuchen", 199, 96, 50, 14, TabStop},
    ControlTemplate{IDOK, K::DefPushButton, "&Start", 72, 137, 50, 14, TabStop},
    ControlTemplate{1006, K::PushButton, "&Optionen", 103, 137, 50, 14, Hidden | Disabled | TabStop},
    ControlTemplate{IDCANCEL, K::PushButton, "&Ende", 134, 137, 50, 14, TabStop},
    ControlTemplate{1008, K::Progress, "Progress1", 7, 119, 242, 11, Border | ClientEdge},
};

// Options dialog. A button's option index is its position inside its group.
constexpr std::array kOptionsControls{
    ControlTemplate{IDC_STATIC, K::GroupBox, "&Quelle", 7, 7, 131, 118, 0},
    ControlTemplate{1008, K::AutoRadio, "&Autodetect", 15, 22, 48, 10, Group | TabStop},
    ControlTemplate{1000, K::AutoRadio, "Ä, ä ..., ß (&DOS-Zeichensatz)", 15, 38, 99, 10, 0},
    ControlTemplate{1001, K::AutoRadio, "Ä, ä ..., ß (&Windows-Zeichensatz)", 15, 54, 112, 10, 0},
    ControlTemplate{1009, K::AutoRadio, "Ä, ä ..., ß (&Mac-OS-Zeichensatz)", 15, 70, 109, 10, 0},
    ControlTemplate{1002, K::AutoRadio, "Ae, ae ..., s&z (systemunabhängig)", 15, 86, 114, 10, 0},
    ControlTemplate{1003, K::AutoRadio, "Ae, ae ..., s&s (systemunabhängig, ss mit Einschränkungen)",
                    15, 102, 115, 18, Multiline | AlignTop},
    ControlTemplate{IDC_STATIC, K::GroupBox, "Z&iel", 152, 7, 131, 118, Group},
    ControlTemplate{1004, K::AutoRadio, "Ä, ä ..., ß (&DOS-Zeichensatz)", 160, 22, 99, 10, Group | TabStop},
    ControlTemplate{1005, K::AutoRadio, "Ä, ä ..., ß (&Windows-Zeichensatz)", 160, 38, 112, 10, 0},
    ControlTemplate{1010, K::AutoRadio, "Ä, ä ..., ß (&Mac-OS-Zeichensatz)", 160, 54, 109, 10, 0},
    ControlTemplate{1006, K::AutoRadio, "Ae, ae ..., s&z (systemunabhängig)", 160, 70, 114, 10, 0},
    ControlTemplate{1007, K::AutoRadio, "Ae, ae ..., s&s (systemunabhängig)", 160, 86, 114, 10, 0},
    ControlTemplate{IDOK, K::DefPushButton, "OK", 87, 134, 50, 14, Group | TabStop},
    ControlTemplate{IDCANCEL, K::PushButton, "Abbrechen", 153, 134, 50, 14, TabStop},
};

constexpr DialogTemplate kTemplates[] = {
    {IDD_ZARVENDI_DIALOG, "Zarvendi", 256, 158, "MS Sans Serif", 8, false, kMainControls},
    {IDD_OPTIONS, "Zarvendi: Optionen", 290, 155, "MS Sans Serif", 8, false, kOptionsControls},
};

}  // namespace

const DialogTemplate* FindDialogTemplate(int id) {
  for (const auto& t : kTemplates)
    if (t.id == id) return &t;
  return nullptr;
}

}  // namespace zv::res
