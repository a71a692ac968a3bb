// The target form of every byte of a code-page source, for the single steps and the bulk runs
// alike: a letter's form in the target, every other character re-encoded through the full
// tables (into a code page or UTF-8), or the byte itself where only the letters change.
#pragma once

#include <cstdint>

#include "engine/CharacterEncoder.h"
#include "engine/CodePageTable.h"
#include "engine/TextTypes.h"

namespace zv {

struct CodePageForms {
  struct Form {
    std::uint8_t len;
    std::int8_t index;  // UmlautIndex of a letter, -1 for a byte that is none
    bool fails;         // the target lacks the character: the conversion fails on it
    std::uint8_t bytes[CharacterEncoder::kMaxBytes];
  };
  Form forms[256];
  // Every form is one byte or fails: a run is a translation of bytes through `bytes`, where a
  // byte that fails becomes 0, which no other byte from 0x80 up becomes.
  bool byteForms;
  bool anyFails;
  std::uint8_t bytes[256];

  // From the code page `src` into `dest`. With `encoder` (null: only the letters change) every
  // other byte from 0x80 up is its character in srcTable, written by the encoder; into ASCII
  // the letters too, as characters like any other.
  void Build(TextType src, TextType dest, const CodePageTable* srcTable,
             const CharacterEncoder* encoder);
};

}  // namespace zv
