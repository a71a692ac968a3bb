// Undoes the damage of one chain (MangleChains) in a whole UTF-8 text, line by line: a line
// that holds a damaged form of the chain is read back through it, every other line stays as
// it is, so a text of good and damaged lines comes out good throughout. What a damaged line
// holds that the chain cannot read back stays as it is and is told with its line and column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zv {

class MangleRepair {
 public:
  // A run of characters left as it was: its line and column (1-based, in characters).
  struct Unrepaired {
    std::uint64_t line;
    std::uint64_t column;
  };
  // Told each word that the repair changed, with its line.
  using Listener =
      std::function<void(std::uint64_t line, const std::string& from, const std::string& to)>;

  explicit MangleRepair(std::size_t chain) : m_chain(chain) {}
  void SetListener(Listener listener) { m_listener = std::move(listener); }

  // The repaired text of p[0, n) into out (replacing what it held).
  void Run(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t>& out);

  std::uint64_t LinesRepaired() const { return m_lines; }
  const std::vector<Unrepaired>& Left() const { return m_left; }

 private:
  bool Damaged(const std::uint8_t* p, std::size_t n) const;
  void Line(const std::uint8_t* p, std::size_t n, std::uint64_t line,
            std::vector<std::uint8_t>& out);
  void TellWords(std::uint64_t line, const std::uint8_t* from, std::size_t fromLength,
                 const std::uint8_t* to, std::size_t toLength) const;

  std::size_t m_chain;
  Listener m_listener;
  std::uint64_t m_lines = 0;
  std::vector<Unrepaired> m_left;
  mutable std::vector<std::uint8_t> m_scratch;  // what Damaged reads back, not kept
};

}  // namespace zv
