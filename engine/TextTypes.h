// The representations of the German special letters and their byte tables: the five of the
// original program and UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zv {

// A representation of the seven letters. 32-bit, as stored in control files and settings.
using TextType = std::int32_t;

namespace TextTypes {
inline constexpr TextType DOS = 0;
inline constexpr TextType Windows = 1;
inline constexpr TextType StandardSz = 2;
inline constexpr TextType StandardSs = 3;
inline constexpr TextType MacOS = 4;
// UTF-8: the seven letters as their two-byte characters (a letter written as its vowel and
// U+0308 counts as well); towards a code page every character converts.
inline constexpr TextType UTF8 = 5;
inline constexpr TextType Autodetect = 255;  // source only
}  // namespace TextTypes

// Index of a letter in every table, and the number of a candidate pair.
using UmlautIndex = std::int32_t;

namespace Umlauts {
inline constexpr UmlautIndex ae = 0;  // ä
inline constexpr UmlautIndex Ae = 1;  // Ä
inline constexpr UmlautIndex oe = 2;  // ö
inline constexpr UmlautIndex Oe = 3;  // Ö
inline constexpr UmlautIndex ue = 4;  // ü
inline constexpr UmlautIndex Ue = 5;  // Ü
inline constexpr UmlautIndex sz = 6;  // ß
inline constexpr int Count = 7;
}  // namespace Umlauts

// One row per code page, in the order DOS, Windows, Mac-OS; columns in UmlautIndex order.
inline constexpr std::uint8_t UmlautByteTable[3][7] = {
    {0x84, 0x8E, 0x94, 0x99, 0x81, 0x9A, 0xE1},  // DOS (437 / 850)
    {0xE4, 0xC4, 0xF6, 0xD6, 0xFC, 0xDC, 0xDF},  // Windows 1252
    {0x8A, 0x80, 0x9A, 0x85, 0x9F, 0x86, 0xA7},  // Mac OS Roman
};

// The pair of index i is at positions 2i and 2i+1.
inline constexpr const char* TransliterationPairs[2] = {
    "aeAeoeOeueUesz",  // StandardSz
    "aeAeoeOeueUess",  // StandardSs
};

constexpr bool IsCodePageType(TextType t) {
  return t == TextTypes::DOS || t == TextTypes::Windows || t == TextTypes::MacOS;
}
constexpr bool IsTransliterationType(TextType t) {
  return t == TextTypes::StandardSz || t == TextTypes::StandardSs;
}
constexpr bool IsValidType(TextType t) { return t >= 0 && t <= 5; }
// The types that name an encoding of a text's characters: DOS, Windows, Mac-OS and UTF-8 (the
// letter form in that encoding). A transliterated text carries one of these as its encoding.
constexpr bool IsEncodingType(TextType t) {
  return t == TextTypes::DOS || t == TextTypes::Windows || t == TextTypes::MacOS ||
         t == TextTypes::UTF8;
}

// The most target bytes that one source byte can give: a code-page byte becomes up to three
// bytes of UTF-8, a code-page letter two transliterated ones; UTF-8 never grows.
constexpr std::int32_t MaxGrowth(TextType src, TextType dest) {
  return dest == TextTypes::UTF8 && src != TextTypes::UTF8 && !IsTransliterationType(src) ? 3 : 2;
}

// Row of UmlautByteTable for a code-page type (0, 1, 4), or nullptr.
constexpr const std::uint8_t* CodePageRow(TextType t) {
  switch (t) {
    case TextTypes::DOS: return UmlautByteTable[0];
    case TextTypes::Windows: return UmlautByteTable[1];
    case TextTypes::MacOS: return UmlautByteTable[2];
    default: return nullptr;
  }
}

// 256-entry lookups, one per code page: UmlautIndex of the byte, or -1.
struct CodePageIndex {
  std::int8_t index[3][256];
};
constexpr CodePageIndex MakeCodePageIndex() {
  CodePageIndex r{};
  for (auto& row : r.index)
    for (auto& v : row) v = -1;
  for (int row = 0; row < 3; ++row)
    for (int i = 0; i < 7; ++i) r.index[row][UmlautByteTable[row][i]] = static_cast<std::int8_t>(i);
  return r;
}
inline constexpr CodePageIndex kCodePageIndex = MakeCodePageIndex();

// The UmlautIndex of byte b in the row of code-page type t, or -1 ("none").
constexpr int LookupCodePage(TextType t, std::uint8_t b) {
  switch (t) {
    case TextTypes::DOS: return kCodePageIndex.index[0][b];
    case TextTypes::Windows: return kCodePageIndex.index[1][b];
    case TextTypes::MacOS: return kCodePageIndex.index[2][b];
    default: return -1;
  }
}

// The target form of letter i in type t: one byte for code pages, two for transliterations
// and for UTF-8, an empty view for any other type (the caller treats that as a failure).
std::string_view TargetForm(TextType t, UmlautIndex i);

// The form of letter i (Ä, Ö, Ü or ß) restored in a word written wholly in capitals: the
// capital letter itself, or its pair in capitals for a transliterated target ("AE"), and ß as
// "SS" ("SZ" into the sz transliteration).
std::string_view CapitalForm(TextType t, UmlautIndex i);

// Candidate recognition for a transliterated source from the first two pending bytes.
// Returns the UmlautIndex or -1. Case-sensitive: "AE", "SS", "sZ" are never candidates.
constexpr int TransliterationCandidate(std::uint8_t b0, std::uint8_t b1, TextType t) {
  if (b1 == 'e') {
    switch (b0) {
      case 'a': return 0;
      case 'A': return 1;
      case 'o': return 2;
      case 'O': return 3;
      case 'u': return 4;
      case 'U': return 5;
      default: return -1;
    }
  }
  if (b0 == 's') {
    if (t == TextTypes::StandardSz && b1 == 'z') return 6;
    if (t == TextTypes::StandardSs && b1 == 's') return 6;
  }
  return -1;
}

// ASCII letters A-Z and a-z only; bytes 0x80-0xFF are never letters.
constexpr bool IsLetter(std::uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// A letter, or one of the seven DOS or seven Windows bytes (the Mac-OS row is not consulted).
constexpr bool IsLetterOrUmlaut(std::uint8_t b) {
  return IsLetter(b) || kCodePageIndex.index[0][b] >= 0 || kCodePageIndex.index[1][b] >= 0;
}

// What a type stands for: the seven letters in an encoding (its names also name that encoding
// after a transliteration's colon), a transliteration, or the request to detect the type (a
// source only).
enum class TypeKind : std::uint8_t { Encoding, Transliteration, Autodetect };

// Another name of a type, and the table that it asks for (a CodePageTable number: cp437 asks
// for 437, latin1 for ISO-8859-1; kDefault for the type's own).
struct TypeAlias {
  std::string_view name;
  std::int32_t codePage;
};

// A row of the type table: a type and every name it is known by. Every name is a string
// literal, so its data() ends in a NUL (the C library hands names out as C strings).
struct TypeInfo {
  TextType type;
  TypeKind kind;
  std::string_view name;     // the short name, as messages and --detect write it ("ss")
  std::string_view label;    // "DOS", "Standard (ss)" as the statistics text labels it; for
                             // Autodetect what it does
  std::string_view charset;  // the character set in full ("Windows-1252"), or ""
  std::span<const TypeAlias> aliases;
};

// The type table, in the order of the numbers: 0-5, then Autodetect. Every front end takes
// the names of the types from here: the parser below, zarvendi-convert --list, the C library
// (zarvendi_type_at) and through it the Python package.
std::span<const TypeInfo> TypeTable();
// The row of a type, or nullptr.
const TypeInfo* FindType(TextType t);

// Short names used on command lines ("dos", "windows", "sz", "ss", "mac", "utf8", "auto").
std::string_view TypeShortName(TextType t);
// The label of the statistics text without its colons ("DOS", "Standard (ss)", "UTF-8") of a
// type 0-5, or "".
std::string_view TypeLabel(TextType t);

// A type as a user names it, with the table it asks for (a CodePageTable number: cp437 picks
// 437, latin9 ISO-8859-15; a type's short name and its other names leave its own table) and, for a
// transliteration, the encoding of its other characters: DOS, Windows, MacOS or UTF8, or Autodetect
// when the name gives none.
struct NamedType {
  TextType type;
  std::int32_t codePage;
  TextType encoding = TextTypes::Autodetect;
};
// Parses a name of the type table, without regard to case, or a number of ASCII digits;
// std::nullopt when unknown. A transliteration may name its encoding after a colon,
// with any name of a code-page or UTF-8 type: "ss:utf8", "sz:cp437", "ss:windows"; "ss:auto"
// is "ss".
std::optional<NamedType> ParseNamedType(std::string_view name, bool allowAutodetect);
// The name of a type with its encoding, as ParseNamedType reads it back: "ss:utf8" for a
// transliteration with a known encoding, the short name otherwise.
// With codePage ASCII's, the Windows encoding is named "ascii" ("ss:ascii"), as ASCII is the
// only table that a message about a target must name beside its type.
std::string TypeName(TextType type, TextType encoding = TextTypes::Autodetect,
                     std::int32_t codePage = 0);

}  // namespace zv
