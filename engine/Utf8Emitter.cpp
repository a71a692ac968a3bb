#include "engine/Utf8Emitter.h"

#include "engine/CountNewlines.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace zv {

void Utf8Emitter::Begin(TextType dest, const CodePageTable* table, Unconvertible policy) {
  m_dest = dest;
  // Into a transliteration the characters stay UTF-8.
  m_encoder.Begin(IsCodePageType(dest) ? dest : TextTypes::UTF8, table, policy);
  m_line = 1;
  m_column = 0;
  m_markDropped = false;
}

// Towards a transliteration or UTF-8 only the seven letters change; towards a code page every
// character converts (into ASCII the letters as characters the target lacks). A character the code
// page lacks, and bytes that are not UTF-8, go as the encoder decides. A byte-order mark at the
// start of the text has no place in a code page; one after it is a character like any other (the
// column does not count the first).
std::int32_t Utf8Emitter::Emit(const std::uint8_t* p, const utf8::Unit& u, std::uint8_t* out) {
  if (p[0] == '\n') {
    ++m_line;
    m_column = 0;
    out[0] = '\n';
    return 1;
  }
  std::int32_t n = 0;
  if (u.letter >= 0 && !m_encoder.AsciiOnly()) {
    const std::string_view form = TargetForm(m_dest, u.letter);
    std::memcpy(out, form.data(), form.size());
    n = static_cast<std::int32_t>(form.size());
  } else if (!u.valid) {
    n = m_encoder.EncodeInvalid(out);
  } else if (!IsCodePageType(m_dest)) {
    std::memcpy(out, p, static_cast<std::size_t>(u.length));
    n = u.length;
  } else if (u.cp == utf8::kByteOrderMark && m_line == 1 && m_column == 0 && !m_markDropped) {
    m_markDropped = true;
    return 0;
  } else {
    n = m_encoder.Encode(u.cp, out);
  }
  if (n < 0) return -1;
  ++m_column;  // a character, a decomposed letter or bytes that are not UTF-8 alike
  return n;
}

void Utf8Emitter::Advance(const std::uint8_t* p, std::size_t n) {
  const void* nl = ::memrchr(p, '\n', n);
  if (nl == nullptr) {
    m_column += n;
    return;
  }
  const auto* last = static_cast<const std::uint8_t*>(nl);
  Advance(p, n, CountNewlines(p, static_cast<std::size_t>(last + 1 - p)));
}

void Utf8Emitter::Advance(const std::uint8_t* p, std::size_t n, std::uint64_t newlines) {
  if (newlines == 0) {
    m_column += n;
    return;
  }
  const auto* last = static_cast<const std::uint8_t*>(::memrchr(p, '\n', n));
  m_line += newlines;
  m_column = static_cast<std::uint64_t>(p + n - (last + 1));
}

}  // namespace zv
