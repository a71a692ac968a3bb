// The words a user wants left as they are: a word on the list keeps every pair it holds,
// whatever the rules would say. A word is a maximal run of word bytes (ASCII letters and
// bytes from 0x80 up), compared as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace zv {

class KeepWords {
 public:
  // Adds the words of a list: one word a line; '#' begins a comment, blanks around a word
  // are ignored, and so are empty lines. False, with the 1-based line in *badLine, when a line
  // holds something that is not one word (two words, a digit, a hyphen); nothing of the list
  // is added then.
  bool AddList(std::string_view text, std::size_t* badLine);
  // Adds one word; false when it is not a word.
  bool Add(std::string_view word);

  bool Contains(std::string_view word) const { return m_words.find(word) != m_words.end(); }
  bool Empty() const { return m_words.empty(); }
  std::size_t Size() const { return m_words.size(); }
  // The words, sorted bytewise.
  const std::set<std::string, std::less<>>& Words() const { return m_words; }

 private:
  std::set<std::string, std::less<>> m_words;
};

}  // namespace zv
