// What detection finds out about a text: the form of its seven letters (the letters, "ss" or
// "sz") and the encoding of its characters, or that it is plain ASCII, binary, or mixes UTF-8
// with 8-bit text.
#pragma once

#include <cstdint>

#include "engine/TextTypes.h"

namespace zv {

struct Detection {
  enum class Kind {
    Text,    // a text with a form and an encoding
    Ascii,   // no 8-bit byte, and neither letters nor pairs: any type reads it alike
    Binary,  // not a text at all (a NUL byte near its start)
    Mixed,   // valid UTF-8 in some lines, 8-bit text that is no UTF-8 in others
  };
  Kind kind = Kind::Text;
  // The type as the counting rule (and UTF-8 evidence) decides it: 0-5. For Ascii the rule's
  // answer all the same (3 for a text without any hit).
  TextType type = TextTypes::StandardSs;
  // The encoding of the characters: DOS, Windows, MacOS or UTF8 (for a letter type the type
  // itself). Autodetect for Ascii and Binary. For Mixed the code page of the 8-bit lines.
  TextType encoding = TextTypes::Autodetect;
  // How sure detection is of the form, 0-100: the share of the winning count among all
  // hits (100 for UTF-8 letters that no pair contradicts, 0 for a text without any hit).
  std::int32_t confidence = 0;
  // Mixed: the first line (1-based) at which the text's two encodings part.
  std::uint64_t mixedLine = 0;
};

}  // namespace zv
