// The full character tables of the three code pages, used where a code page meets UTF-8: a
// single-byte code page and UTF-8 share no bytes above 0x7F, so there every character
// converts, not only the seven letters. The bytes 0x00-0x7F are ASCII in all of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/TextTypes.h"

namespace zv {

class CodePageTable {
 public:
  // The tables that a name may ask for in place of its type's own. A type's own table is
  // kDefault (850 for DOS, Windows-1252 for Windows); the others are numbered as the code
  // pages are: DOS 437 (its line-drawing characters) or 858 (850 with the euro sign), and
  // for Windows ISO-8859-1 (28591), ISO-8859-15 (28605) or ASCII (20127). A number that is
  // not its type's picks that type's own table. ASCII is a target only: it reads as
  // Windows-1252 does (the source's side of a conversion into ASCII) but writes nothing from
  // 0x80 up, the seven letters included, so they fail or are substituted like any other.
  static constexpr std::int32_t kDos850 = 850;
  static constexpr std::int32_t kDefault = kDos850;
  static constexpr std::int32_t kDos437 = 437;
  static constexpr std::int32_t kDos858 = 858;
  static constexpr std::int32_t kLatin1 = 28591;
  static constexpr std::int32_t kLatin9 = 28605;
  static constexpr std::int32_t kAscii = 20127;

  // The table of a code-page type (0, 1, 4) as codePage asks for; nullptr for any other type.
  static const CodePageTable* For(TextType type, std::int32_t codePage = kDefault);
  // The name of that table: "code page 858", "ISO-8859-15"; "" for a type without one.
  static std::string_view Name(TextType type, std::int32_t codePage = kDefault);
  // The one table choice for a conversion whose source asked for a and target for b: the one
  // that is not kDefault; std::nullopt when both ask for different tables.
  static std::optional<std::int32_t> Join(std::int32_t a, std::int32_t b);
  // Join for a conversion whose source's name asked for table a and target's for b;
  // std::nullopt and why not when the two ask for different tables, or when the source asks
  // for ASCII, a table for writing only. Every front end asks this.
  static std::optional<std::int32_t> ForConversion(std::int32_t a, std::int32_t b,
                                                   std::string* why);
  // Whether codePage is one of the numbers above.
  static constexpr bool Known(std::int32_t codePage) {
    return codePage == kDos850 || codePage == kDos437 || codePage == kDos858 ||
           codePage == kLatin1 || codePage == kLatin9 || codePage == kAscii;
  }

  // The character that byte b stands for.
  char32_t ToUnicode(std::uint8_t b) const { return b < 0x80 ? b : m_high[b - 0x80]; }
  // The UTF-8 form of byte b: Utf8Length(b) bytes at Utf8(b) (1 to 3; 4 are readable).
  const std::uint8_t* Utf8(std::uint8_t b) const { return m_utf8[b].bytes; }
  std::uint8_t Utf8Length(std::uint8_t b) const { return m_utf8[b].length; }
  // The byte that stands for cp, or -1 when the code page lacks it.
  std::int32_t FromUnicode(char32_t cp) const;
  // Whether the table writes only ASCII (FromUnicode fails on every character from U+0080).
  bool AsciiOnly() const { return m_asciiOnly; }

  explicit CodePageTable(const char16_t (&high)[128], bool asciiOnly = false);

 private:
  struct Form {
    std::uint8_t bytes[4];
    std::uint8_t length;
  };
  struct Entry {
    char16_t cp;
    std::uint8_t byte;
  };
  const char16_t* m_high;
  bool m_asciiOnly;
  Form m_utf8[256];
  Entry m_sorted[128];  // the upper half by code point, for FromUnicode
};

}  // namespace zv
