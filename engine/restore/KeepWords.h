// The words a user wants left as they are: a word on the list keeps every pair it holds,
// whatever the rules would say. A word is a maximal run of word bytes (ASCII letters and
// bytes from 0x80 up), compared as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

class KeepWords {
 public:
  // Adds the words of a list: one word a line; '#' begins a comment, blanks around a word
  // are ignored, and so are empty lines. False, with the 1-based line in *badLine, when a line
  // holds something that is not one word (two words, a digit, a hyphen); nothing of the list
  // is added then. Time and memory grow with the list's length alone: a list of millions of
  // words is read in about a second.
  bool AddList(std::string_view text, std::size_t* badLine);
  // AddList, which keeps the list itself rather than a copy while no word is held yet.
  bool TakeList(std::string&& text, std::size_t* badLine);
  // Adds one word; false when it is not a word.
  bool Add(std::string_view word);

  bool Contains(std::string_view word) const;
  bool Empty() const { return m_count == 0; }
  std::size_t Size() const { return m_count; }
  // The words, sorted bytewise.
  std::vector<std::string_view> Words() const;

 private:
  // The words one after the other in m_text (at most 4 GiB), found through an open-addressing
  // hash table whose slots hold a word's offset in m_text (the upper 32 bits), its length (16
  // bits) and 16 bits of its hash, which spare most comparisons; or kEmpty.
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
  static constexpr std::size_t kLongestWord = 0xFFFF;
  std::size_t SlotOf(std::string_view word, std::uint64_t hash) const;
  std::string_view WordAt(std::uint64_t slot) const;
  bool Insert(std::string_view word, std::uint64_t hash, std::size_t at);
  // Makes room for `more` words beyond those held, keeping the table at most half full.
  void Reserve(std::size_t more);
  static bool IsWord(std::string_view w);
  bool Check(std::string_view text, std::size_t* badLine, std::size_t* words) const;
  void Index(std::size_t base, std::size_t words);
  template <typename Visit>
  static bool EachWord(std::string_view text, std::size_t* badLine, Visit visit);

  std::string m_text;
  std::vector<std::uint64_t> m_slots;
  std::size_t m_count = 0;
};

}  // namespace zv
