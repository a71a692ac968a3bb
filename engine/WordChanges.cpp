#include "engine/WordChanges.h"

#include <cstring>

#include "engine/CodePageTable.h"
#include "engine/Substitutes.h"
#include "engine/Utf8.h"

namespace zv {

namespace {

constexpr bool IsGermanLetter(char32_t cp) {
  return cp == 0xE4 || cp == 0xC4 || cp == 0xF6 || cp == 0xD6 || cp == 0xFC || cp == 0xDC ||
         cp == 0xDF;
}

// Whether the characters a, b spell `letter` as a transliteration ("ae", "Ae", "ss", "sz")
// or as its vowel followed by U+0308.
bool Spells(char32_t a, char32_t b, char32_t letter) {
  char32_t vowel = 0;
  switch (letter) {
    case 0xE4: vowel = 'a'; break;
    case 0xC4: vowel = 'A'; break;
    case 0xF6: vowel = 'o'; break;
    case 0xD6: vowel = 'O'; break;
    case 0xFC: vowel = 'u'; break;
    case 0xDC: vowel = 'U'; break;
    case 0xDF: return (a == 's' && (b == 's' || b == 'z')) || (a == 'S' && (b == 'S' || b == 'Z'));
    default: return false;
  }
  return a == vowel && (b == 'e' || b == utf8::kCombiningDiaeresis || (vowel < 'a' && b == 'E'));
}

// How a side reads its bytes from 0x80 up when only the letters change (--letters-only): a
// code page and UTF-8 as themselves; a transliteration passes such bytes unchanged, so they
// are read as the other side reads them.
TextType HighBytesOf(TextType self, TextType other) {
  if (!IsTransliterationType(self)) return self;
  return IsTransliterationType(other) ? TextTypes::Windows : other;
}

}  // namespace

WordChanges::WordChanges(Listener listener) : m_listener(std::move(listener)) {}

// A byte of a word: an ASCII letter or any byte from 0x80 up; with substitution every byte
// but white space and control bytes.
bool WordChanges::IsWordByte(std::uint8_t b) const {
  if (m_substitute) return b > 0x20 && b != 0x7F;
  return b >= 0x80 || IsLetter(b);
}

void WordChanges::Start(TextType from, TextType to, std::int32_t codePage, TextType fromEncoding,
                        TextType toEncoding) {
  m_src = Side{};
  m_dest = Side{};
  m_src.type = from;
  m_dest.type = to;
  m_src.highBytes = fromEncoding != TextTypes::Autodetect ? fromEncoding : HighBytesOf(from, to);
  m_dest.highBytes = toEncoding != TextTypes::Autodetect ? toEncoding : HighBytesOf(to, from);
  m_src.codePage = m_dest.codePage = codePage;
  m_src.repair = m_dest.repair = m_repairCodePage;
  m_started = true;
  m_done = false;
  m_differs = false;
  m_line = m_wordLine = 1;
  m_letters = 0;
}

void WordChanges::Source(const std::uint8_t* p, std::size_t n) {
  if (!m_started || m_done) return;
  m_src.pending.append(reinterpret_cast<const char*>(p), n);
  Pump();
}

void WordChanges::Target(const std::uint8_t* p, std::size_t n) {
  if (!m_started || m_done) return;
  m_dest.pending.append(reinterpret_cast<const char*>(p), n);
  Pump();
}

void WordChanges::Finish() {
  if (!m_started || m_done) return;
  m_src.ended = m_dest.ended = true;
  Pump();
}

void WordChanges::Pump() {
  while (!m_done) {
    bool moved = Take(m_src);
    moved = Take(m_dest) || moved;
    moved = Compare() || moved;
    if (m_src.wordDone && m_dest.wordDone && m_src.units.empty() && m_dest.units.empty()) {
      const bool srcLast = m_src.ended && m_src.at >= m_src.pending.size();
      const bool destLast = m_dest.ended && m_dest.at >= m_dest.pending.size();
      EndWord();
      // Both end after the same word; should one end early, nothing after it can be paired.
      if (srcLast || destLast) m_done = true;
      moved = true;
    }
    if (!moved) break;
  }
  for (Side* s : {&m_src, &m_dest})
    if (s->at == s->pending.size() || s->at > (1u << 16)) {
      s->pending.erase(0, s->at);
      s->at = 0;
    }
}

// Takes the bytes of the current word that have come, up to the byte that ends it.
bool WordChanges::Take(Side& s) {
  if (s.wordDone) return false;
  const std::size_t start = s.at;
  std::size_t end = start;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.pending.data());
  while (end < s.pending.size() && IsWordByte(bytes[end])) ++end;
  const bool complete = end < s.pending.size() || s.ended;
  Decode(s, end, complete);
  if (complete && s.at == end) s.wordDone = true;
  return s.at != start || s.wordDone;
}

void WordChanges::Decode(Side& s, std::size_t end, bool final) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.pending.data());
  const CodePageTable* table =
      IsCodePageType(s.highBytes) ? CodePageTable::For(s.highBytes, s.codePage) : nullptr;
  const CodePageTable* repair =
      IsCodePageType(s.repair) ? CodePageTable::For(s.repair, s.codePage) : nullptr;
  while (s.at < end) {
    const std::uint8_t b = bytes[s.at];
    Unit u{b, {b, 0, 0, 0}, 1};
    if (b >= 0x80) {
      if (table) {
        u.cp = table->ToUnicode(b);
      } else {
        const utf8::Decoded d = utf8::Decode(bytes + s.at, end - s.at);
        if (d.length == 0 && !final) break;  // the rest of the character is still to come
        if (d.valid) {
          u.cp = d.cp;
          u.rawLength = static_cast<std::uint8_t>(d.length);
          std::memcpy(u.raw, bytes + s.at, u.rawLength);
        } else {
          // A byte that is not UTF-8 stands for itself, unless a repair reads it.
          u.cp = repair ? repair->ToUnicode(b) : 0xDC00 | b;
        }
      }
    }
    s.at += u.rawLength;
    if (s.shown.size() < kShown) {
      std::uint8_t out[4];
      const bool shows = u.cp < 0xD800 || u.cp > 0xDFFF;
      const int n = utf8::Encode(shows ? u.cp : 0xFFFD, out);
      s.shown.append(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
    } else {
      s.cut = true;
    }
    s.units.push_back(u);
  }
}

// Compares the characters of the current word that both sides have, as far as they can be
// paired: equal characters, a letter and the pair that spells it, a character left out, or one
// that became another.
bool WordChanges::Compare() {
  auto& a = m_src.units;
  auto& b = m_dest.units;
  bool moved = false;
  for (;;) {
    if (a.empty() && b.empty()) break;
    if (a.empty() || b.empty()) {
      // The longer side's rest is changed once the shorter one's word is complete.
      if (a.empty() ? !m_src.wordDone : !m_dest.wordDone) break;
      auto& rest = a.empty() ? b : a;
      m_differs = true;
      m_letters += rest.size();
      rest.clear();
      moved = true;
      break;
    }
    // A pair is looked at as a whole: wait for a second character unless the word is done.
    if ((a.size() < 2 && !m_src.wordDone) || (b.size() < 2 && !m_dest.wordDone)) break;
    const Unit& x = a[0];
    const Unit& y = b[0];
    std::size_t takeA = 1, takeB = 1;
    if (x.cp == y.cp) {
      if (IsGermanLetter(x.cp) &&
          (x.rawLength != y.rawLength || std::memcmp(x.raw, y.raw, x.rawLength) != 0))
        ++m_letters;
    } else {
      // A character the target lacks and the stand-in written for it.
      std::string_view standIn;
      bool stoodIn = false;
      if (m_substitute && x.cp >= 0x80) {
        standIn = SubstituteFor(x.cp);
        if (b.size() < standIn.size() && !m_dest.wordDone) break;  // the rest is to come
        stoodIn = b.size() >= standIn.size();
        for (std::size_t i = 0; stoodIn && i < standIn.size(); ++i)
          stoodIn = b[i].cp == static_cast<unsigned char>(standIn[i]);
      }
      m_differs = true;
      ++m_letters;
      if (stoodIn)
        takeB = standIn.size();
      else if (IsGermanLetter(y.cp) && a.size() >= 2 && Spells(a[0].cp, a[1].cp, y.cp))
        takeA = 2;
      else if (IsGermanLetter(x.cp) && b.size() >= 2 && Spells(b[0].cp, b[1].cp, x.cp))
        takeB = 2;
      else if (a.size() >= 2 && a[1].cp == y.cp)
        takeB = 0;  // left out of the target
    }
    a.erase(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(takeA));
    b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(takeB));
    moved = true;
  }
  return moved;
}

// Both sides' current word is complete: tells it when it changed, and steps both over the
// byte that ended it.
void WordChanges::EndWord() {
  if (m_differs && m_listener)
    m_listener(m_wordLine, m_src.shown + (m_src.cut ? "\xE2\x80\xA6" : ""),
               m_dest.shown + (m_dest.cut ? "\xE2\x80\xA6" : ""));
  for (Side* s : {&m_src, &m_dest}) {
    if (s->at < s->pending.size()) {
      if (s == &m_src && s->pending[s->at] == '\n') ++m_line;
      ++s->at;
      s->wordDone = false;
    }
    s->shown.clear();
    s->cut = false;
  }
  m_differs = false;
  m_wordLine = m_line;
}

}  // namespace zv
