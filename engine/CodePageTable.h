// The full character tables of the three code pages, used where a code page meets UTF-8: a
// single-byte code page and UTF-8 share no bytes above 0x7F, so there every character
// converts, not only the seven letters. The bytes 0x00-0x7F are ASCII in all of them.
#pragma once

#include <cstdint>

#include "engine/TextTypes.h"

namespace zv {

class CodePageTable {
 public:
  // The DOS type's two tables: 850 unless 437 is asked for (its line-drawing characters).
  static constexpr std::int32_t kDos850 = 850;
  static constexpr std::int32_t kDos437 = 437;

  // The table of a code-page type (0, 1, 4); dosCodePage picks 437 or 850 for DOS. nullptr
  // for any other type.
  static const CodePageTable* For(TextType type, std::int32_t dosCodePage = kDos850);

  // The character that byte b stands for.
  char32_t ToUnicode(std::uint8_t b) const { return b < 0x80 ? b : m_high[b - 0x80]; }
  // The UTF-8 form of byte b: Utf8Length(b) bytes at Utf8(b) (1 to 3; 4 are readable).
  const std::uint8_t* Utf8(std::uint8_t b) const { return m_utf8[b].bytes; }
  std::uint8_t Utf8Length(std::uint8_t b) const { return m_utf8[b].length; }
  // The byte that stands for cp, or -1 when the code page lacks it.
  std::int32_t FromUnicode(char32_t cp) const;

  explicit CodePageTable(const char16_t (&high)[128]);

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
  Form m_utf8[256];
  Entry m_sorted[128];  // the upper half by code point, for FromUnicode
};

}  // namespace zv
