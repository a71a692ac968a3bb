#include "engine/EncodingProbe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "engine/BinaryProbe.h"
#include "engine/CodePageTable.h"
#include "engine/CountNewlines.h"
#include "engine/EnginePath.h"
#include "engine/Utf8.h"
#include "engine/bulk/ByteMasks.h"

namespace zv {

namespace {

// Where an 8-bit byte stands: inside a word, at its start (before a small letter or one beyond
// ASCII, or before a capital: counted apart), at its end, or between other characters.
enum Place { kInWord = 0, kWordStart = 1, kWordEnd = 2, kApart = 3, kBeforeCapital = 4 };

// What a byte beside an 8-bit byte is: 0 no letter, 1 a small letter or a byte from 0x80 up
// (a letter of another character, or the same 8-bit text), 2 a capital.
constexpr auto kBeside = [] {
  std::array<std::uint8_t, 256> t{};
  for (std::size_t b = 0; b < t.size(); ++b)
    t[b] = b >= 'A' && b <= 'Z' ? 2 : (b >= 'a' && b <= 'z') || b >= 0x80 ? 1 : 0;
  return t;
}();
// The place by whether a letter stands before (row) and by what stands after (kBeside).
// clang-format off
constexpr std::uint8_t kPlaceOf[2][3] = {{kApart, kWordStart, kBeforeCapital},
                                         {kWordEnd, kInWord, kInWord}};
// clang-format on

bool IsLatinLetter(char32_t cp) {
  if (cp >= 0xC0 && cp <= 0xFF) return cp != 0xD7 && cp != 0xF7;
  return cp == 0x0152 || cp == 0x0153 || cp == 0x0160 || cp == 0x0161 || cp == 0x0178 ||
         cp == 0x017D || cp == 0x017E;
}
bool IsLowerLetter(char32_t cp) {
  return IsLatinLetter(cp) && (cp >= 0xDF || cp == 0x0153 || cp == 0x0161 || cp == 0x017E);
}

// How much a character speaks for a reading of German text where it stands: a letter inside
// a word, quotation marks before and after words, dashes, the ellipsis and the euro sign
// between them; control characters, line drawing and letters of other alphabets against it.
// The seven letters most, é well, the letters of French loan words a little more than the
// rest of the Latin letters (1).
std::int64_t LetterWeight(char32_t cp) {
  // clang-format off
  switch (cp) {
    case 0xE4: case 0xC4: case 0xF6: case 0xD6: case 0xFC: case 0xDC: case 0xDF: return 4;
    case 0xE9: return 3;
    case 0xE0: case 0xE2: case 0xE7: case 0xE8: case 0xEA: case 0xEB: case 0xEE: case 0xEF: case 0xF4:
    case 0xFB: case 0xC9: return 2;
    default: return 1;
  }
  // clang-format on
}

std::int64_t GermanWeight(char32_t cp, Place place) {
  // A word's start before a capital is one, where a small letter speaks against the reading.
  const bool upperAfter = place == kBeforeCapital;
  if (upperAfter) place = kWordStart;
  if (IsLatinLetter(cp)) {
    const std::int64_t letter = LetterWeight(cp);
    // clang-format off
    switch (place) {
      case kInWord: return letter;
      case kWordStart:
      case kBeforeCapital: return IsLowerLetter(cp) && upperAfter ? -2 : letter - 1;
      case kWordEnd: return 1;
      case kApart: return -1;
    }
  }
  if (cp == 0xA0) return 1;  // no-break space: between words as any space
  switch (cp) {
    case 0x201E: case 0x201A: case 0x00AB:  // „ ‚ «: before a word
      return place == kWordStart ? 3 : place == kInWord ? -3 : 0;
    case 0x201C: case 0x2018: case 0x201D: case 0x2019: case 0x00BB:  // “ ‘ ” ’ »: after it, or before
      return place == kWordEnd || place == kWordStart ? 3 : place == kInWord ? -1 : 0;
    case 0x2013: case 0x2014: case 0x2026: case 0x20AC:  // – — … €
      return place == kApart ? 3 : place == kInWord ? -1 : 1;
    default: break;
  }
  if (cp >= 0xA0 && cp <= 0xBF) return place == kInWord ? -1 : 1;  // § ° ² ³ µ © ® ½ ...
  if (cp >= 0x80 && cp <= 0x9F) return -4;                           // control characters
  if (cp >= 0x2500 && cp <= 0x25FF) return -3;                       // line drawing, blocks
  if (cp >= 0x0370 && cp <= 0x03FF) return -3;                       // Greek
  if (cp >= 0x2200 && cp <= 0x22FF) return -2;                       // mathematical operators
  // clang-format on
  return 0;
}

// The set bits of a mask of line ends, without the processor's own count (not there on every
// machine this is built for, and a library call in its place).
inline std::uint64_t SetBits(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return (x * 0x0101010101010101ull) >> 56;
}

// Characters of UTF-8 (or bytes of 8-bit text) in p[0, n): bytes that continue no sequence.
std::uint64_t CountCharacters(const std::uint8_t* p, std::size_t n) {
  return static_cast<std::uint64_t>(
      std::count_if(p, p + n, [](std::uint8_t b) { return !utf8::IsContinuation(b); }));
}

}  // namespace

std::uint64_t EncodingProbe::LineAt(const std::uint8_t* p, std::size_t at) {
  if (at > m_cursor) {
    m_cursorLines += CountNewlines(p + m_cursor, at - m_cursor);
    m_cursor = at;
  }
  return m_cursorLines + 1;
}

// The first byte from 0x80 up in p[i, n), or n, byte by byte; the line ends before it are
// counted on the way, so that the line of what stands there is known without a second look at
// the bytes. The bytes between the cursor and i are those of the last sequence (all from 0x80
// up) and hold no line end.
std::size_t EncodingProbe::SkipAscii(const std::uint8_t* p, std::size_t i, std::size_t n) {
  std::uint64_t lines = 0;
  for (; i < n && p[i] < 0x80; ++i) lines += p[i] == '\n' ? 1 : 0;
  return Moved(i, lines);
}

// The cursor moved on to i over `lines` line ends; returns i.
std::size_t EncodingProbe::Moved(std::size_t i, std::uint64_t lines) {
  m_cursor = i;
  m_cursorLines += lines;
  return i;
}

// A sequence (or bytes that are not UTF-8) on a line: what the line holds.
[[gnu::always_inline]] inline void EncodingProbe::Event(std::uint64_t line, bool invalid,
                                                        bool plausible) {
  if (line != m_eventLine) {
    EndLine();
    m_eventLine = line;
  }
  if (invalid) m_line8bit = true;
  if (plausible) m_lineUtf8 = true;
}

void EncodingProbe::EndLine() {
  if (m_line8bit) {
    if (m_8bitLines++ == 0) m_first8bitLine = m_eventLine;
  } else if (m_lineUtf8) {
    if (m_utf8Lines++ == 0) m_firstUtf8Line = m_eventLine;
  }
  m_line8bit = m_lineUtf8 = false;
}

std::uint64_t EncodingProbe::ColumnAt(const std::uint8_t* p, std::size_t at) const {
  const void* nl = ::memrchr(p, '\n', at);
  if (nl == nullptr) return m_column + CountCharacters(p, at) + 1;
  const auto* start = static_cast<const std::uint8_t*>(nl) + 1;
  return CountCharacters(start, static_cast<std::size_t>(p + at - start)) + 1;
}

[[gnu::always_inline]] inline void EncodingProbe::Sequence(char32_t cp, std::uint8_t lead,
                                                           std::uint8_t second,
                                                           std::uint64_t line) {
  ++m_sequences;
  // Characters of Western European text, punctuation, signs, arrows, line drawing.
  const bool plausible =
      cp < 0x0530 || (cp >= 0x1E00 && cp < 0x2C00) || (cp >= 0xFB00 && cp <= 0xFFFD);
  Event(line, false, plausible);
  if ((lead == 0xC3 && utf8::LetterAfterC3(second) >= 0) || cp == utf8::kCombiningDiaeresis)
    ++m_letters;
}

// The first bytes that are not UTF-8, `b` the first of them, at p[at].
void EncodingProbe::FirstInvalid(std::uint8_t b, std::size_t at, const std::uint8_t* p,
                                 std::uint64_t offset, std::uint64_t line) {
  if (m_damage != nullptr) m_damage->NotUtf8();
  m_invalidLine = line;
  m_invalidColumn = ColumnAt(p, at);
  m_invalidByte = b;
  m_invalidOffset = offset;
}

// n bytes that are not UTF-8 at p[at], `offset` bytes from the start of the text (bytes: the
// same bytes, which for a sequence begun in the piece before lie elsewhere; `end` bytes of the
// piece are readable from p) on `line`.
[[gnu::always_inline]] inline void EncodingProbe::Invalid(const std::uint8_t* bytes, std::size_t n,
                                                          std::size_t at, const std::uint8_t* p,
                                                          std::size_t end, std::uint64_t offset,
                                                          std::uint64_t line) {
  Event(line, true, false);
  if (m_invalid == 0) FirstInvalid(bytes[0], at, p, offset, line);
  m_invalid += n;
  for (std::size_t k = 0; k < n; ++k) {
    if (bytes[k] < 0x80) continue;
    const std::size_t i = at + k;
    const std::uint8_t before = i == 0 ? m_lastByte : p[i - 1];
    const std::uint8_t after = i + 1 < end ? p[i + 1] : ' ';
    ++m_histogram[kPlaceOf[kBeside[before] != 0][kBeside[after]]][bytes[k] - 0x80];
  }
}

// The start of a sequence that the piece's end cuts off: it waits for the next piece.
void EncodingProbe::Open(const std::uint8_t* p, std::size_t n) {
  m_openLength = n;
  std::memcpy(m_open, p, n);
  m_highBytes += n;
}

// The character at p[i] (from 0x80 up), or the bytes there that are not UTF-8: counted, and a
// character handed to the damage look while the text is UTF-8. Where the next one starts; n
// when the piece's end cuts it off (it waits for the next piece).
[[gnu::always_inline]] inline std::size_t EncodingProbe::Character(const std::uint8_t* p,
                                                                   std::size_t n, std::size_t i,
                                                                   std::uint64_t line) {
  const utf8::Decoded d = utf8::Decode(p + i, n - i);
  // All bytes of a sequence, valid, invalid or cut off, are from 0x80 up.
  if (d.length == 0) {
    Open(p + i, n - i);
    return n;
  }
  const auto length = static_cast<std::size_t>(d.length);
  m_highBytes += length;
  if (d.valid) {
    Sequence(d.cp, p[i], p[i + 1], line);
    if (m_damage != nullptr && m_invalid == 0) m_damage->Handed(p, n, i, d);
  } else {
    Invalid(p + i, length, i, p, n, m_offset + i, line);
  }
  return i + length;
}

#if defined(__SSE2__)
// The bytes from 0x80 up in the block at b (masks `high` and `ends`) from i on, and the place past
// the last sequence: where it ends, or n when it reaches the piece's end (the rest is the last
// sequence, or an open one). In a text that is known to be no UTF-8 (kEightBit), a byte from 0x80
// up before an ASCII byte of the block is no sequence whatever it is: one byte of 8-bit text,
// counted without a look at it as UTF-8 (in 8-bit prose nearly every one).
template <bool kEightBit>
[[gnu::always_inline]] inline std::size_t EncodingProbe::Block(const std::uint8_t* p, std::size_t n,
                                                               std::size_t b, std::uint64_t high,
                                                               std::uint64_t ends, std::size_t i) {
  const std::uint64_t alone = kEightBit ? high & ~(high >> 1) & (~std::uint64_t{0} >> 1) : 0;
  const std::uint64_t lines = m_cursorLines;  // line ends before b
  std::uint64_t lone = 0;                     // bytes that took the short way
  // Not those of the last sequence, which may reach into this block.
  if (i > b) high &= ~std::uint64_t{0} << (i - b);
  while (high != 0) {
    const auto k = static_cast<unsigned>(__builtin_ctzll(high));
    const std::uint64_t below = ends & ((std::uint64_t{1} << k) - 1);
    const std::uint64_t line = lines + (below == 0 ? 0 : SetBits(below)) + 1;
    if (kEightBit && ((alone >> k) & 1) != 0) {
      // As Invalid() has it for one byte after the first, with the counts added up below.
      if (line != m_eventLine) {
        EndLine();
        m_eventLine = line;
      }
      m_line8bit = true;
      ++lone;
      const std::size_t at = b + k;
      const std::uint8_t before = at == 0 ? m_lastByte : p[at - 1];
      ++m_histogram[kPlaceOf[kBeside[before] != 0][kBeside[p[at + 1]]]][p[at] - 0x80];
      i = at + 1;
      high &= high - 1;
      continue;
    }
    i = Character(p, n, b + k, line);
    if (i >= n) {
      m_invalid += lone;
      m_highBytes += lone;
      return n;
    }
    // The bits of the bytes it took.
    high = i - b >= 64 ? 0 : high & (~std::uint64_t{0} << (i - b));
  }
  m_cursorLines = lines + (ends == 0 ? 0 : SetBits(ends));
  m_invalid += lone;
  m_highBytes += lone;
  return i;
}

// The whole blocks of sixty-four bytes from i on: a mask of the bytes from 0x80 up and one of
// the line ends in each, a look at the set bits of the first (in 8-bit prose one in most
// blocks, in UTF-8 prose a few), and the line of each from the line ends below it; the masks
// with AVX2 where the engine takes that path. Returns where the byte-by-byte look goes on,
// with the cursor at or before it (only bytes of the last sequence between them); at a
// sequence that the piece's end cuts off, or after the last block.
std::size_t EncodingProbe::Blocks(const std::uint8_t* p, std::size_t n, std::size_t i) {
  LineAt(p, i);  // the cursor to i
#if defined(ZARVENDI_HAVE_AVX2_SCAN)
  const auto masks =
      RunningEnginePath() == EnginePath::Avx2 ? bulk::ByteMasksAvx2 : bulk::ByteMasks;
#else
  const auto masks = bulk::ByteMasks;
#endif
  // The masks of up to kBatch blocks at a time.
  constexpr std::size_t kBatch = 64;
  std::uint64_t highs[kBatch];
  std::uint64_t endss[kBatch];
  std::size_t b = i;
  while (b + 64 <= n) {
    const std::size_t count = std::min(kBatch, (n - b) / 64);
    masks(p + b, count, highs, endss);
    for (std::size_t j = 0; j < count; ++j, b += 64) {
      i = m_invalid == 0 ? Block<false>(p, n, b, highs[j], endss[j], i)
                         : Block<true>(p, n, b, highs[j], endss[j], i);
      if (i >= n) {
        m_cursor = b;  // the rest is the last sequence, or an open one
        return n;
      }
    }
  }
  m_cursor = b;
  return std::max(i, b);
}
#endif

void EncodingProbe::Feed(const std::uint8_t* p, std::size_t n) {
  m_cursor = 0;
  m_cursorLines = m_lines;
  if (m_offset == 0 && n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF)))
    m_utf16Mark = true;
  if (m_offset < kBinaryProbeBytes) {
    const auto probed =
        static_cast<std::size_t>(std::min<std::uint64_t>(n, kBinaryProbeBytes - m_offset));
    if (LooksBinary(p, probed)) {
      m_binary = true;
      // Where the NUL bytes stand, for UTF-16.
      for (std::size_t i = 0; i < probed; ++i)
        if (p[i] == 0) ++m_nulAt[(m_offset + i) & 1];
    }
  }
  std::size_t i = 0;
  // A sequence that the last piece left open is completed first.
  while (m_openLength > 0 && i < n) {
    m_open[m_openLength++] = p[i++];
    const utf8::Decoded d = utf8::Decode(m_open, m_openLength);
    if (d.length == 0) continue;
    if (d.valid) {
      Sequence(d.cp, m_open[0], m_open[1], m_cursorLines + 1);
    } else {
      Invalid(m_open, static_cast<std::size_t>(d.length), 0, m_open, m_openLength,
              m_offset + i - m_openLength, m_cursorLines + 1);
    }
    // What follows an invalid start is looked at again from this piece.
    const std::size_t back = m_openLength - static_cast<std::size_t>(d.length);
    i -= std::min(i, back);
    m_openLength = 0;
  }
  if (m_damage != nullptr) m_damage->Begin(p, n);
#if defined(__SSE2__)
  if (!m_plainScan) i = Blocks(p, n, i);
#endif
  while (i < n) {
    i = SkipAscii(p, i, n);
    if (i < n) i = Character(p, n, i, m_cursorLines + 1);
  }
  if (m_damage != nullptr) m_damage->End(p, n);
  const void* nl = ::memrchr(p, '\n', n);
  if (nl == nullptr) {
    m_column += CountCharacters(p, n);
  } else {
    const auto* start = static_cast<const std::uint8_t*>(nl) + 1;
    m_column = CountCharacters(start, static_cast<std::size_t>(p + n - start));
  }
  m_lines = m_cursorLines + CountNewlines(p + m_cursor, n - m_cursor);
  m_offset += n;
  if (n > 0) m_lastByte = p[n - 1];
}

void EncodingProbe::Finish() {
  // A sequence cut off by the end of the text is not UTF-8.
  if (m_openLength > 0) {
    m_cursor = 0;
    m_cursorLines = m_lines;
    Invalid(m_open, m_openLength, 0, m_open, m_openLength, m_offset - m_openLength, m_lines + 1);
  }
  m_openLength = 0;
  EndLine();
}

void EncodingProbe::Append(const EncodingProbe& next) {
  const std::uint64_t lines = m_lines;  // line ends before the next part
  m_binary = m_binary || next.m_binary;
  m_nulAt[0] += next.m_nulAt[0];
  m_nulAt[1] += next.m_nulAt[1];
  m_highBytes += next.m_highBytes;
  m_sequences += next.m_sequences;
  m_letters += next.m_letters;
  if (m_invalid == 0 && next.m_invalid > 0) {
    m_invalidLine = next.m_invalidLine + lines;
    m_invalidColumn = next.m_invalidColumn;
    m_invalidOffset = next.m_invalidOffset;
    m_invalidByte = next.m_invalidByte;
  }
  m_invalid += next.m_invalid;
  if (m_utf8Lines == 0 && next.m_utf8Lines > 0) m_firstUtf8Line = next.m_firstUtf8Line + lines;
  if (m_8bitLines == 0 && next.m_8bitLines > 0) m_first8bitLine = next.m_first8bitLine + lines;
  m_utf8Lines += next.m_utf8Lines;
  m_8bitLines += next.m_8bitLines;
  for (int place = 0; place < kPlaces; ++place)
    for (int b = 0; b < 128; ++b) m_histogram[place][b] += next.m_histogram[place][b];
  m_eventLine = next.m_eventLine + lines;
  m_lines += next.m_lines;
  m_column = next.m_column;
  m_offset = next.m_offset;
  m_lastByte = next.m_lastByte;
}

std::uint64_t EncodingProbe::MixedLine() const {
  return Mixed() ? std::max(m_firstUtf8Line, m_first8bitLine) : 0;
}

std::int64_t EncodingProbe::Plausibility(TextType codePage) const {
  const CodePageTable* table = CodePageTable::For(codePage);
  std::int64_t score = 0;
  for (int b = 0; b < 128; ++b) {
    const char32_t cp = table->ToUnicode(static_cast<std::uint8_t>(0x80 + b));
    for (int place = 0; place < kPlaces; ++place)
      if (m_histogram[place][b] != 0)
        score += static_cast<std::int64_t>(m_histogram[place][b]) *
                 GermanWeight(cp, static_cast<Place>(place));
  }
  return score;
}

// For or against German text, as Readings() counts: +1, -1, or 0 for neither.
int GermanReading(char32_t cp, int place) {
  // The seven letters for, é and the letters of French loan words for neither (a German text
  // holds them, and so does a French one), every other letter against.
  if (IsLatinLetter(cp)) return LetterWeight(cp) == 4 ? 1 : LetterWeight(cp) >= 2 ? 0 : -1;
  if (cp >= 0x80 && cp <= 0x9F) return -1;                     // control characters
  if (cp >= 0x0370 && cp <= 0x03FF) return -1;                 // Greek
  if (cp >= 0x2200 && cp <= 0x22FF) return -1;                 // mathematical operators
  if (cp > 0xA0 && cp <= 0xBF && place == kInWord) return -1;  // ± ³ ¶ ¿ ... inside a word
  return 0;
}

void EncodingProbe::Readings(TextType codePage, std::uint64_t* german,
                             std::uint64_t* against) const {
  const CodePageTable* table = CodePageTable::For(codePage);
  *german = *against = 0;
  for (int b = 0; b < 128; ++b) {
    const char32_t cp = table->ToUnicode(static_cast<std::uint8_t>(0x80 + b));
    for (int place = 0; place < kPlaces; ++place) {
      const std::uint64_t n = m_histogram[place][b];
      const int r = GermanReading(cp, place == kBeforeCapital ? kWordStart : place);
      if (r > 0) *german += n;
      if (r < 0) *against += n;
    }
  }
}

bool EncodingProbe::Utf16() const {
  if (m_utf16Mark) return true;
  const std::uint64_t more = std::max(m_nulAt[0], m_nulAt[1]);
  const std::uint64_t fewer = std::min(m_nulAt[0], m_nulAt[1]);
  return more >= 2 && fewer * 20 <= more;
}

// Unknown when the text holds at least kFewest 8-bit bytes that are no UTF-8 and every code
// page reads more of them as German text would not have them than as it would: letters of
// another Latin alphabet (Czech or Polish in ISO 8859-2 or Windows-1250) or of another
// alphabet (Cyrillic in KOI8-R or Windows-1251, whose few letters that read as ä, ö, ü or ß
// are far outnumbered). The figure is the smallest of the three shares against among the
// bytes each reading judges.
std::int32_t EncodingProbe::Foreign() const {
  constexpr std::uint64_t kFewest = 8;
  if (m_invalid < kFewest) return -1;
  std::int32_t least = 100;
  for (TextType t : {TextTypes::DOS, TextTypes::Windows, TextTypes::MacOS}) {
    std::uint64_t yes = 0;
    std::uint64_t no = 0;
    Readings(t, &yes, &no);
    if (no <= yes) return -1;
    least = std::min(least, static_cast<std::int32_t>((100 * no + (yes + no) / 2) / (yes + no)));
  }
  return least;
}

TextType EncodingProbe::CodePage() const {
  TextType best = TextTypes::Windows;
  std::int64_t bestScore = Plausibility(TextTypes::Windows);
  for (TextType t : {TextTypes::DOS, TextTypes::MacOS}) {
    const std::int64_t s = Plausibility(t);
    if (s > bestScore) {
      best = t;
      bestScore = s;
    }
  }
  return best;
}

void EncodingProbe::FillEvidence(Detection& d) const {
  d.utf8Sequences = m_sequences;
  d.utf8Letters = m_letters;
  d.invalidUtf8 = m_invalid;
  d.highBytes = m_highBytes;
  d.plausibility[0] = Plausibility(TextTypes::DOS);
  d.plausibility[1] = Plausibility(TextTypes::Windows);
  d.plausibility[2] = Plausibility(TextTypes::MacOS);
}

std::string EncodingEvidenceText(const Detection& d) {
  std::string s;
  s.reserve(120);
  s += "UTF-8: " + std::to_string(d.utf8Sequences) + " sequences, ";
  s += std::to_string(d.utf8Letters) + " letters, ";
  s += std::to_string(d.invalidUtf8) + " invalid";
  s += " # 8-bit: " + std::to_string(d.highBytes) + " bytes";
  s += " # DOS: " + std::to_string(d.plausibility[0]);
  s += " # Windows: " + std::to_string(d.plausibility[1]);
  s += " # Mac-OS: " + std::to_string(d.plausibility[2]);
  if (d.mangleChain >= 0)
    s += " # mangled: " + MangleChainName(d.mangleChain) + " " +
         std::to_string(d.mangleConfidence) + "%";
  s += " ##";
  return s;
}

}  // namespace zv
