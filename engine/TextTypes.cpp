#include "engine/TextTypes.h"

#include <charconv>

namespace zv {

namespace {
constexpr char kCodePageBytes[3][7] = {
    {'\x84', '\x8E', '\x94', '\x99', '\x81', '\x9A', '\xE1'},
    {'\xE4', '\xC4', '\xF6', '\xD6', '\xFC', '\xDC', '\xDF'},
    {'\x8A', '\x80', '\x9A', '\x85', '\x9F', '\x86', '\xA7'},
};
}  // namespace

std::string_view TargetForm(TextType t, UmlautIndex i) {
  if (i < 0 || i >= Umlauts::Count) return {};
  switch (t) {
    case TextTypes::DOS: return {&kCodePageBytes[0][i], 1};
    case TextTypes::Windows: return {&kCodePageBytes[1][i], 1};
    case TextTypes::MacOS: return {&kCodePageBytes[2][i], 1};
    case TextTypes::StandardSz: return {TransliterationPairs[0] + 2 * i, 2};
    case TextTypes::StandardSs: return {TransliterationPairs[1] + 2 * i, 2};
    default: return {};
  }
}

std::string_view TypeShortName(TextType t) {
  switch (t) {
    case TextTypes::DOS: return "dos";
    case TextTypes::Windows: return "windows";
    case TextTypes::StandardSz: return "sz";
    case TextTypes::StandardSs: return "ss";
    case TextTypes::MacOS: return "mac";
    case TextTypes::Autodetect: return "auto";
    default: return {};
  }
}

std::string_view TypeLabel(TextType t) {
  switch (t) {
    case TextTypes::DOS: return "DOS";
    case TextTypes::Windows: return "Windows";
    case TextTypes::StandardSz: return "Standard (sz)";
    case TextTypes::StandardSs: return "Standard (ss)";
    case TextTypes::MacOS: return "Mac-OS";
    default: return {};
  }
}

std::optional<TextType> ParseTypeName(std::string_view name, bool allowAutodetect) {
  for (TextType t : {0, 1, 2, 3, 4, 255}) {
    if (t == TextTypes::Autodetect && !allowAutodetect) continue;
    if (name == TypeShortName(t)) return t;
  }
  int value = -1;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
  if (!name.empty() && ec == std::errc() && end == name.data() + name.size()) {
    if (IsValidType(value)) return value;
    if (value == TextTypes::Autodetect && allowAutodetect) return value;
  }
  return std::nullopt;
}

}  // namespace zv
