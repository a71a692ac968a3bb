#include "engine/MangleRepair.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/MangleChains.h"
#include "engine/MangleProbe.h"
#include "engine/Utf8.h"

namespace zv {

namespace {

void Append(std::vector<std::uint8_t>& out, const std::uint8_t* p, std::size_t n) {
  out.insert(out.end(), p, p + n);
}

bool Space(std::uint8_t b) { return b == ' ' || b == '\t' || b == '\r'; }

bool Small(std::uint8_t b) { return b >= 'a' && b <= 'z'; }
bool Letter(std::uint8_t b) { return Small(b) || (b >= 'A' && b <= 'Z'); }

// Whether the character p[i, i + length) stands inside a word of small letters: after a
// small letter ("kÜ"), or between a letter and a small one ("WÜr"; "MÜNCHEN" is no such).
// The letters that follow one of the seven at the start of a German word, small and capital
// alike ("Über", "öffnen"): what tells "Üffnen" from a word, and "öbung".
// clang-format off
constexpr struct {
  char32_t small;
  char32_t capital;
  const char* next;
} kWordStarts[] = {
    {0x00E4, 0x00C4, "cfhlnpqrstu"},  // ä Ä: ächzen, Äffchen, ähnlich, älter, Änderung, Äpfel, ...
    {0x00F6, 0x00D6, "dfklrsz"},      // ö Ö: öde, öffnen, ökologisch, Öl, örtlich, Österreich, ...
    {0x00FC, 0x00DC, "bp"},           // ü Ü: über, Übung, üppig
};
// clang-format on

// Whether a word may start with `letter` and then the small letter `next`.
bool StartsWord(char32_t letter, std::uint8_t next) {
  for (const auto& s : kWordStarts)
    if (letter == s.small || letter == s.capital) return std::strchr(s.next, next) != nullptr;
  return false;
}

bool InsideWord(const std::uint8_t* p, std::size_t n, std::size_t i, std::size_t length) {
  if (i == 0 || !Letter(p[i - 1])) return false;
  return Small(p[i - 1]) || (i + length < n && Small(p[i + length]));
}

}  // namespace

void MangleRepair::Run(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t>& out) {
  m_plain = true;
  out.clear();
  out.reserve(n);
  m_lines = 0;
  m_left.clear();
  std::uint64_t line = 1;
  for (std::size_t at = 0; at < n; ++line) {
    const void* nl = std::memchr(p + at, '\n', n - at);
    const std::size_t end =
        nl ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nl) - p) : n;
    Line(p + at, end - at, line, out);
    if (end < n) out.push_back('\n');
    at = end + 1;
  }
}

void MangleRepair::Begin() {
  m_plain = false;
  const MangleChains& chains = MangleChains::Get();
  m_quick = !chains.SingleCharacter(m_chain) && chains.ReadsBackShorter(m_chain);
  m_lines = 0;
  m_left.clear();
  m_line = 1;
  m_carry.clear();
}

// A line that began in an earlier piece is completed first; the complete lines of the piece go
// from where they stand; its last line, when no newline ends it, waits in m_carry.
void MangleRepair::Feed(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t>& out) {
  std::size_t at = 0;
  while (at < n) {
    const void* nl = std::memchr(p + at, '\n', n - at);
    if (!nl) {
      m_carry.insert(m_carry.end(), p + at, p + n);
      return;
    }
    const auto end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nl) - p);
    if (m_carry.empty()) {
      Line(p + at, end - at, m_line, out);
    } else {
      m_carry.insert(m_carry.end(), p + at, p + end);
      Line(m_carry.data(), m_carry.size(), m_line, out);
      m_carry.clear();
    }
    out.push_back('\n');
    ++m_line;
    at = end + 1;
  }
}

// The last line, when no newline ended it (an empty one changes nothing).
void MangleRepair::Finish(std::vector<std::uint8_t>& out) {
  if (m_carry.empty()) return;
  Line(m_carry.data(), m_carry.size(), m_line, out);
  m_carry.clear();
  ++m_line;
}

// The first byte from i on that is not ASCII, n when none is: byte by byte for Run, sixteen or
// eight bytes at a time for the pieces.
std::size_t MangleRepair::SkipAscii(const std::uint8_t* p, std::size_t i, std::size_t n) const {
  if (!m_plain) {
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      if (const int high = _mm_movemask_epi8(v); high != 0)
        return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(high)));
    }
#endif
    for (; i + 8 <= n; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      if (const std::uint64_t high = word & 0x8080808080808080u; high != 0) {
        if constexpr (std::endian::native == std::endian::little)
          return i + static_cast<std::size_t>(std::countr_zero(high)) / 8;
        break;
      }
    }
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// Whether the line is damaged by the chain: it holds a damaged form of the chain (or of one
// that damages the letters alike), or, for a chain of UTF-8, each of its runs of characters
// that are not ASCII reads back through the chain (good text seldom does: "ä" alone is no
// UTF-8 in any code page, "Â°" is). In a chain of single characters the line must hold none of
// the seven letters as themselves: such a line is good text, in which a character of a damaged
// form stands in good use. A letter that the chain makes of a small one of the seven letters
// counts as damage inside a word (InsideWord); one made of any of them counts at a word's
// start when only the letter it is made of starts a word with what follows ("Üffnen"); a
// capital one between a letter and a small one ("BÄzier", "WÜrter") always; as itself
// elsewhere.
bool MangleRepair::Damaged(const std::uint8_t* p, std::size_t n) const {
  const MangleChains& chains = MangleChains::Get();
  const bool single = chains.SingleCharacter(m_chain);
  bool found = false;
  bool allReadBack = !single;
  bool anyRun = false;
  for (std::size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      i = SkipAscii(p, i + 1, n);
      continue;
    }
    const utf8::Decoded d = utf8::Decode(p + i, n - i);
    if (!d.valid) return false;
    const MangleProbe::Match m = MangleProbe::MatchAt(p + i, n - i);
    if ((m.chains & chains.AgreeMask(m_chain)) != 0) {
      if (!single) return true;
      found = true;
    } else if (single && MangleChains::IsLetter(d.cp)) {
      if (!chains.LetterIsForm(m_chain, d.cp)) return false;
      const auto length = static_cast<std::size_t>(d.length);
      if (InsideWord(p, n, i, length) && chains.LetterIsLetterForm(m_chain, d.cp)) found = true;
      // A capital between a letter and a small one ("BÄzier") is no German word.
      if (MangleChains::LetterIndex(d.cp) % 2 == 1 && i > 0 && Letter(p[i - 1]) && i + length < n &&
          Small(p[i + length]))
        found = true;
      // At a word's start, damage when only the letter it is made of starts a word there.
      const char32_t origin = chains.LetterOrigin(m_chain, d.cp);
      if (origin != 0 && (i == 0 || !Letter(p[i - 1])) && i + length < n && Small(p[i + length]) &&
          StartsWord(origin, p[i + length]) && !StartsWord(d.cp, p[i + length]))
        found = true;
    }
    if (allReadBack && (i == 0 || p[i - 1] < 0x80)) {
      // A run starts here: does it read back?
      std::size_t j = i;
      while (j < n && p[j] >= 0x80) ++j;
      m_scratch.clear();
      anyRun = true;
      allReadBack = chains.ReverseBytes(m_chain, p + i, j - i, m_scratch);
    }
    i += m.length > 0 ? m.length : static_cast<std::size_t>(d.length);
  }
  return found || (allReadBack && anyRun);
}

// One line without its newline: read back run by run of characters that are not ASCII (in a
// chain of single characters, character by character).
void MangleRepair::Line(const std::uint8_t* p, std::size_t n, std::uint64_t line,
                        std::vector<std::uint8_t>& out) {
  if (!m_plain && m_quick && QuickLine(p, n, line, out)) return;
  if (!Damaged(p, n)) {
    Append(out, p, n);
    return;
  }
  const MangleChains& chains = MangleChains::Get();
  const bool single = chains.SingleCharacter(m_chain);
  const std::size_t lineStart = out.size();
  std::uint64_t column = 1;
  bool changed = false;
  for (std::size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      const std::size_t j = SkipAscii(p, i + 1, n);
      Append(out, p + i, j - i);
      column += j - i;
      i = j;
      continue;
    }
    // The run: characters that are not ASCII (in a chain of single characters, one).
    const std::size_t runStart = i;
    std::uint64_t characters = 0;
    do {
      const utf8::Decoded d = utf8::Decode(p + i, n - i);
      i += d.length > 0 ? static_cast<std::size_t>(d.length) : n - i;
      ++characters;
    } while (!single && i < n && p[i] >= 0x80);
    if (chains.ReverseBytes(m_chain, p + runStart, i - runStart, out)) {
      changed = true;
    } else {
      Append(out, p + runStart, i - runStart);
      const utf8::Decoded first = utf8::Decode(p + runStart, i - runStart);
      m_left.push_back(
          {line, column,
           first.valid ? static_cast<std::uint32_t>(first.cp) : std::uint32_t{p[runStart]}});
    }
    column += characters;
  }
  if (!changed) return;
  ++m_lines;
  if (m_listener) TellWords(line, p, n, out.data() + lineStart, out.size() - lineStart);
}

// The line in one walk, for a chain of UTF-8, where it is plain: its first character that is
// not ASCII starts a damaged form of the chain (Damaged calls the line damaged there), and
// every run reads back (Line leaves nothing). A line of ASCII alone comes out as it is. False,
// with `out` as it was, for any other line: Damaged and Line decide it.
bool MangleRepair::QuickLine(const std::uint8_t* p, std::size_t n, std::uint64_t line,
                             std::vector<std::uint8_t>& out) {
  const std::size_t lineStart = out.size();
  out.resize(lineStart + n);  // the repair is never longer than the line
  std::uint8_t* w = out.data() + lineStart;
  bool anyRun = false;
  for (std::size_t i = 0;;) {
    const std::size_t j = SkipAscii(p, i, n);
    if (j > i) std::memcpy(w, p + i, j - i);
    w += j - i;
    if (j == n) break;
    std::size_t k = j + 1;
    while (k < n && p[k] >= 0x80) ++k;
    const std::ptrdiff_t length =
        anyRun || StartsDamage(p + j, k - j, n - j) ? Reversed(p + j, k - j, n - j, w) : -1;
    if (length < 0) {
      out.resize(lineStart);
      return false;
    }
    w += length;
    anyRun = true;
    i = k;
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
  if (!anyRun) return true;
  ++m_lines;
  if (m_listener) TellWords(line, p, n, out.data() + lineStart, out.size() - lineStart);
  return true;
}

// Whether the run p[0, n) starts with a damaged form of the chain (or of one that damages the
// letters alike) as Damaged finds it at the run's start. No damaged form holds an ASCII byte,
// so what follows the run cannot change the answer, nor can what lies beyond the longest form:
// the answer for a start of up to 16 bytes is kept in its slot.
bool MangleRepair::StartsDamage(const std::uint8_t* p, std::size_t n, std::size_t readable) {
  const MangleChains& chains = MangleChains::Get();
  const std::size_t length = std::min(n, chains.Longest());
  auto look = [&] {
    return (MangleProbe::MatchAt(p, length).chains & chains.AgreeMask(m_chain)) != 0;
  };
  if (length > sizeof(Slot::bytes)) return look();
  Slot& slot = SlotFor(m_starts, p, length, readable);
  if (slot.answer == kUnanswered) slot.answer = look() ? 1 : 0;
  return slot.answer == 1;
}

// The chain's reversal of the run p[0, n) written at `to` (MangleChains::ReverseInto): its
// length, or -1. A run of up to 16 bytes is reversed once and then copied from its slot.
std::ptrdiff_t MangleRepair::Reversed(const std::uint8_t* p, std::size_t n, std::size_t readable,
                                      std::uint8_t* to) {
  const MangleChains& chains = MangleChains::Get();
  if (n > sizeof(Slot::bytes)) return chains.ReverseInto(m_chain, p, n, to);
  Slot& slot = SlotFor(m_reversals, p, n, readable);
  if (slot.answer == kUnanswered)
    slot.answer = static_cast<std::int8_t>(chains.ReverseInto(m_chain, p, n, slot.reversed));
  if (slot.answer > 0) std::memcpy(to, slot.reversed, static_cast<std::size_t>(slot.answer));
  return slot.answer;
}

// The slot of `slots` that the bytes p[0, n) pick (n <= 16): theirs, or emptied for them.
MangleRepair::Slot& MangleRepair::SlotFor(Slots& slots, const std::uint8_t* p, std::size_t n,
                                          std::size_t readable) {
  // The n bytes as two words, zero beyond them: where sixteen bytes can be read at p, in one
  // load with the bytes beyond n masked off (in the words of a little-endian machine the
  // first byte is the lowest).
  std::uint64_t words[2] = {0, 0};
  static_assert(sizeof words == sizeof(Slot::bytes));
  if (std::endian::native == std::endian::little && readable >= sizeof words) {
    std::memcpy(words, p, sizeof words);
    if (n < 8) {
      words[0] &= (std::uint64_t{1} << (8 * n)) - 1;
      words[1] = 0;
    } else if (n < 16) {
      words[1] &= (std::uint64_t{1} << (8 * (n - 8))) - 1;
    }
  } else {
    std::memcpy(words, p, n);
  }
  const std::uint64_t mix =
      (words[0] ^ (words[1] * 0xC2B2AE3D27D4EB4Full) ^ n) * 0x9E3779B97F4A7C15ull;
  Slot& slot = slots[mix >> (64 - kSlotBits)];
  if (slot.length != n || std::memcmp(slot.bytes, words, sizeof words) != 0) {
    std::memcpy(slot.bytes, words, sizeof words);
    slot.length = static_cast<std::uint8_t>(n);
    slot.answer = kUnanswered;
  }
  return slot;
}

// The words of the damaged line and of its repair, pair by pair (the repair changes no ASCII
// byte, so the words stay in step), and each pair that differs to the listener.
void MangleRepair::TellWords(std::uint64_t line, const std::uint8_t* from, std::size_t fromLength,
                             const std::uint8_t* to, std::size_t toLength) const {
  std::size_t a = 0;
  std::size_t b = 0;
  for (;;) {
    while (a < fromLength && Space(from[a])) ++a;
    while (b < toLength && Space(to[b])) ++b;
    if (a >= fromLength || b >= toLength) return;
    const std::size_t wa = a;
    const std::size_t wb = b;
    while (a < fromLength && !Space(from[a])) ++a;
    while (b < toLength && !Space(to[b])) ++b;
    if (a - wa != b - wb || std::memcmp(from + wa, to + wb, a - wa) != 0)
      m_listener(line, std::string(reinterpret_cast<const char*>(from + wa), a - wa),
                 std::string(reinterpret_cast<const char*>(to + wb), b - wb));
  }
}

}  // namespace zv
