#include "engine/MangleProbe.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "engine/Utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zv {

namespace {

// A chain wins by at least this share of the evidence for and against it.
constexpr std::uint64_t kMajority = 67;
// The fewest damaged forms, and the fewest distinct characters among them.
constexpr std::uint64_t kMinSequences = 3;
constexpr std::uint32_t kMinCharacters = 2;
// A chain whose forms are single characters needs one more distinct character.
constexpr std::uint32_t kMinSingleCharacters = 3;

// A form is a few bytes: compared in place, without a call per form.
bool SameBytes(const std::uint8_t* p, const char* form, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != static_cast<std::uint8_t>(form[i])) return false;
  return true;
}

// utf8::LetterAfterC3 as a table of the second byte's low six bits.
constexpr auto kLetterAfterC3 = [] {
  std::array<std::int8_t, 64> t{};
  for (std::size_t b = 0; b < t.size(); ++b)
    t[b] = static_cast<std::int8_t>(utf8::LetterAfterC3(static_cast<std::uint8_t>(0x80 + b)));
  return t;
}();

// A letter or a byte of a character beyond ASCII: what a word is made of.
bool WordByte(std::uint8_t b) { return b >= 0x80 || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z'); }

}  // namespace

MangleProbe::Match MangleProbe::WalkAt(const std::uint8_t* p, std::size_t n,
                                       MangleChains::Range r) {
  Match m;
  // The text's next eight bytes as a word (fewer near its end: then byte by byte).
  std::uint64_t word = 0;
  const bool whole = std::endian::native == std::endian::little && n >= 8;
  if (whole) std::memcpy(&word, p, 8);
  for (const MangleChains::Sequence* s = r.begin; s != r.end; ++s) {
    const std::size_t len = s->bytes.size();
    if (m.length > len) break;  // longest first: the rest are shorter
    if (len > n) continue;
    if (whole ? (word & s->headMask) != s->head ||
                    (len > 8 && !SameBytes(p + 8, s->bytes.data() + 8, len - 8))
              : !SameBytes(p, s->bytes.data(), len))
      continue;
    m.length = len;
    m.original = s->original;
    m.chains |= 1u << s->chain;
  }
  return m;
}

MangleProbe::MangleProbe() : m_chains(&MangleChains::Get()) {
  for (std::size_t l = 0; l < MangleChains::kLetters; ++l) {
    const MangleChains::Range r = m_chains->StartingWith(MangleChains::kOriginals[l]);
    if (r.begin != r.end) m_lettersStartNoForm = false;
  }
}

// The character or damaged form at i, counted: where the next one starts, or i when it runs
// past n (the next piece completes it).
std::size_t MangleProbe::Character(const std::uint8_t* p, std::size_t n, std::size_t i) {
  // The seven letters as themselves, the most common characters beyond ASCII in good text.
  if (p[i] == 0xC3 && m_lettersStartNoForm && i + 1 < n) {
    if (const int l = utf8::LetterAfterC3(p[i + 1]); l >= 0) {
      ++m_letters[l];
      return i + 2;
    }
  }
  // Where no form starts with a letter, a damaged form is looked for before its first
  // character is decoded: its bytes are UTF-8, and that character is none of the letters.
  if (m_lettersStartNoForm) {
    if (const Match m = m_chains->LongestAt(p + i, n - i); m.length > 0)
      return Form(p, n, i, static_cast<std::size_t>(utf8::SequenceLength(p[i])), m);
  }
  const utf8::Decoded d = utf8::Decode(p + i, n - i);
  if (d.length == 0) return i;
  if (!d.valid) {
    m_invalid += static_cast<std::uint64_t>(d.length);
    return i + static_cast<std::size_t>(d.length);
  }
  if (!m_lettersStartNoForm) return Decoded(p, n, i, d);
  // No form starts here: only a letter is counted.
  if (const std::size_t l = MangleChains::LetterIndex(d.cp); l < MangleChains::kLetters)
    ++m_letters[l];
  return i + static_cast<std::size_t>(d.length);
}

// The valid character d at i (from 0x80 up), or the damaged form that starts with it, counted:
// where the next one starts.
std::size_t MangleProbe::Decoded(const std::uint8_t* p, std::size_t n, std::size_t i,
                                 const utf8::Decoded& d) {
  if (p[i] == 0xC3 && m_lettersStartNoForm) {
    if (const std::int8_t l = kLetterAfterC3[p[i + 1] & 0x3F]; l >= 0) {
      ++m_letters[l];
      return i + 2;
    }
  }
  if (const std::size_t l = MangleChains::LetterIndex(d.cp); l < MangleChains::kLetters)
    ++m_letters[l];
  const MangleChains::Range r = m_chains->StartingWith(d.cp);
  // The common case in good text: a character that starts no form, often a letter.
  if (r.begin == r.end) return i + static_cast<std::size_t>(d.length);
  const Match m = m_chains->LongestAt(p + i, n - i);
  if (m.length == 0) return i + static_cast<std::size_t>(d.length);
  return Form(p, n, i, static_cast<std::size_t>(d.length), m);
}

// The damaged form m at i, whose first character is `first` bytes long, counted: where the
// next character starts.
std::size_t MangleProbe::Form(const std::uint8_t* p, std::size_t n, std::size_t i,
                              std::size_t first, const Match& m) {
  // A form of one character counts only inside a word: what one code page has where another
  // has a letter is punctuation there („ where DOS has ä, ” for ö, – for û), and stands
  // between words in good text.
  const std::uint8_t before = i > 0 ? p[i - 1] : m_before;
  const bool insideWord = WordByte(before) && i + m.length < n && WordByte(p[i + m.length]);
  if (m.length == first && !insideWord) return i + m.length;
  m_seenIn[m.original] |= m.chains;
  Count(m.chains);
  return i + m.length;
}

// Looks at the characters that start at i up to limit, each with all its bytes before n.
// Returns where it stopped (at or after limit, or where a character runs past n).
std::size_t MangleProbe::Scan(const std::uint8_t* p, std::size_t n, std::size_t i,
                              std::size_t limit) {
#if defined(__SSE2__)
  // Sixty-four bytes at a time: the bytes from 0x80 up, one bit each, and a look only at
  // those where a character starts (German prose holds one in most blocks).
  for (bool cut = false; !cut && i + 64 <= limit;) {
    const auto* q = reinterpret_cast<const __m128i*>(p + i);
    const auto mask = [&](int k) {
      return static_cast<std::uint64_t>(
                 static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_loadu_si128(q + k))))
             << (16 * k);
    };
    const std::uint64_t high = mask(0) | mask(1) | mask(2) | mask(3);
    std::size_t at = i;
    for (std::uint64_t bits = high; bits != 0; bits &= bits - 1) {
      const std::size_t pos = i + static_cast<std::size_t>(std::countr_zero(bits));
      if (pos < at) continue;  // inside the last character
      // The seven letters as themselves, inline: the most of what a block holds.
      if (p[pos] == 0xC3 && m_lettersStartNoForm && pos + 1 < n) {
        if (const std::int8_t l = kLetterAfterC3[p[pos + 1] & 0x3F];
            l >= 0 && (p[pos + 1] & 0xC0) == 0x80) {
          ++m_letters[l];
          at = pos + 2;
          continue;
        }
      }
      const std::size_t next = Character(p, n, pos);
      cut = next == pos;  // cut off: the next piece completes it (and the rest is left)
      at = next;
      if (cut) break;
    }
    i = cut ? at : std::max(at, i + 64);
  }
#else
  while (i + 8 <= limit) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ull) break;
    i += 8;
  }
#endif
  while (i < limit) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t next = Character(p, n, i);
    if (next == i) break;
    i = next;
  }
  if (i > 0 && i <= n) m_before = p[i - 1];
  return i;
}

// A character or damaged form cut off by a piece's end is looked at with the next piece: the
// last `margin` bytes of a piece wait in m_carry.
void MangleProbe::Feed(const std::uint8_t* p, std::size_t n) {
  Begin(p, n);
  if (m_next < m_limit) m_next = Scan(p, n, m_next, m_limit);
  End(p, n);
}

// What waited from the last piece, completed by the start of this one, looked at; then where
// the look in this piece starts (m_next) and up to where it goes (m_limit).
void MangleProbe::Begin(const std::uint8_t* p, std::size_t n) {
  const std::size_t margin = m_chains->Longest() + 4;
  m_next = m_limit = 0;
  m_held = false;
  if (!m_carry.empty()) {
    const std::size_t carried = m_carry.size();
    const std::size_t take = std::min(n, margin);
    m_carry.insert(m_carry.end(), p, p + take);
    if (take < margin) {
      // A short piece: what is far enough from the end now, the rest waits.
      const std::size_t limit = m_carry.size() > margin ? m_carry.size() - margin : 0;
      const std::size_t at = Scan(m_carry.data(), m_carry.size(), 0, limit);
      m_carry.erase(m_carry.begin(), m_carry.begin() + static_cast<std::ptrdiff_t>(at));
      m_held = true;
      return;
    }
    m_next = Scan(m_carry.data(), m_carry.size(), 0, carried) - carried;
    m_carry.clear();
  }
  m_limit = n > margin ? n - margin : 0;
}

// The piece's end from where the look stopped waits for the next piece.
void MangleProbe::End(const std::uint8_t* p, std::size_t n) {
  if (m_held) return;
  const std::size_t at = std::max(m_next, m_limit);
  if (at > 0) m_before = p[at - 1];
  if (at < n) m_carry.assign(p + at, p + n);
}

// `count` more forms found in exactly the chains of `mask`, which are not the last form's.
void MangleProbe::CountAnother(std::uint32_t mask, std::uint64_t count) {
  for (std::size_t k = 0; k < m_masks.size(); ++k) {
    if (m_masks[k].mask != mask) continue;
    m_masks[k].count += count;
    m_last = k;
    return;
  }
  m_last = m_masks.size();
  m_masks.push_back({mask, count});
}

void MangleProbe::Finish() {
  Scan(m_carry.data(), m_carry.size(), 0, m_carry.size());
  m_carry.clear();
  Decide();
}

void MangleProbe::Append(const MangleProbe& next) {
  for (const Forms& f : next.m_masks) CountAnother(f.mask, f.count);
  for (std::size_t c = 0; c < MangleChains::kCharacters; ++c) m_seenIn[c] |= next.m_seenIn[c];
  for (std::size_t l = 0; l < MangleChains::kLetters; ++l) m_letters[l] += next.m_letters[l];
  m_invalid += next.m_invalid;
  Decide();
}

// The chain with the most damaged forms wins when the text is UTF-8 throughout, the evidence
// is broad enough, and the forms outweigh those of any rival chain (and, for single-character
// forms, the seven letters met as themselves) by a clear majority.
void MangleProbe::Decide() {
  m_verdict = Verdict();
  const std::size_t chains = m_chains->Count();
  std::vector<std::uint64_t> hits(chains);
  for (const Forms& f : m_masks)
    for (std::size_t k = 0; k < chains; ++k)
      if ((f.mask >> k) & 1u) hits[k] += f.count;
  std::size_t best = 0;
  for (std::size_t k = 1; k < chains; ++k)
    if (hits[k] > hits[best]) best = k;
  // A rival's evidence is what it explains and the winner does not.
  std::vector<std::uint64_t> alone(chains);
  for (const Forms& f : m_masks)
    if (((f.mask >> best) & 1u) == 0)
      for (std::size_t k = 0; k < chains; ++k)
        if ((f.mask >> k) & 1u) alone[k] += f.count;
  const std::uint64_t rival = *std::max_element(alone.begin(), alone.end());
  const bool single = m_chains->SingleCharacter(best);
  // The seven letters as themselves speak against single damaged characters, unless the chain
  // makes that letter of another character.
  std::uint64_t letters = 0;
  for (std::size_t l = 0; l < MangleChains::kLetters; ++l)
    if (single && !m_chains->LetterIsForm(best, MangleChains::kOriginals[l]))
      letters += m_letters[l];
  const std::uint64_t total = hits[best] + rival + letters;
  std::uint32_t characters = 0;
  for (const std::uint32_t in : m_seenIn) characters += (in >> best) & 1u;
  const std::uint64_t confidence = total == 0 ? 0 : 100 * hits[best] / total;
  if (m_invalid > 0 || hits[best] < kMinSequences || confidence < kMajority ||
      characters < (single ? kMinSingleCharacters : kMinCharacters))
    return;
  m_verdict.chain = static_cast<std::int32_t>(best);
  m_verdict.confidence = static_cast<std::int32_t>(confidence);
  m_verdict.sequences = hits[best];
  m_verdict.characters = characters;
}

}  // namespace zv
