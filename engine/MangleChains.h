// The ways a program damages German text by reading it in the wrong encoding and saving what
// it saw in UTF-8: one row per chain ("utf8>windows": UTF-8 bytes shown as Windows-1252
// characters; "utf8>windows>windows": the same damage done twice; "dos>windows": a DOS text
// shown as Windows characters). For every chain the sequences that the seven letters and the
// common punctuation turn into are computed from the code-page tables when the table is first
// used, and one index over all of them lets one matcher find them in a text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CodePageTable.h"
#include "engine/TextTypes.h"

namespace zv {

class MangleChains {
 public:
  // The characters whose damage is looked for: the seven letters first (kLetters of them),
  // then punctuation, the accented letters German text borrows and the degree sign.
  static constexpr std::size_t kLetters = 7;
  static constexpr std::size_t kCharacters = 24;
  static const char32_t kOriginals[kCharacters];
  // Whether cp is one of the seven letters.
  static bool IsLetter(char32_t cp);
  // Its index in kOriginals, kLetters for a character that is none of the seven letters.
  static std::size_t LetterIndex(char32_t cp) {
    if (cp < 0xC4 || cp > 0xFC) return kLetters;
    std::size_t i = 0;
    while (i < kLetters && kOriginals[i] != cp) ++i;
    return i;
  }
  // Whether the letter cp is what chain k makes of another character (a chain of single
  // characters): then it may be meant as itself or be damage.
  bool LetterIsForm(std::size_t k, char32_t cp) const {
    const std::size_t i = LetterIndex(cp);
    return i < kLetters && ((m_letterForms[k] >> i) & 1u);
  }
  // Whether the letter cp is what chain k makes of a small one of the seven letters (ä ö ü
  // ß): inside a word the small letter is the likelier reading ("kÜnnen" is "können"), while
  // a letter made of a capital one ("ö" of "Ü") is far likelier meant as itself there.
  bool LetterIsLetterForm(std::size_t k, char32_t cp) const {
    const std::size_t i = LetterIndex(cp);
    return i < kLetters && ((m_letterForms[k] >> (kLetters + i)) & 1u);
  }

  // The one of the seven letters that chain k makes the letter cp of, 0 for none.
  char32_t LetterOrigin(std::size_t k, char32_t cp) const {
    const std::size_t i = LetterIndex(cp);
    return i < kLetters ? m_letterOrigins[k * kLetters + i] : 0;
  }

  struct Chain {
    std::string_view name;    // "utf8>windows"
    TextType written;         // the encoding the text was in: UTF8, DOS, Windows or MacOS
    std::int32_t writtenDos;  // 850 or 437 for DOS
    TextType shownAs;         // the code page it was read in: DOS, Windows or MacOS
    std::int32_t shownDos;
    std::int32_t times;  // 1, or 2 for UTF-8 read wrongly twice
  };
  // One damaged form of one character in one chain, as UTF-8 bytes.
  struct Sequence {
    std::string bytes;
    std::uint8_t chain;
    std::uint8_t original;  // index into kOriginals
    // Its first eight bytes as a little-endian word, and the mask of those it has: one
    // comparison rejects most forms.
    std::uint64_t head = 0;
    std::uint64_t headMask = 0;
  };

  static const MangleChains& Get();
  std::size_t Count() const { return m_count; }
  const Chain& At(std::size_t k) const { return m_rows[k]; }
  // Whether every damaged form of chain k is a single character (a code page seen through
  // another): one such character may well be meant as it is, so these chains need more
  // evidence.
  bool SingleCharacter(std::size_t k) const { return m_single[k]; }
  // Whether chains a and b damage the seven letters alike (code pages 850 and 437 agree on
  // them): they are no rivals in detection, and either repairs the letters.
  bool Agree(std::size_t a, std::size_t b) const { return (m_agree[a] >> b) & 1u; }
  // The chains that agree with chain k, bit j for row j (k's own among them).
  std::uint32_t AgreeMask(std::size_t k) const { return m_agree[k]; }

  // The sequences whose first character is cp, longest first; empty when none starts so.
  struct Range {
    const Sequence* begin;
    const Sequence* end;
  };
  Range StartingWith(char32_t cp) const {
    if (cp >= kIndexedBelow || m_first[cp] == 0) return {nullptr, nullptr};
    const Sequence* base = m_sequences.data();
    return {base + m_first[cp] - 1, base + m_end[cp]};
  }
  // Characters at or above this are the first of no sequence.
  static constexpr char32_t kIndexedBelow = 0x10000;
  // The longest sequence in bytes.
  std::size_t Longest() const { return m_longest; }

  // The sequence at the front of p[0, n) that is longest over all chains: its length in bytes
  // (0: none), which character it stands for, and the chains (bit k for row k) whose form it
  // is. Where forms of several chains are the same bytes, `original` is that of the last in
  // the order of StartingWith. Found by one walk over the bytes in a tree of all sequences,
  // as cheap for a text with a form at every character as for one without.
  struct Match {
    std::size_t length = 0;
    std::uint8_t original = 0;
    std::uint32_t chains = 0;
  };
  Match LongestAt(const std::uint8_t* p, std::size_t n) const;

  // The damaged form of `text` (UTF-8) in chain k, or false when some character cannot be
  // written in the chain's encoding.
  bool Damage(std::size_t k, std::u32string_view text, std::u32string* out) const;
  // The chain's reversal of one run of characters that are not ASCII, or false when the run
  // is no damaged text of that chain.
  bool Reverse(std::size_t k, std::u32string_view run, std::u32string* out) const;
  // The same reversal for a run given as its UTF-8 bytes, appended to `out` as UTF-8, by
  // tables made once: the repair of whole texts goes this way, Reverse stays the plain
  // account of what it must do. On false `out` is as it was.
  bool ReverseBytes(std::size_t k, const std::uint8_t* p, std::size_t n,
                    std::vector<std::uint8_t>& out) const;
  // Whether the chain's text was UTF-8: its reversal of a run is never longer than the run.
  bool ReadsBackShorter(std::size_t k) const { return m_written[k] == nullptr; }
  // For such a chain, the reversal of the run p[0, n) written at `to` (room for n bytes; `to`
  // may be p): its length, or -1 where ReverseBytes is false.
  std::ptrdiff_t ReverseInto(std::size_t k, const std::uint8_t* p, std::size_t n,
                             std::uint8_t* to) const;

 private:
  MangleChains();
  std::size_t m_count = 0;
  std::size_t m_longest = 0;
  const Chain* m_rows = nullptr;
  std::vector<bool> m_single;
  std::vector<std::uint32_t> m_agree;
  std::vector<std::uint32_t> m_letterForms;
  std::vector<char32_t> m_letterOrigins;  // per chain and letter, as LetterOrigin
  std::vector<Sequence> m_sequences;      // by first character, longest first
  std::vector<std::uint32_t> m_first;     // first character -> start in m_sequences + 1 (0: none)
  std::vector<std::uint32_t> m_end;
  // The tree of all sequences by their bytes, node 0 its root. A node with many branches
  // finds the next one in a table of all 256 bytes, others in a short list.
  struct Node {
    std::uint32_t chains = 0;  // the chains whose sequence ends here, 0: none does
    std::uint8_t original = 0;
    std::uint8_t branches = 0;  // in the list; kTable: in a table
    std::uint32_t next = 0;     // start in m_branchByte / m_branchNode, or row of m_tables
  };
  static constexpr std::uint8_t kTable = 0xFF;
  void BuildTree();
  std::vector<Node> m_nodes;
  std::vector<std::uint8_t> m_branchByte;
  std::vector<std::uint32_t> m_branchNode;
  std::vector<std::array<std::uint32_t, 256>> m_tables;  // 0: no branch
  // The walk's first four bytes at once: every path of four bytes in the tree, by those bytes
  // as one word, with the node it reaches and the longest sequence on the way. Open
  // addressing; node 0 marks a free place. Four bytes that are no such path end the walk
  // before its fourth byte: then it goes byte by byte from the root.
  struct Quad {
    std::uint32_t bytes = 0;
    std::uint32_t node = 0;
    std::uint32_t chains = 0;
    std::uint8_t length = 0;
    std::uint8_t original = 0;
  };
  static constexpr std::size_t kQuadBytes = 4;
  void IndexQuads();
  static std::size_t QuadHash(std::uint32_t bytes, unsigned shift) {
    return static_cast<std::size_t>((bytes * 0x9E3779B1u) >> shift);
  }
  std::vector<Quad> m_quads;
  unsigned m_quadShift = 32;
  // For ReverseBytes: per code page a chain shows its text in, the byte of each character
  // below kIndexedBelow (-1: none); per chain, which of them, and its first encoding
  // (nullptr: UTF-8).
  std::vector<const CodePageTable*> m_shownTables;
  std::vector<std::vector<std::int16_t>> m_byteOf;
  std::vector<std::size_t> m_shownIndex;
  std::vector<const CodePageTable*> m_written;
};

}  // namespace zv
