// The most that a statistics pass can count in a text, found in one quick look: every place
// where a pair that the statistics step offers begins ("ae", "oe", "ue" and their capitals
// before 'e', "ss", "sz"), and the letters of the three code pages, exactly as the pass counts
// them. A pass that knows these for the whole text, and for the part it has already passed,
// can tell when the rest of the text can no longer change what detection decides.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zv::bulk {

class PairTally {
 public:
  struct Tally {
    std::uint64_t vowels = 0;           // places where a vowel pair begins
    std::uint64_t ss = 0;               // places where "ss" begins
    std::uint64_t sz = 0;               // places where "sz" begins
    std::uint64_t rows[3] = {0, 0, 0};  // letters of the DOS, Windows and Mac-OS rows

    // The count of a text that follows this one after a line end (no pair spans the two).
    Tally& operator+=(const Tally& next) {
      vowels += next.vowels;
      ss += next.ss;
      sz += next.sz;
      for (int row = 0; row < 3; ++row) rows[row] += next.rows[row];
      return *this;
    }
  };

  // The plain byte-by-byte look instead of the one sixteen bytes at a time (the same answers;
  // tests compare the two). Before the first Feed.
  void UsePlainScan(bool on) { m_plainScan = on; }
  // The next piece of the text. A pair across two pieces is counted with the second.
  void Feed(const std::uint8_t* p, std::size_t n);
  const Tally& Counted() const { return m_tally; }
  // What another tally counted in the text that follows after a line end, added.
  void Append(const PairTally& next) { m_tally += next.m_tally; }

 private:
  void Pair(std::uint8_t b0, std::uint8_t b1);
  void Letter(std::uint8_t b);

  bool m_plainScan = false;
  bool m_started = false;
  std::uint8_t m_last = 0;  // the last byte of the pieces before
  Tally m_tally;
};

// The sixteen-at-a-time count of PairTally::Feed, 32 at a time, for processors with AVX2: the
// places p[0, k) (reading p[0, k + 1)), with the letters found through rowsOf (a bit per row
// of each byte value). Returns k.
std::size_t TallyAvx2(const std::uint8_t* p, std::size_t n, const std::uint8_t* rowsOf,
                      PairTally::Tally& tally);

}  // namespace zv::bulk
