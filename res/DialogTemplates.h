// The program's dialog templates as plain data: one table per dialog, controls in tab order,
// positions and sizes in dialog units. The builder in ui/ turns a template into widgets; the
// tables themselves need no toolkit.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "res/ControlIds.h"

namespace zv::res {

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_ZARVENDI_DIALOG = 102;
inline constexpr int IDD_OPTIONS = 129;
inline constexpr int IDD_HLINK_PAGE = 130;

inline constexpr int IDR_MAINFRAME = 128;  // program icon
inline constexpr int IDI_INTERNET_SHORTCUT = 131;

enum class ControlKind {
  Static,      // text label
  Icon,        // static showing an icon resource (the text holds its number)
  EtchedLine,  // static drawn as an etched horizontal line
  GroupBox,
  PushButton,
  DefPushButton,  // the default push button
  AutoRadio,      // automatic radio button
  AutoCheckBox,   // automatic check box
  ListBox,
  Edit,
  Progress,
  ComboBox,  // drop-down list; the text holds its entries, separated by '|'
};

// Style flags, one bit each. Window styles first, then the kind-specific ones.
namespace Style {
inline constexpr std::uint32_t TabStop = 1u << 0;
inline constexpr std::uint32_t Group = 1u << 1;  // starts a group
inline constexpr std::uint32_t Disabled = 1u << 2;
inline constexpr std::uint32_t Hidden = 1u << 3;  // created invisible
inline constexpr std::uint32_t Border = 1u << 4;
inline constexpr std::uint32_t VScroll = 1u << 5;
inline constexpr std::uint32_t HScroll = 1u << 6;
inline constexpr std::uint32_t ClientEdge = 1u << 7;  // sunken client edge
inline constexpr std::uint32_t AlignLeft = 1u << 8;
inline constexpr std::uint32_t AlignCenter = 1u << 9;
inline constexpr std::uint32_t AlignRight = 1u << 10;
inline constexpr std::uint32_t VCenter = 1u << 11;
inline constexpr std::uint32_t AlignTop = 1u << 12;
inline constexpr std::uint32_t Multiline = 1u << 13;  // text may take several lines
inline constexpr std::uint32_t NoPrefix = 1u << 14;   // '&' is shown, not a mnemonic
inline constexpr std::uint32_t Sunken = 1u << 15;     // sunken, framed edge
inline constexpr std::uint32_t Notify = 1u << 16;     // sends notifications
inline constexpr std::uint32_t ExtendedSel = 1u << 17;
inline constexpr std::uint32_t NoIntegralHeight = 1u << 18;
inline constexpr std::uint32_t ReadOnly = 1u << 19;
inline constexpr std::uint32_t AutoHScroll = 1u << 20;
}  // namespace Style

struct ControlTemplate {
  int id;  // IDC_STATIC (-1) for controls nobody refers to
  ControlKind kind;
  std::string_view text;  // UTF-8, with '&' mnemonics as written
  int x, y, w, h;         // dialog units
  std::uint32_t style;
};

struct DialogTemplate {
  int id;
  std::string_view caption;
  int w, h;  // dialog units
  std::string_view fontName;
  int fontPoints;
  bool childPage;  // a property-page template rather than a pop-up window
  std::span<const ControlTemplate> controls;  // tab order
};

// The template of number id, or nullptr.
const DialogTemplate* FindDialogTemplate(int id);

}  // namespace zv::res
