// Looks at a UTF-8 text for the damage of a program that read it in the wrong encoding and
// saved what it saw (MangleChains): which chain explains the text, and how sure that is. A
// text is called damaged only on evidence of several distinct characters and a clear
// majority: a quotation mark, "São João" or "x³" in good use are not enough.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/MangleChains.h"
#include "engine/Utf8.h"

namespace zv {

class MangleProbe {
 public:
  // What the look found.
  struct Verdict {
    std::int32_t chain = -1;       // row of MangleChains, -1: no damage found
    std::int32_t confidence = 0;   // 0-100
    std::uint64_t sequences = 0;   // damaged forms of the chain found
    std::uint32_t characters = 0;  // distinct characters among them
  };
  // The damaged form at the front of p[0, n) that is longest over all chains: its length in
  // bytes (0: none), which character it stands for, and the chains (bit k for row k) whose
  // form it is (MangleChains::LongestAt).
  using Match = MangleChains::Match;
  static Match MatchAt(const std::uint8_t* p, std::size_t n) {
    return MangleChains::Get().LongestAt(p, n);
  }
  // The same found the plain way: every form r holds (those that start with the character at
  // p, longest first) compared in turn. MatchAt must answer as this walk does.
  static Match WalkAt(const std::uint8_t* p, std::size_t n, MangleChains::Range r);

  MangleProbe();
  void Feed(const std::uint8_t* p, std::size_t n);
  // The same look folded into another pass over the pieces that decodes their characters
  // itself (EncodingProbe): for each piece Begin, then Handed for every character from 0x80
  // up that starts in the piece, in their order, then End. The answers are Feed's.
  void Begin(const std::uint8_t* p, std::size_t n);
  void Handed(const std::uint8_t* p, std::size_t n, std::size_t i, const utf8::Decoded& d) {
    if (i >= m_next && i < m_limit) m_next = Decoded(p, n, i, d);
  }
  void End(const std::uint8_t* p, std::size_t n);
  // The other pass found bytes that are not UTF-8 (it hands over nothing more): no damage is
  // reported, as when Feed finds them.
  void NotUtf8() { ++m_invalid; }
  void Finish();
  // The look at the text that follows this one after a line end, added: the answers are those
  // of one look at both (damaged forms never span a line end). Both finished; decides again.
  void Append(const MangleProbe& next);
  // After Finish.
  const Verdict& Result() const { return m_verdict; }

 private:
  std::size_t Scan(const std::uint8_t* p, std::size_t n, std::size_t i, std::size_t limit);
  std::size_t Character(const std::uint8_t* p, std::size_t n, std::size_t i);
  std::size_t Decoded(const std::uint8_t* p, std::size_t n, std::size_t i, const utf8::Decoded& d);
  std::size_t Form(const std::uint8_t* p, std::size_t n, std::size_t i, std::size_t first,
                   const Match& m);
  void Decide();

  const MangleChains* m_chains;
  // No damaged form starts with one of the seven letters (the order of kOriginals is that of
  // utf8::LetterAfterC3): a letter is counted without a look for forms.
  bool m_lettersStartNoForm = true;
  std::vector<std::uint8_t> m_carry;  // the end of the last piece, not looked at yet
  std::uint8_t m_before = ' ';        // the byte before the next one to look at
  // In a piece handed over character by character: the characters from m_next up to m_limit
  // are looked at, the rest waits in m_carry; nothing when the piece went to m_carry whole.
  std::size_t m_next = 0;
  std::size_t m_limit = 0;
  bool m_held = false;
  // How many forms were found in exactly the chains of a mask (bit k for row k).
  struct Forms {
    std::uint32_t mask;
    std::uint64_t count;
  };
  // Forms come in runs of one mask: the last one's count is found first.
  void Count(std::uint32_t mask) {
    if (!m_masks.empty() && m_masks[m_last].mask == mask)
      ++m_masks[m_last].count;
    else
      CountAnother(mask, 1);
  }
  void CountAnother(std::uint32_t mask, std::uint64_t count);
  std::vector<Forms> m_masks;
  std::size_t m_last = 0;
  // Per character of kOriginals, bit k for each chain k that a form of it was found in.
  std::uint32_t m_seenIn[MangleChains::kCharacters] = {};
  std::uint64_t m_letters[MangleChains::kLetters] = {};  // the seven letters as themselves
  std::uint64_t m_invalid = 0;                           // bytes that are not UTF-8
  Verdict m_verdict;
};

}  // namespace zv
