// Menu resources as plain data: one pop-up per menu, its entries in order.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace zv::res {

inline constexpr int IDR_HLINK_POPUP = 135;
inline constexpr int ID_POPUP_OPEN = 32775;
inline constexpr int ID_POPUP_COPYSHORTCUT = 32771;
inline constexpr int ID_POPUP_PROPERTIES = 32772;

struct MenuItem {
  int id;
  std::string_view text;  // UTF-8, '&' mnemonics as written
};

struct MenuTemplate {
  int id;
  std::string_view popupName;
  std::span<const MenuItem> items;
};

inline constexpr std::array kHLinkPopupItems{
    MenuItem{ID_POPUP_OPEN, "&Öffnen"},
    MenuItem{ID_POPUP_COPYSHORTCUT, "Verknüpfung &kopieren"},
    MenuItem{ID_POPUP_PROPERTIES, "&Eigenschaften"},
};

inline constexpr MenuTemplate kHLinkPopup{IDR_HLINK_POPUP, "_POPUP_", kHLinkPopupItems};

// The menu of number id, or nullptr.
constexpr const MenuTemplate* FindMenu(int id) {
  return id == IDR_HLINK_POPUP ? &kHLinkPopup : nullptr;
}

}  // namespace zv::res
