/*
 * Supplies the byte forms of the seven German letters and converts between type numbers and the
 * names users write. The letter functions index constant byte tables by UmlautIndex, while the
 * naming functions search kTypes row by row. Parsing splits off an encoding after a colon, then
 * looks up each half by number, short name or alias; TypeName joins the halves again. The tables
 * are constants, so the views, spans and row pointers handed out stay valid for the whole run.
 */
#include "engine/TextTypes.h"

#include <cctype>
#include <charconv>

#include "engine/CodePageTable.h"

namespace zv {

namespace {
// The bytes of UmlautByteTable again, as char, because a string_view cannot point into a uint8_t
// array. Both tables must change together. Rows are not TextType numbers: MacOS is type 4 but row
// 2.
constexpr char kCodePageBytes[3][7] = {
    {'\x84', '\x8E', '\x94', '\x99', '\x81', '\x9A', '\xE1'},
    {'\xE4', '\xC4', '\xF6', '\xD6', '\xFC', '\xDC', '\xDF'},
    {'\x8A', '\x80', '\x9A', '\x85', '\x9F', '\x86', '\xA7'},
};
// The seven letters in UTF-8, in UmlautIndex order.
constexpr char kUtf8Letters[] = "\xC3\xA4\xC3\x84\xC3\xB6\xC3\x96\xC3\xBC\xC3\x9C\xC3\x9F";

constexpr std::int32_t k850 = CodePageTable::kDos850;
constexpr std::int32_t k437 = CodePageTable::kDos437;
constexpr std::int32_t k858 = CodePageTable::kDos858;
constexpr std::int32_t kLatin1 = CodePageTable::kLatin1;
constexpr std::int32_t kLatin9 = CodePageTable::kLatin9;
constexpr std::int32_t kAscii = CodePageTable::kAscii;
// Names that ask for the same table stand together (--list groups them so).
// clang-format off
constexpr TypeAlias kDosAliases[] = {
    {"cp850", k850}, {"ibm850", k850}, {"850", k850},
    {"cp437", k437}, {"ibm437", k437}, {"437", k437},
    {"cp858", k858}, {"ibm858", k858}, {"858", k858}};
constexpr TypeAlias kWindowsAliases[] = {
    {"cp1252", k850}, {"windows-1252", k850}, {"1252", k850},
    {"latin1", kLatin1}, {"iso-8859-1", kLatin1}, {"iso8859-1", kLatin1}, {"l1", kLatin1},
    {"latin9", kLatin9}, {"iso-8859-15", kLatin9}, {"iso8859-15", kLatin9}, {"l9", kLatin9},
    {"ascii", kAscii}, {"us-ascii", kAscii}, {"ansi_x3.4-1968", kAscii}};
// clang-format on
constexpr TypeAlias kMacAliases[] = {{"macintosh", k850}, {"macroman", k850}};
constexpr TypeAlias kUtf8Aliases[] = {{"utf-8", k850}};

// Searched by the type field, not by position, since Autodetect's number 255 is no usable index.
constexpr TypeInfo kTypes[] = {
    {TextTypes::DOS, TypeKind::Encoding, "dos", "DOS", "code page 850 or 437", kDosAliases},
    {TextTypes::Windows, TypeKind::Encoding, "windows", "Windows", "Windows-1252", kWindowsAliases},
    {TextTypes::StandardSz, TypeKind::Transliteration, "sz", "Standard (sz)", "", {}},
    {TextTypes::StandardSs, TypeKind::Transliteration, "ss", "Standard (ss)", "", {}},
    {TextTypes::MacOS, TypeKind::Encoding, "mac", "Mac-OS", "Mac OS Roman", kMacAliases},
    {TextTypes::UTF8, TypeKind::Encoding, "utf8", "UTF-8", "", kUtf8Aliases},
    {TextTypes::Autodetect, TypeKind::Autodetect, "auto", "detect the type (source only)", "", {}},
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // tolower is undefined for negative values other than EOF, so bytes from 0x80 up go through
  // unsigned char first.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
}  // namespace

std::string_view TargetForm(TextType t, UmlautIndex i) {
  // Keeps the table reads below in bounds; a bad index gives the same empty view as an unknown
  // type.
  if (i < 0 || i >= Umlauts::Count) return {};
  switch (t) {
    case TextTypes::DOS: return {&kCodePageBytes[0][i], 1};
    case TextTypes::Windows: return {&kCodePageBytes[1][i], 1};
    case TextTypes::MacOS: return {&kCodePageBytes[2][i], 1};
    // Letter i starts at 2 * i: for oe (2) that is offset 4, "oe"; for sz (6) it is offset 12,
    // "sz" here and "ss" in the other row.
    case TextTypes::StandardSz: return {TransliterationPairs[0] + 2 * i, 2};
    case TextTypes::StandardSs: return {TransliterationPairs[1] + 2 * i, 2};
    case TextTypes::UTF8: return {kUtf8Letters + 2 * i, 2};
    default: return {};
  }
}

std::string_view CapitalForm(TextType t, UmlautIndex i) {
  // Comes before any test of the type, so ß becomes "SS" even for code pages and UTF-8, whose
  // TargetForm would give the ß itself.
  if (i == Umlauts::sz) return t == TextTypes::StandardSz ? "SZ" : "SS";
  if (IsTransliterationType(t)) {
    switch (i) {
      case Umlauts::Ae: return "AE";
      case Umlauts::Oe: return "OE";
      case Umlauts::Ue: return "UE";
      default: return {};
    }
  }
  // Code pages and UTF-8 have real capitals, so the ordinary form of Ä, Ö or Ü is already right.
  return TargetForm(t, i);
}

std::span<const TypeInfo> TypeTable() { return kTypes; }

const TypeInfo* FindType(TextType t) {
  for (const TypeInfo& info : kTypes)
    if (info.type == t) return &info;
  return nullptr;
}

std::string_view TypeShortName(TextType t) {
  const TypeInfo* info = FindType(t);
  return info ? info->name : std::string_view();
}

std::string_view TypeLabel(TextType t) {
  const TypeInfo* info = FindType(t);
  // Autodetect's label describes an action, so it is withheld here, as for an unknown type.
  return info && info->kind != TypeKind::Autodetect ? info->label : std::string_view();
}

namespace {
// Digits are ASCII ones only: "\u0663" or "\u00B2" is no number.
std::optional<TextType> ParseNumber(std::string_view name) {
  int value = -1;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
  // The empty test must precede name[0]. The minus test rejects "-0", which would otherwise parse
  // as 0 and select DOS; the end test rejects trailing text such as "1252x".
  if (name.empty() || name[0] == '-' || ec != std::errc() || end != name.data() + name.size())
    return std::nullopt;
  return value;
}

std::optional<NamedType> ParseOneName(std::string_view name, bool allowAutodetect) {
  const std::optional<TextType> number = ParseNumber(name);
  for (const TypeInfo& info : kTypes) {
    if (info.kind == TypeKind::Autodetect && !allowAutodetect) continue;
    // An empty number equals no type. "1" selects Windows here, while "850" parses as a number but
    // matches no type and is found among the DOS aliases.
    if (number == info.type || SameIgnoringCase(name, info.name))
      return NamedType{info.type, CodePageTable::kDefault};
    for (const TypeAlias& alias : info.aliases)
      if (SameIgnoringCase(name, alias.name)) return NamedType{info.type, alias.codePage};
  }
  return std::nullopt;
}
}  // namespace

std::optional<NamedType> ParseNamedType(std::string_view name, bool allowAutodetect) {
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return ParseOneName(name, allowAutodetect);
  // A transliteration and the encoding of its characters.
  auto form = ParseOneName(name.substr(0, colon), false);
  // Only a transliteration may stand before the colon, so "dos:utf8" fails.
  if (!form || !IsTransliterationType(form->type)) return std::nullopt;
  const std::string_view encoding = name.substr(colon + 1);
  // Must precede the lookup below, which refuses Autodetect. The form keeps its default encoding,
  // Autodetect.
  if (SameIgnoringCase(encoding, "auto")) return form;
  const auto named = ParseOneName(encoding, false);
  if (!named || !IsEncodingType(named->type)) return std::nullopt;
  // The table comes from the encoding half: "sz:cp437" gives StandardSz, table 437 and encoding
  // DOS.
  return NamedType{form->type, named->codePage, named->type};
}

// Only the ASCII table shows in the result: StandardSz with DOS and 437 gives "sz:dos". An unknown
// type gives an empty string.
std::string TypeName(TextType type, TextType encoding, std::int32_t codePage) {
  const auto shortName = [codePage](TextType t) {
    return t == TextTypes::Windows && codePage == CodePageTable::kAscii ? std::string_view("ascii")
                                                                        : TypeShortName(t);
  };
  std::string name(shortName(type));
  if (IsTransliterationType(type) && IsEncodingType(encoding))
    name.append(":").append(shortName(encoding));
  return name;
}

}  // namespace zv
