#include "engine/TextTypes.h"

#include <cctype>
#include <charconv>

#include "engine/CodePageTable.h"

namespace zv {

namespace {
constexpr char kCodePageBytes[3][7] = {
    {'\x84', '\x8E', '\x94', '\x99', '\x81', '\x9A', '\xE1'},
    {'\xE4', '\xC4', '\xF6', '\xD6', '\xFC', '\xDC', '\xDF'},
    {'\x8A', '\x80', '\x9A', '\x85', '\x9F', '\x86', '\xA7'},
};
// The seven letters in UTF-8, in UmlautIndex order.
constexpr char kUtf8Letters[] = "\xC3\xA4\xC3\x84\xC3\xB6\xC3\x96\xC3\xBC\xC3\x9C\xC3\x9F";

// Other names of the types, as users type them (compared without regard to case).
struct Alias {
  std::string_view name;
  TextType type;
  std::int32_t dosCodePage;
};
constexpr Alias kAliases[] = {
    {"utf-8", TextTypes::UTF8, CodePageTable::kDos850},
    {"cp850", TextTypes::DOS, CodePageTable::kDos850},
    {"ibm850", TextTypes::DOS, CodePageTable::kDos850},
    {"cp437", TextTypes::DOS, CodePageTable::kDos437},
    {"ibm437", TextTypes::DOS, CodePageTable::kDos437},
    {"cp1252", TextTypes::Windows, CodePageTable::kDos850},
    {"windows-1252", TextTypes::Windows, CodePageTable::kDos850},
    {"latin1", TextTypes::Windows, CodePageTable::kDos850},
    {"iso-8859-1", TextTypes::Windows, CodePageTable::kDos850},
    {"macintosh", TextTypes::MacOS, CodePageTable::kDos850},
    {"macroman", TextTypes::MacOS, CodePageTable::kDos850},
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
}  // namespace

std::string_view TargetForm(TextType t, UmlautIndex i) {
  if (i < 0 || i >= Umlauts::Count) return {};
  switch (t) {
    case TextTypes::DOS: return {&kCodePageBytes[0][i], 1};
    case TextTypes::Windows: return {&kCodePageBytes[1][i], 1};
    case TextTypes::MacOS: return {&kCodePageBytes[2][i], 1};
    case TextTypes::StandardSz: return {TransliterationPairs[0] + 2 * i, 2};
    case TextTypes::StandardSs: return {TransliterationPairs[1] + 2 * i, 2};
    case TextTypes::UTF8: return {kUtf8Letters + 2 * i, 2};
    default: return {};
  }
}

std::string_view CapitalForm(TextType t, UmlautIndex i) {
  if (i == Umlauts::sz) return t == TextTypes::StandardSz ? "SZ" : "SS";
  if (IsTransliterationType(t)) {
    switch (i) {
      case Umlauts::Ae: return "AE";
      case Umlauts::Oe: return "OE";
      case Umlauts::Ue: return "UE";
      default: return {};
    }
  }
  return TargetForm(t, i);
}

std::string_view TypeShortName(TextType t) {
  switch (t) {
    case TextTypes::DOS: return "dos";
    case TextTypes::Windows: return "windows";
    case TextTypes::StandardSz: return "sz";
    case TextTypes::StandardSs: return "ss";
    case TextTypes::MacOS: return "mac";
    case TextTypes::UTF8: return "utf8";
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
    case TextTypes::UTF8: return "UTF-8";
    default: return {};
  }
}

namespace {
std::optional<NamedType> ParseOneName(std::string_view name, bool allowAutodetect) {
  for (TextType t : {0, 1, 2, 3, 4, 5, 255}) {
    if (t == TextTypes::Autodetect && !allowAutodetect) continue;
    if (SameIgnoringCase(name, TypeShortName(t))) return NamedType{t, CodePageTable::kDos850};
  }
  for (const Alias& a : kAliases)
    if (SameIgnoringCase(name, a.name)) return NamedType{a.type, a.dosCodePage};
  int value = -1;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
  if (!name.empty() && ec == std::errc() && end == name.data() + name.size()) {
    if (IsValidType(value) || (value == TextTypes::Autodetect && allowAutodetect))
      return NamedType{value, CodePageTable::kDos850};
  }
  return std::nullopt;
}
}  // namespace

std::optional<NamedType> ParseNamedType(std::string_view name, bool allowAutodetect) {
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return ParseOneName(name, allowAutodetect);
  // A transliteration and the encoding of its characters.
  auto form = ParseOneName(name.substr(0, colon), false);
  if (!form || !IsTransliterationType(form->type)) return std::nullopt;
  const std::string_view encoding = name.substr(colon + 1);
  if (SameIgnoringCase(encoding, "auto")) return form;
  const auto named = ParseOneName(encoding, false);
  if (!named || !IsEncodingType(named->type)) return std::nullopt;
  return NamedType{form->type, named->dosCodePage, named->type};
}

std::string TypeName(TextType type, TextType encoding) {
  std::string name(TypeShortName(type));
  if (IsTransliterationType(type) && IsEncodingType(encoding)) name.append(":").append(TypeShortName(encoding));
  return name;
}

}  // namespace zv
