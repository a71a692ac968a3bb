// Fragment tables of the restoration rules and the one matcher that evaluates them.
//
// A table is written row by row as the rule describes it:
//
//   | preceding text ends with | text after the pair begins with | further condition |
//
// Each cell lists its alternatives separated by '|'. A fragment may hold one of ä ö ü Ä Ö Ü
// (written in UTF-8 here), which stands for four byte strings: the letter's DOS, Windows and
// Mac-OS byte and its two-letter transliteration; or ß, which stands for five: the three
// code-page bytes, "sz" and "ss". Compile() expands every alternative into its spellings at
// compile time, so the rules compare plain bytes and nothing is converted while they run.
//
// A row holds when
//   - the preceding text ends with one of `precededBy` (or `precededBy` is empty), and with
//     none of `notPrecededBy` ("but not", "neither ... nor", "none of" on the left);
//   - the text after the pair begins with one of `followedBy` (or it is empty), and with
//     none of `notFollowedBy`;
//   - the further condition holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/TextTypes.h"
#include "engine/restore/ContextTests.h"

namespace zv::frag {

enum class CondKind : std::uint8_t { None, LettersBefore, LettersAfter };

// A letter count that must be exact: LettersBefore(limit) == equals.
struct Cond {
  CondKind kind = CondKind::None;
  std::int8_t limit = 0;
  std::int8_t equals = 0;
};
constexpr Cond LettersBeforeIs(int limit, int equals) {
  return {CondKind::LettersBefore, static_cast<std::int8_t>(limit), static_cast<std::int8_t>(equals)};
}
constexpr Cond LettersAfterIs(int limit, int equals) {
  return {CondKind::LettersAfter, static_cast<std::int8_t>(limit), static_cast<std::int8_t>(equals)};
}

struct Row {
  std::string_view precededBy;
  std::string_view notPrecededBy;
  std::string_view followedBy;
  std::string_view notFollowedBy;
  Cond cond{};
};

inline constexpr std::size_t kMaxSpelling = 20;

struct Spelling {
  std::uint8_t len = 0;
  std::uint8_t bytes[kMaxSpelling] = {};
};

enum Cell : std::uint8_t { kPre = 0, kNotPre = 1, kPost = 2, kNotPost = 3 };

// A set of byte values.
struct ByteSet {
  std::uint64_t bits[4] = {};
  constexpr void Add(std::uint8_t b) { bits[b >> 6] |= std::uint64_t{1} << (b & 63); }
  constexpr bool Has(std::uint8_t b) const { return (bits[b >> 6] >> (b & 63)) & 1; }
};

struct CompiledRow {
  std::uint16_t begin[4] = {};  // spelling ranges [begin, end) per cell
  std::uint16_t end[4] = {};
  Cond cond{};
  // A quick filter made from the two positive cells: the row can hold only when the byte
  // before the pair is the last byte of one of its preceding fragments and the byte after
  // the pair the first byte of one of its following fragments (an empty cell allows any).
  ByteSet lastBefore;
  ByteSet firstAfter;
};

template <std::size_t NRows, std::size_t NSpellings, std::size_t NIndex>
struct Table {
  std::array<CompiledRow, NRows> rows{};
  std::array<Spelling, NSpellings> spellings{};
  // Rows by the byte before the pair: byRow[byFirst[b] .. byFirst[b + 1]) are the rows, in
  // table order, whose filter admits b; entry 256 lists the rows that may hold when nothing
  // precedes the pair (those without a preceding fragment).
  std::array<std::uint16_t, 258> byFirst{};
  std::array<std::uint8_t, NIndex> byRow{};
};

namespace detail {

// Called only in constant evaluation: reaching it makes the table fail to compile.
inline void FragmentError(const char*) {}

// The UmlautIndex of the UTF-8 letter whose second byte is b (after 0xC3), or -1.
constexpr int SpecialLetter(std::uint8_t b) {
  switch (b) {
    case 0xA4: return 0;  // ä
    case 0x84: return 1;  // Ä
    case 0xB6: return 2;  // ö
    case 0x96: return 3;  // Ö
    case 0xBC: return 4;  // ü
    case 0x9C: return 5;  // Ü
    case 0x9F: return 6;  // ß
    default: return -1;
  }
}

// Spellings of one special letter: the three code-page bytes, then the transliterations.
constexpr int SpellingCount(int letter) { return letter == 6 ? 5 : 4; }
constexpr std::string_view LetterSpelling(int letter, int k, char (&one)[2]) {
  if (k < 3) {
    one[0] = static_cast<char>(UmlautByteTable[k][letter]);
    one[1] = 0;
    return {one, 1};
  }
  if (letter == 6) return k == 3 ? std::string_view("sz") : std::string_view("ss");
  return {TransliterationPairs[1] + 2 * letter, 2};
}

// Finds the special letter of a fragment: its byte position, or -1 when it is plain ASCII.
constexpr int SpecialPosition(std::string_view f, int* letter) {
  int pos = -1;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(f[i]);
    if (b < 0x80) continue;
    if (b != 0xC3 || i + 1 >= f.size() || SpecialLetter(static_cast<std::uint8_t>(f[i + 1])) < 0)
      FragmentError("a fragment may hold only ASCII and the seven special letters");
    if (pos >= 0) FragmentError("a fragment may hold one special letter at most");
    pos = static_cast<int>(i);
    *letter = SpecialLetter(static_cast<std::uint8_t>(f[i + 1]));
    ++i;
  }
  return pos;
}

constexpr int FragmentSpellings(std::string_view f) {
  int letter = -1;
  return SpecialPosition(f, &letter) < 0 ? 1 : SpellingCount(letter);
}

template <class F>
constexpr void ForEachAlternative(std::string_view cell, F&& f) {
  while (!cell.empty()) {
    const std::size_t bar = cell.find('|');
    const std::string_view alt = cell.substr(0, bar);
    if (alt.empty()) FragmentError("empty alternative");
    f(alt);
    if (bar == std::string_view::npos) break;
    cell.remove_prefix(bar + 1);
  }
}

constexpr std::size_t CellSpellings(std::string_view cell) {
  std::size_t n = 0;
  ForEachAlternative(cell, [&](std::string_view alt) { n += static_cast<std::size_t>(FragmentSpellings(alt)); });
  return n;
}

constexpr std::string_view CellOf(const Row& r, int cell) {
  switch (cell) {
    case kPre: return r.precededBy;
    case kNotPre: return r.notPrecededBy;
    case kPost: return r.followedBy;
    default: return r.notFollowedBy;
  }
}

template <std::size_t N>
constexpr std::size_t TotalSpellings(const Row (&rows)[N]) {
  std::size_t n = 0;
  for (const Row& r : rows)
    for (int cell = 0; cell < 4; ++cell) n += CellSpellings(CellOf(r, cell));
  return n;
}

constexpr void Append(Spelling& s, std::string_view part) {
  for (char ch : part) {
    if (s.len >= kMaxSpelling) FragmentError("fragment too long");
    s.bytes[s.len++] = static_cast<std::uint8_t>(ch);
  }
}

}  // namespace detail

namespace detail {
// Number of (byte, row) entries of the index by the byte before the pair: a row with a
// preceding fragment is listed under the last byte of each of its spellings (once per byte),
// a row without one under every byte and under "nothing before".
template <std::size_t N>
constexpr std::size_t IndexEntries(const Row (&rows)[N]) {
  std::size_t n = 0;
  for (const Row& r : rows) {
    if (r.precededBy.empty()) {
      n += 257;
      continue;
    }
    bool seen[256] = {};
    ForEachAlternative(r.precededBy, [&](std::string_view alt) {
      int letter = -1;
      const int pos = SpecialPosition(alt, &letter);
      const bool special = pos >= 0 && static_cast<std::size_t>(pos) + 2 == alt.size();
      if (!special) {
        seen[static_cast<std::uint8_t>(alt.back())] = true;
        return;
      }
      for (int k = 0; k < SpellingCount(letter); ++k) {
        char one[2] = {};
        seen[static_cast<std::uint8_t>(LetterSpelling(letter, k, one).back())] = true;
      }
    });
    for (bool b : seen) n += b ? 1 : 0;
  }
  return n;
}
}  // namespace detail

// Expands a row table into its spellings at compile time.
template <const auto& R>
constexpr auto Compile() {
  constexpr std::size_t nRows = std::size(R);
  constexpr std::size_t nSpellings = detail::TotalSpellings(R);
  static_assert(nRows < 256, "a table holds at most 255 rows");
  Table<nRows, nSpellings, detail::IndexEntries(R)> t{};
  std::size_t k = 0;
  for (std::size_t i = 0; i < nRows; ++i) {
    t.rows[i].cond = R[i].cond;
    for (int cell = 0; cell < 4; ++cell) {
      t.rows[i].begin[cell] = static_cast<std::uint16_t>(k);
      detail::ForEachAlternative(detail::CellOf(R[i], cell), [&](std::string_view alt) {
        int letter = -1;
        const int pos = detail::SpecialPosition(alt, &letter);
        if (pos < 0) {
          detail::Append(t.spellings[k++], alt);
          return;
        }
        for (int s = 0; s < detail::SpellingCount(letter); ++s) {
          char one[2] = {};
          Spelling& sp = t.spellings[k++];
          detail::Append(sp, alt.substr(0, static_cast<std::size_t>(pos)));
          detail::Append(sp, detail::LetterSpelling(letter, s, one));
          detail::Append(sp, alt.substr(static_cast<std::size_t>(pos) + 2));
        }
      });
      t.rows[i].end[cell] = static_cast<std::uint16_t>(k);
    }
    CompiledRow& row = t.rows[i];
    for (int b = 0; b < 256; ++b) {
      if (row.begin[kPre] == row.end[kPre]) row.lastBefore.Add(static_cast<std::uint8_t>(b));
      if (row.begin[kPost] == row.end[kPost]) row.firstAfter.Add(static_cast<std::uint8_t>(b));
    }
    for (std::uint16_t k2 = row.begin[kPre]; k2 < row.end[kPre]; ++k2)
      row.lastBefore.Add(t.spellings[k2].bytes[t.spellings[k2].len - 1]);
    for (std::uint16_t k2 = row.begin[kPost]; k2 < row.end[kPost]; ++k2)
      row.firstAfter.Add(t.spellings[k2].bytes[0]);
  }
  std::size_t entry = 0;
  for (int b = 0; b <= 256; ++b) {
    t.byFirst[static_cast<std::size_t>(b)] = static_cast<std::uint16_t>(entry);
    for (std::size_t i = 0; i < nRows; ++i) {
      const CompiledRow& row = t.rows[i];
      const bool admits = b == 256 ? row.begin[kPre] == row.end[kPre]
                                   : row.lastBefore.Has(static_cast<std::uint8_t>(b));
      if (admits) t.byRow[entry++] = static_cast<std::uint8_t>(i);
    }
  }
  t.byFirst[257] = static_cast<std::uint16_t>(entry);
  if (entry != t.byRow.size()) detail::FragmentError("index size mismatch");
  return t;
}

// The two ends of the context as plain byte ranges, taken once per evaluation.
struct View {
  const std::uint8_t* outEnd;  // one past the byte emitted last
  std::uint32_t outCount;
  const std::uint8_t* after;  // the first byte after the pair
  std::uint32_t afterCount;
};
inline View MakeView(const RuleContext& c) {
  const auto outCount = static_cast<std::uint32_t>(c.out.GetCount());
  const std::int32_t inCount = c.in.GetCount();
  return {c.out.Front() + outCount, outCount, c.in.Front() + (inCount > 2 ? 2 : inCount),
          static_cast<std::uint32_t>(inCount > 2 ? inCount - 2 : 0)};
}
// Same results as PrecededBy / FollowedBy on the queues.
inline bool EndsWith(const View& v, const Spelling& s) {
  return s.len <= v.outCount && std::memcmp(v.outEnd - s.len, s.bytes, s.len) == 0;
}
inline bool BeginsWith(const View& v, const Spelling& s) {
  return s.len <= v.afterCount && std::memcmp(v.after, s.bytes, s.len) == 0;
}

// The one matcher.
template <class T>
bool RowHolds(const T& t, const CompiledRow& r, const RuleContext& c, const View& v) {
  if (v.outCount == 0 ? r.begin[kPre] != r.end[kPre] : !r.lastBefore.Has(v.outEnd[-1])) return false;
  if (v.afterCount == 0 ? r.begin[kPost] != r.end[kPost] : !r.firstAfter.Has(v.after[0])) return false;
  auto anyPre = [&](int cell) {
    for (std::uint16_t i = r.begin[cell]; i < r.end[cell]; ++i)
      if (EndsWith(v, t.spellings[i])) return true;
    return false;
  };
  auto anyPost = [&](int cell) {
    for (std::uint16_t i = r.begin[cell]; i < r.end[cell]; ++i)
      if (BeginsWith(v, t.spellings[i])) return true;
    return false;
  };
  if (r.begin[kPre] != r.end[kPre] && !anyPre(kPre)) return false;
  if (anyPre(kNotPre)) return false;
  if (r.begin[kPost] != r.end[kPost] && !anyPost(kPost)) return false;
  if (anyPost(kNotPost)) return false;
  switch (r.cond.kind) {
    case CondKind::None: return true;
    case CondKind::LettersBefore: return LettersBefore(c, r.cond.limit) == r.cond.equals;
    case CondKind::LettersAfter: return LettersAfter(c, r.cond.limit) == r.cond.equals;
  }
  return false;
}

template <class T>
bool RowHolds(const T& t, const CompiledRow& r, const RuleContext& c) {
  return RowHolds(t, r, c, MakeView(c));
}

// Whether any row of the table holds; only the rows that the byte before the pair admits are
// looked at.
template <class T>
bool AnyRowHolds(const T& t, const RuleContext& c) {
  const View v = MakeView(c);
  const std::size_t key = v.outCount == 0 ? 256 : v.outEnd[-1];
  for (std::uint16_t k = t.byFirst[key]; k < t.byFirst[key + 1]; ++k)
    if (RowHolds(t, t.rows[t.byRow[k]], c, v)) return true;
  return false;
}

}  // namespace zv::frag
