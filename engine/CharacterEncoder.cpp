/*
 * Turns one character at a time into target bytes, by UTF-8 encoding or a table lookup. Begin sets
 * the target and policy that the later calls rely on. A character the table lacks ends in
 * Unconverted, where the policy picks failure, omission or substitute text.
 */
#include "engine/CharacterEncoder.h"

#include <cstring>

#include "engine/Substitutes.h"
#include "engine/Utf8.h"

namespace zv {

void CharacterEncoder::Begin(TextType dest, const CodePageTable* table, Unconvertible policy) {
  m_dest = dest;
  // Dropping the table for UTF-8 keeps AsciiOnly() false there, whatever the caller passed.
  m_table = dest == TextTypes::UTF8 ? nullptr : table;
  m_policy = policy;
}

std::int32_t CharacterEncoder::Encode(char32_t cp, std::uint8_t* out) const {
  if (m_dest == TextTypes::UTF8) return utf8::Encode(cp, out);
  if (const std::int32_t b = m_table ? m_table->FromUnicode(cp) : -1; b >= 0) {
    out[0] = static_cast<std::uint8_t>(b);
    return 1;
  }
  return Unconverted(cp, out);
}

std::int32_t CharacterEncoder::EncodeInvalid(std::uint8_t* out) const {
  if (m_policy == Unconvertible::Substitute && m_dest == TextTypes::UTF8)
    return utf8::Encode(0xFFFD, out);
  return Unconverted(0, out);
}

// A character the target lacks (cp 0: bytes that are not UTF-8).
std::int32_t CharacterEncoder::Unconverted(char32_t cp, std::uint8_t* out) const {
  switch (m_policy) {
    case Unconvertible::Fail: return -1;
    case Unconvertible::Omit: return 0;
    case Unconvertible::Substitute: break;
  }
  const std::string_view text = cp == 0 ? kInvalidSubstitute : SubstituteFor(cp);
  // A longer substitute is cut to kMaxBytes, the room that callers give.
  const std::size_t n = text.size() < static_cast<std::size_t>(kMaxBytes) ? text.size() : kMaxBytes;
  std::memcpy(out, text.data(), n);
  return static_cast<std::int32_t>(n);
}

}  // namespace zv
