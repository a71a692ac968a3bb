/*
 * Maps text to single bytes and back through one engine table, a character at a time. The
 * automation server passes its incoming strings through FromUnicode and its result through
 * ToUnicode, so the conversion behind it sees only bytes.
 */
#include "app/AnsiCodePage.h"

#include "engine/CodePageTable.h"

namespace zv {

namespace {

// The engine's table of Windows-1252, whose five undefined bytes are the C1 controls.
const CodePageTable& Windows1252() { return *CodePageTable::For(TextTypes::Windows); }

}  // namespace

char16_t AnsiCodePage::ToUnicode(unsigned char byte) {
  return static_cast<char16_t>(Windows1252().ToUnicode(byte));
}

QString AnsiCodePage::ToUnicode(std::string_view bytes) {
  QString text;
  text.resize(static_cast<qsizetype>(bytes.size()));
  QChar* out = text.data();
  for (std::size_t i = 0; i < bytes.size(); ++i)
    out[i] = QChar(ToUnicode(static_cast<unsigned char>(bytes[i])));
  return text;
}

std::string AnsiCodePage::FromUnicode(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    // Skipping the second half gives one '?' for the pair: the four UTF-16 units of an a, an emoji
    // and a b become three bytes, a?b.
    if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
      ++i;  // one character, outside the code page
      bytes.push_back(kDefaultChar);
      continue;
    }
    const int b = Windows1252().FromUnicode(c.unicode());
    bytes.push_back(b < 0 ? kDefaultChar : static_cast<char>(b));
  }
  return bytes;
}

}  // namespace zv
