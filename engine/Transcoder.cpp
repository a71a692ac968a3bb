#include "engine/Transcoder.h"

#include <algorithm>
#include <cstring>

#include "engine/CountNewlines.h"
#include "engine/Utf8.h"

namespace zv {

void Transcoder::Begin(TextType from, TextType to, std::int32_t codePage, Unconvertible policy,
                       TextType repairCodePage) {
  const CodePageTable* toTable = CodePageTable::For(to, codePage);
  m_encoder.Begin(to, toTable, policy);
  m_to = to;
  m_lettersPass = toTable && toTable->AsciiOnly();
  m_fromUtf8 = from == TextTypes::UTF8 || from == TextTypes::Autodetect;
  m_repair = from == TextTypes::UTF8 && IsCodePageType(repairCodePage);
  m_fallback = from == TextTypes::Autodetect ? CodePageTable::For(TextTypes::Windows) : nullptr;
  m_fromTable = CodePageTable::For(m_repair ? repairCodePage : from, codePage);
  for (int b = 0; b < 256; ++b) {
    Form& f = m_forms[b];
    f.len = 1;
    f.bytes[0] = static_cast<std::uint8_t>(b);
    if (b < 0x80 || !m_fromTable) continue;
    f.len = static_cast<std::int8_t>(
        Encode(m_fromTable->ToUnicode(static_cast<std::uint8_t>(b)), f.bytes));
  }
  m_failed = false;
  m_atStart = true;
  m_openLength = 0;
  m_line.clear();
  m_lineNo = 1;
  m_column = 0;
  m_base = 0;
  m_at = 0;
  m_failure = {};
}

bool Transcoder::Feed(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t>& out) {
  if (m_failed) return false;
  if (!m_repair) {
    const bool ok = m_fromUtf8 ? Utf8(p, n, false, out) : CodePage(p, n, out);
    m_base += n;
    return ok;
  }
  while (n > 0) {
    const auto* nl = static_cast<const std::uint8_t*>(std::memchr(p, '\n', n));
    const std::size_t take = nl ? static_cast<std::size_t>(nl - p) + 1 : n;
    m_line.insert(m_line.end(), p, p + take);
    p += take;
    n -= take;
    if (nl && !Line(false, out)) return false;
  }
  return true;
}

bool Transcoder::Finish(std::vector<std::uint8_t>& out) {
  if (m_failed) return false;
  if (m_repair) return Line(true, out);
  return m_fromUtf8 ? Utf8(nullptr, 0, true, out) : true;
}

// One whole line (or the last, unterminated one) of a text under repair.
bool Transcoder::Line(bool endOfText, std::vector<std::uint8_t>& out) {
  utf8::Decoded d;
  bool valid = true;
  for (std::size_t i = 0; i < m_line.size() && valid; i += static_cast<std::size_t>(d.length)) {
    d = utf8::Decode(m_line.data() + i, m_line.size() - i);
    valid = d.valid;  // a sequence cut off by the end of the line is not valid either
  }
  const bool ok = valid ? Utf8(m_line.data(), m_line.size(), endOfText, out)
                        : CodePage(m_line.data(), m_line.size(), out);
  m_base += m_line.size();
  m_line.clear();
  return ok;
}

// Copies the ASCII bytes from p[i] on, which every encoding writes alike; returns where the
// first other byte stands (or n).
std::size_t Transcoder::Ascii(const std::uint8_t* p, std::size_t i, std::size_t n,
                              std::vector<std::uint8_t>& out) {
  std::size_t end = i;
  while (end < n && p[end] < 0x80) ++end;
  if (end == i) return i;
  out.insert(out.end(), p + i, p + end);
  m_atStart = false;
  const void* nl = ::memrchr(p + i, '\n', end - i);
  if (nl == nullptr) {
    m_column += end - i;
    return end;
  }
  const auto* last = static_cast<const std::uint8_t*>(nl);
  m_lineNo += CountNewlines(p + i, static_cast<std::size_t>(last + 1 - (p + i)));
  m_column = static_cast<std::uint64_t>(p + end - (last + 1));
  return end;
}

// A character in the target. Into ASCII the seven letters pass as the letters of the target's
// type: the steps after the transcoder write them as pairs of a transliteration, or fail on them
// as on any character that ASCII lacks.
std::int32_t Transcoder::Encode(char32_t cp, std::uint8_t* out) const {
  const int letter = m_lettersPass && cp < 0x100
                         ? LookupCodePage(TextTypes::Windows, static_cast<std::uint8_t>(cp))
                         : -1;
  if (letter < 0) return m_encoder.Encode(cp, out);
  const std::string_view form = TargetForm(m_to, letter);
  std::memcpy(out, form.data(), form.size());
  return static_cast<std::int32_t>(form.size());
}

bool Transcoder::Put(std::int32_t len, const std::uint8_t* bytes, std::vector<std::uint8_t>& out,
                     bool invalid, char32_t cp) {
  if (len < 0) {
    m_failed = true;
    m_failure = {invalid, m_at, m_lineNo, m_column + 1, cp};
    return false;
  }
  out.insert(out.end(), bytes, bytes + len);
  ++m_column;
  m_atStart = false;
  return true;
}

bool Transcoder::CodePage(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t>& out) {
  std::size_t i = 0;
  while ((i = Ascii(p, i, n, out)) < n) {
    const Form& f = m_forms[p[i]];
    m_at = m_base + i;
    if (!Put(f.len, f.bytes, out, false, m_fromTable ? m_fromTable->ToUnicode(p[i]) : p[i]))
      return false;
    ++i;
  }
  return true;
}

bool Transcoder::Utf8(const std::uint8_t* p, std::size_t n, bool endOfText,
                      std::vector<std::uint8_t>& out) {
  std::uint8_t buffer[8];
  std::size_t i = 0;
  // A sequence that the piece before left open is completed first.
  while (m_openLength > 0 && (i < n || endOfText)) {
    if (i < n) m_open[m_openLength++] = p[i++];
    utf8::Decoded d = utf8::Decode(m_open, m_openLength);
    if (d.length == 0 && !endOfText) continue;
    if (d.length == 0) d = {0, static_cast<int>(m_openLength), false};
    m_at = m_base + i - m_openLength;  // where the open sequence began
    std::int32_t len = 0;
    char32_t cp = d.cp;
    if (d.valid) {
      len = Encode(d.cp, buffer);
    } else if (m_fallback) {
      d.length = 1;
      cp = m_fallback->ToUnicode(m_open[0]);
      len = Encode(cp, buffer);
    } else {
      len = m_encoder.EncodeInvalid(buffer);
      cp = m_open[0];
    }
    if (!Put(len, buffer, out, !d.valid && !m_fallback, cp)) return false;
    // Bytes after an invalid start go round again.
    const std::size_t rest = m_openLength - static_cast<std::size_t>(d.length);
    std::memmove(m_open, m_open + d.length, rest);
    m_openLength = rest;
  }
  while ((i = Ascii(p, i, n, out)) < n) {
    const utf8::Decoded d = utf8::Decode(p + i, n - i);
    if (d.length == 0 && !endOfText) {
      m_openLength = n - i;
      std::memcpy(m_open, p + i, m_openLength);
      return true;
    }
    const int length = d.length == 0 ? static_cast<int>(n - i) : d.length;
    m_at = m_base + i;
    std::int32_t len = 0;
    if (!d.valid && m_fallback) {
      const char32_t cp = m_fallback->ToUnicode(p[i]);
      if (!Put(Encode(cp, buffer), buffer, out, false, cp)) return false;
      i += 1;
      continue;
    }
    if (!d.valid) {
      len = m_encoder.EncodeInvalid(buffer);
    } else if (d.cp == utf8::kByteOrderMark && m_atStart && !m_encoder.ToUtf8()) {
      // A byte-order mark at the start of the text has no place in a code page.
      i += static_cast<std::size_t>(length);
      m_atStart = false;
      continue;
    } else {
      len = Encode(d.cp, buffer);
    }
    if (!Put(len, buffer, out, !d.valid, d.valid ? d.cp : p[i])) return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

}  // namespace zv
