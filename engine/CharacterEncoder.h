// Writes a character in a target encoding (a code page's full table, or UTF-8), and decides
// what becomes of one the target lacks and of bytes that are not UTF-8: every way through the
// engine that re-encodes characters asks it, so all of them agree.
#pragma once

#include <cstdint>

#include "engine/CodePageTable.h"
#include "engine/TextTypes.h"
#include "engine/Unconvertible.h"

namespace zv {

class CharacterEncoder {
 public:
  // The most bytes that Encode and EncodeInvalid write.
  static constexpr std::int32_t kMaxBytes = 4;

  // Into `dest`: DOS, Windows or MacOS with `table` their full table, or UTF8 (table unused).
  void Begin(TextType dest, const CodePageTable* table, Unconvertible policy);

  // The bytes of cp written to out (room for kMaxBytes): their number, 0 when it is left out,
  // -1 when the conversion fails on it.
  std::int32_t Encode(char32_t cp, std::uint8_t* out) const;
  // The same for bytes that are not UTF-8: the replacement character into UTF-8, "?" into a
  // code page when substituting.
  std::int32_t EncodeInvalid(std::uint8_t* out) const;

  bool ToUtf8() const { return m_dest == TextTypes::UTF8; }
  // Whether the target is ASCII, which lacks the seven letters too: they go through Encode.
  bool AsciiOnly() const { return m_table && m_table->AsciiOnly(); }

 private:
  std::int32_t Unconverted(char32_t cp, std::uint8_t* out) const;

  TextType m_dest = TextTypes::UTF8;
  const CodePageTable* m_table = nullptr;
  Unconvertible m_policy = Unconvertible::Fail;
};

}  // namespace zv
