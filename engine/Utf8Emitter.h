// The target bytes of the characters of a UTF-8 source, one character at a time, and where in
// the text the conversion stands (for the message about a character that cannot be written).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/CharacterEncoder.h"
#include "engine/CodePageTable.h"
#include "engine/TextTypes.h"
#include "engine/Utf8.h"

namespace zv {

class Utf8Emitter {
 public:
  // A conversion from UTF-8 into `dest`; `table` is the code page's full table when dest is
  // a code page. `policy` decides about a character the code page lacks and bytes that are
  // not UTF-8.
  void Begin(TextType dest, const CodePageTable* table, Unconvertible policy);

  // The target bytes of the character u at p, written to out (room for 4): their number, or
  // -1 when the conversion fails on it (nothing changes then).
  std::int32_t Emit(const std::uint8_t* p, const utf8::Unit& u, std::uint8_t* out);
  // Moves the position over n ASCII bytes that are copied as they are.
  void Advance(const std::uint8_t* p, std::size_t n);
  // The same when the caller has counted the n bytes' line ends already.
  void Advance(const std::uint8_t* p, std::size_t n, std::uint64_t newlines);

  std::uint64_t Line() const { return m_line; }      // 1-based
  std::uint64_t Column() const { return m_column; }  // characters before the next in its line

 private:
  TextType m_dest = TextTypes::Windows;
  CharacterEncoder m_encoder;
  std::uint64_t m_line = 1;
  std::uint64_t m_column = 0;
  bool m_markDropped = false;  // the text's leading byte-order mark was left out
};

}  // namespace zv
