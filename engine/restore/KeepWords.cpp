#include "engine/restore/KeepWords.h"

#include <vector>

#include "engine/restore/ContextTests.h"

namespace zv {

namespace {

bool IsWord(std::string_view w) {
  if (w.empty()) return false;
  for (char ch : w)
    if (!IsWordByte(static_cast<std::uint8_t>(ch))) return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

bool KeepWords::Add(std::string_view word) {
  if (!IsWord(word)) return false;
  m_words.emplace(word);
  return true;
}

bool KeepWords::AddList(std::string_view text, std::size_t* badLine) {
  std::vector<std::string_view> words;
  std::size_t line = 0;
  while (!text.empty()) {
    ++line;
    const std::size_t end = text.find('\n');
    std::string_view l = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line == 1 && l.substr(0, 3) == "\xEF\xBB\xBF") l.remove_prefix(3);  // byte-order mark
    l = Trim(l.substr(0, l.find('#')));
    if (l.empty()) continue;
    if (!IsWord(l)) {
      if (badLine) *badLine = line;
      return false;
    }
    words.push_back(l);
  }
  for (std::string_view w : words) m_words.emplace(w);
  return true;
}

}  // namespace zv
