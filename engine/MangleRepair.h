// Undoes the damage of one chain (MangleChains) in a whole UTF-8 text, line by line: a line
// that holds a damaged form of the chain is read back through it, every other line stays as
// it is, so a text of good and damaged lines comes out good throughout. What a damaged line
// holds that the chain cannot read back stays as it is and is told with its line and column.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zv {

class MangleRepair {
 public:
  // A run of characters left as it was: its line and column (1-based, in characters), and
  // its first character (its first byte where that is not UTF-8).
  struct Unrepaired {
    std::uint64_t line;
    std::uint64_t column;
    std::uint32_t cp;
  };
  // Told each word that the repair changed, with its line.
  using Listener =
      std::function<void(std::uint64_t line, const std::string& from, const std::string& to)>;

  explicit MangleRepair(std::size_t chain) : m_chain(chain) {}
  void SetListener(Listener listener) { m_listener = std::move(listener); }

  // The repaired text of p[0, n) into out (replacing what it held): the plain account of the
  // repair, which the pieces below must agree with.
  void Run(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t>& out);

  // The same repair of a text handed over in pieces of any size: Begin, then Feed each piece,
  // then Finish. Each line goes out repaired (appended to out) as soon as its newline has come;
  // only the line not complete yet is held, however long it is. Runs of ASCII are passed over
  // a word at a time here.
  void Begin();
  void Feed(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t>& out);
  void Finish(std::vector<std::uint8_t>& out);

  std::uint64_t LinesRepaired() const { return m_lines; }
  const std::vector<Unrepaired>& Left() const { return m_left; }

 private:
  bool Damaged(const std::uint8_t* p, std::size_t n) const;
  void Line(const std::uint8_t* p, std::size_t n, std::uint64_t line,
            std::vector<std::uint8_t>& out);
  bool QuickLine(const std::uint8_t* p, std::size_t n, std::uint64_t line,
                 std::vector<std::uint8_t>& out);
  // The run p[0, n), where `readable` bytes can be read from p on (n of them or more).
  bool StartsDamage(const std::uint8_t* p, std::size_t n, std::size_t readable);
  std::ptrdiff_t Reversed(const std::uint8_t* p, std::size_t n, std::size_t readable,
                          std::uint8_t* to);
  void TellWords(std::uint64_t line, const std::uint8_t* from, std::size_t fromLength,
                 const std::uint8_t* to, std::size_t toLength) const;

  std::size_t SkipAscii(const std::uint8_t* p, std::size_t i, std::size_t n) const;

  std::size_t m_chain;
  Listener m_listener;
  bool m_plain = true;       // byte by byte (Run), or a word at a time and QuickLine (pieces)
  bool m_quick = false;      // the chain is one of UTF-8: QuickLine takes the plain lines
  std::uint64_t m_line = 1;  // the number of the line the next piece continues
  std::vector<std::uint8_t> m_carry;  // its start, from earlier pieces
  std::uint64_t m_lines = 0;
  std::vector<Unrepaired> m_left;
  // What StartsDamage and Reversed answered for runs of up to 16 bytes, each in the slot that
  // its bytes pick (a later run that picks it takes it over).
  static constexpr std::int8_t kUnanswered = -2;
  struct Slot {
    std::uint8_t bytes[16] = {};
    std::uint8_t length = 0;
    std::int8_t answer = kUnanswered;  // 0 or 1 (StartsDamage), the reversal's length or -1
    std::uint8_t reversed[16] = {};
  };
  static constexpr int kSlotBits = 8;
  using Slots = std::array<Slot, std::size_t{1} << kSlotBits>;
  static Slot& SlotFor(Slots& slots, const std::uint8_t* p, std::size_t n, std::size_t readable);
  Slots m_starts{};
  Slots m_reversals{};
  mutable std::vector<std::uint8_t> m_scratch;  // what Damaged reads back, not kept
};

}  // namespace zv
