// The code page through which the automation transport turns characters into bytes and
// back: Windows-1252, with its five undefined bytes 0x81 0x8D 0x8F 0x90 0x9D taken as the
// control characters U+0081 ... U+009D, so that every byte crosses and comes back unchanged.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace zv {

class AnsiCodePage {
 public:
  // The character that stands for a byte.
  static char16_t ToUnicode(unsigned char byte);
  // One character per byte.
  static QString ToUnicode(std::string_view bytes);
  // One byte per character; a character outside the code page becomes the default
  // character '?' (a character outside the Basic Multilingual Plane counts as one).
  static std::string FromUnicode(const QString& text);

  static constexpr char kDefaultChar = '?';
};

}  // namespace zv
