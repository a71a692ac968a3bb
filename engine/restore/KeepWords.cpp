#include "engine/restore/KeepWords.h"

#include <algorithm>

#include "engine/restore/ContextTests.h"

namespace zv {

namespace {

// FNV-1a over the word's bytes, its bits then mixed so that the low ones (the slot) depend on
// every byte.
std::uint64_t Hash(std::string_view w) {
  std::uint64_t h = 0xCBF29CE484222325u;
  for (const char ch : w) h = (h ^ static_cast<std::uint8_t>(ch)) * 0x100000001B3u;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDu;
  return h ^ (h >> 33);
}

}  // namespace

bool KeepWords::IsWord(std::string_view w) {
  if (w.empty() || w.size() > kLongestWord) return false;
  for (char ch : w)
    if (!IsWordByte(static_cast<std::uint8_t>(ch))) return false;
  return true;
}

namespace {

std::string_view Trim(std::string_view s) {
  const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

// The slot that holds word, or the empty one where it would go.
std::size_t KeepWords::SlotOf(std::string_view word, std::uint64_t hash) const {
  const std::size_t mask = m_slots.size() - 1;
  const std::uint64_t tag = (hash >> 48) | std::uint64_t{word.size()} << 16;
  for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask)
    if (m_slots[i] == kEmpty || ((m_slots[i] & 0xFFFFFFFF) == tag && WordAt(m_slots[i]) == word))
      return i;
}

std::string_view KeepWords::WordAt(std::uint64_t slot) const {
  return std::string_view(m_text).substr(static_cast<std::size_t>(slot >> 32),
                                         static_cast<std::size_t>((slot >> 16) & 0xFFFF));
}

void KeepWords::Reserve(std::size_t more) {
  if (2 * (m_count + more) <= m_slots.size()) return;
  std::size_t size = 64;
  while (size < 2 * (m_count + more)) size *= 2;
  if (size <= m_slots.size()) return;
  std::vector<std::uint64_t> old(size, kEmpty);
  old.swap(m_slots);
  for (const std::uint64_t slot : old)
    if (slot != kEmpty) m_slots[SlotOf(WordAt(slot), Hash(WordAt(slot)))] = slot;
}

// Adds word, which stands at `at` in m_text already when `at` is not npos (else it is
// appended); false when the words would pass 4 GiB.
bool KeepWords::Insert(std::string_view word, std::uint64_t hash, std::size_t at) {
  Reserve(1);
  const std::size_t i = SlotOf(word, hash);
  if (m_slots[i] != kEmpty) return true;
  if (at == std::string::npos) {
    if (m_text.size() + word.size() > 0xFFFFFFFF) return false;
    at = m_text.size();
    m_text.append(word);
  }
  m_slots[i] = static_cast<std::uint64_t>(at) << 32 | std::uint64_t{word.size()} << 16 | hash >> 48;
  ++m_count;
  return true;
}

bool KeepWords::Contains(std::string_view word) const {
  return m_count != 0 && m_slots[SlotOf(word, Hash(word))] != kEmpty;
}

bool KeepWords::Add(std::string_view word) {
  return IsWord(word) && Insert(word, Hash(word), std::string::npos);
}

std::vector<std::string_view> KeepWords::Words() const {
  std::vector<std::string_view> words;
  words.reserve(m_count);
  for (const std::uint64_t slot : m_slots)
    if (slot != kEmpty) words.push_back(WordAt(slot));
  std::sort(words.begin(), words.end());
  return words;
}

// Each word line of a list, as Visit(line number, word) sees it; false at the first line that
// holds something else or that Visit refuses, with *badLine set.
template <typename Visit>
bool KeepWords::EachWord(std::string_view text, std::size_t* badLine, Visit visit) {
  std::size_t line = 0;
  while (!text.empty()) {
    ++line;
    const std::size_t end = text.find('\n');
    std::string_view l = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line == 1 && l.substr(0, 3) == "\xEF\xBB\xBF") l.remove_prefix(3);  // byte-order mark
    l = Trim(l.substr(0, l.find('#')));
    if (l.empty()) continue;
    if (!IsWord(l) || !visit(line, l)) {
      if (badLine) *badLine = line;
      return false;
    }
  }
  return true;
}

// Whether every line of text is a word, a comment or empty, and its words fit the 4 GiB that
// m_text may hold; counts them into *words.
bool KeepWords::Check(std::string_view text, std::size_t* badLine, std::size_t* words) const {
  *words = 0;
  if (!EachWord(text, badLine, [&](std::size_t, std::string_view) { return ++*words; }))
    return false;
  return m_text.size() + text.size() <= 0xFFFFFFFF;
}

bool KeepWords::AddList(std::string_view text, std::size_t* badLine) {
  // The whole list is checked before any word of it is added.
  std::size_t words = 0;
  if (!Check(text, badLine, &words)) return false;
  // The list is kept whole, its words found where they stand in it: one copy, not one per word.
  const std::size_t base = m_text.size();
  if (words > 0) m_text.append(text);
  Index(base, words);
  return true;
}

bool KeepWords::TakeList(std::string&& text, std::size_t* badLine) {
  if (!m_text.empty()) return AddList(text, badLine);
  std::size_t words = 0;
  if (!Check(text, badLine, &words)) return false;
  if (words > 0) m_text = std::move(text);
  Index(0, words);
  return true;
}

// Enters the `words` words of the list that stands in m_text from base on.
void KeepWords::Index(std::size_t base, std::size_t words) {
  if (words == 0) return;
  Reserve(words);
  const std::string_view kept = std::string_view(m_text).substr(base);
  // A long list makes a table far larger than the cache: each word is inserted kAhead words
  // after the look-up of its slot began, so that the fetches from memory overlap.
  constexpr std::size_t kAhead = 8;
  std::string_view waiting[kAhead];
  std::uint64_t hashes[kAhead] = {};
  std::size_t seen = 0;
  const std::size_t mask = m_slots.size() - 1;
  auto insert = [&](std::size_t k) {
    const std::string_view w = waiting[k];
    return Insert(w, hashes[k], base + static_cast<std::size_t>(w.data() - kept.data()));
  };
  EachWord(kept, nullptr, [&](std::size_t, std::string_view w) {
    const std::uint64_t hash = Hash(w);
    __builtin_prefetch(&m_slots[static_cast<std::size_t>(hash) & mask]);
    const std::size_t k = seen++ % kAhead;
    if (seen > kAhead) insert(k);
    waiting[k] = w;
    hashes[k] = hash;
    return true;
  });
  for (std::size_t n = seen > kAhead ? seen - kAhead : 0; n < seen; ++n) insert(n % kAhead);
}

}  // namespace zv
