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
#include <string_view>

#include "engine/TextTypes.h"
#include "engine/Utf8.h"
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
  return {CondKind::LettersBefore, static_cast<std::int8_t>(limit),
          static_cast<std::int8_t>(equals)};
}
constexpr Cond LettersAfterIs(int limit, int equals) {
  return {CondKind::LettersAfter, static_cast<std::int8_t>(limit),
          static_cast<std::int8_t>(equals)};
}

struct Row {
  std::string_view precededBy;
  std::string_view notPrecededBy;
  std::string_view followedBy;
  std::string_view notFollowedBy;
  Cond cond{};
};

inline constexpr std::size_t kMaxSpelling = 20;
static_assert(kMaxSpelling <= kRuleReach, "a fragment lies within a rule's reach");

struct Spelling {
  std::uint8_t len = 0;
  std::uint8_t bytes[kMaxSpelling] = {};
};

enum Cell : std::uint8_t { kPre = 0, kNotPre = 1, kPost = 2, kNotPost = 3 };

struct CompiledRow {
  std::uint16_t begin[4] = {};  // spelling ranges [begin, end) per cell
  std::uint16_t end[4] = {};
  Cond cond{};
};

// How near the pair a quick filter looks: the two bytes before it and the two after it.
inline constexpr int kFilterDepth = 2;

template <std::size_t NRows, std::size_t NSpellings>
struct Table {
  std::array<CompiledRow, NRows> rows{};
  std::array<Spelling, NSpellings> spellings{};
  // A quick filter made from the two positive cells. before[k][b] holds a bit for every row
  // (bit i for row i) that can hold when the (k+1)-th byte before the pair is b: the row has
  // no preceding fragment, or one that is shorter than k+1 bytes or has b there. Entry 256
  // stands for "no such byte" (the output is shorter). after[k][b] likewise for the following
  // fragments and the (k+1)-th byte after the pair.
  std::array<std::array<std::uint64_t, 257>, kFilterDepth> before{};
  std::array<std::array<std::uint64_t, 257>, kFilterDepth> after{};
};

namespace detail {

// Called only in constant evaluation: reaching it makes the table fail to compile.
inline void FragmentError(const char*) {}

// The UmlautIndex of the UTF-8 letter whose second byte is b (after 0xC3), or -1.
constexpr int SpecialLetter(std::uint8_t b) { return utf8::LetterAfterC3(b); }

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
  ForEachAlternative(
      cell, [&](std::string_view alt) { n += static_cast<std::size_t>(FragmentSpellings(alt)); });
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
    if (!IsWordByte(static_cast<std::uint8_t>(ch)))
      FragmentError("a fragment holds word bytes only");
    s.bytes[s.len++] = static_cast<std::uint8_t>(ch);
  }
}

}  // namespace detail

// Expands a row table into its spellings at compile time.
template <const auto& R>
constexpr auto Compile() {
  constexpr std::size_t rowCount = std::size(R);
  constexpr std::size_t spellingCount = detail::TotalSpellings(R);
  static_assert(rowCount <= 64, "a table holds at most 64 rows");
  Table<rowCount, spellingCount> t{};
  std::size_t next = 0;  // the next free spelling
  for (std::size_t i = 0; i < rowCount; ++i) {
    t.rows[i].cond = R[i].cond;
    for (int cell = 0; cell < 4; ++cell) {
      t.rows[i].begin[cell] = static_cast<std::uint16_t>(next);
      detail::ForEachAlternative(detail::CellOf(R[i], cell), [&](std::string_view alt) {
        int letter = -1;
        const int pos = detail::SpecialPosition(alt, &letter);
        if (pos < 0) {
          detail::Append(t.spellings[next++], alt);
          return;
        }
        for (int s = 0; s < detail::SpellingCount(letter); ++s) {
          char one[2] = {};
          Spelling& sp = t.spellings[next++];
          detail::Append(sp, alt.substr(0, static_cast<std::size_t>(pos)));
          detail::Append(sp, detail::LetterSpelling(letter, s, one));
          detail::Append(sp, alt.substr(static_cast<std::size_t>(pos) + 2));
        }
      });
      t.rows[i].end[cell] = static_cast<std::uint16_t>(next);
    }
  }
  for (std::size_t i = 0; i < rowCount; ++i) {
    const CompiledRow& row = t.rows[i];
    const std::uint64_t bit = std::uint64_t{1} << i;
    for (int k = 0; k < kFilterDepth; ++k) {
      // Which bytes at distance k+1 the positive cell admits; `any` when it sets no condition
      // there.
      auto admit = [&](int cell, bool fromEnd, std::array<std::uint64_t, 257>& into) {
        if (row.begin[cell] == row.end[cell]) {
          for (auto& m : into) m |= bit;
          return;
        }
        bool any = false;
        for (std::uint16_t j = row.begin[cell]; j < row.end[cell]; ++j) {
          const Spelling& sp = t.spellings[j];
          if (sp.len <= k) {
            any = true;
            continue;
          }
          into[fromEnd ? sp.bytes[sp.len - 1 - k] : sp.bytes[k]] |= bit;
        }
        if (any)
          for (auto& m : into) m |= bit;
      };
      admit(kPre, true, t.before[static_cast<std::size_t>(k)]);
      admit(kPost, false, t.after[static_cast<std::size_t>(k)]);
    }
  }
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
// Same results as PrecededBy / FollowedBy on the queues. Fragments are short: compared in
// place, from the byte next to the pair outwards, so most mismatches cost one comparison.
inline bool EndsWith(const View& v, const Spelling& s) {
  if (s.len > v.outCount) return false;
  const std::uint8_t* p = v.outEnd - s.len;
  for (int i = s.len - 1; i >= 0; --i)
    if (p[i] != s.bytes[i]) return false;
  return true;
}
inline bool BeginsWith(const View& v, const Spelling& s) {
  if (s.len > v.afterCount) return false;
  for (int i = 0; i < s.len; ++i)
    if (v.after[i] != s.bytes[i]) return false;
  return true;
}

// The one matcher: the cells and the further condition of one row whose quick filter has
// admitted the bytes around the pair.
template <class T>
bool CellsHold(const T& t, const CompiledRow& r, const RuleContext& c, const View& v) {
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

// The rows of a table that the bytes around the pair admit.
template <class T>
std::uint64_t AdmittedRows(const T& t, const View& v) {
  std::uint64_t rows = ~std::uint64_t{0};
  for (int k = 0; k < kFilterDepth; ++k) {
    const auto uk = static_cast<std::uint32_t>(k);
    rows &= t.before[uk][v.outCount > uk ? v.outEnd[-1 - k] : 256];
    rows &= t.after[uk][v.afterCount > uk ? v.after[k] : 256];
  }
  return rows;
}

// Whether one row holds.
template <class T>
bool RowHolds(const T& t, const CompiledRow& r, const RuleContext& c) {
  const View v = MakeView(c);
  const auto i = static_cast<std::size_t>(&r - t.rows.data());
  return ((AdmittedRows(t, v) >> i) & 1) != 0 && CellsHold(t, r, c, v);
}

// Whether any row of the table holds; only the rows that the bytes around the pair admit
// are looked at.
template <class T>
bool AnyRowHolds(const T& t, const RuleContext& c) {
  const View v = MakeView(c);
  std::uint64_t rows = AdmittedRows(t, v);
  while (rows != 0) {
    const int i = __builtin_ctzll(rows);
    rows &= rows - 1;
    if (CellsHold(t, t.rows[static_cast<std::size_t>(i)], c, v)) return true;
  }
  return false;
}

}  // namespace zv::frag
