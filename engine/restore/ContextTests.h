// The read-only tests from which every restoration rule is built. They work in place on the
// job's two queues: no copy, no allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/restore/RuleContext.h"

namespace zv {

// The bytes a word is made of, as far as the rules are concerned: the ASCII letters and every
// byte 0x80-0xFF (where the code pages keep their special letters). A rule compares word
// bytes only, and each of its tests stops at the first byte of any other kind.
constexpr bool IsWordByte(std::uint8_t b) { return IsLetter(b) || b >= 0x80; }

// How far a rule looks: no test reaches more than this many bytes before the pair or after
// it. The driver's queues always hold more than that on both sides (or everything up to the
// start or the end of the text), so a rule never sees where the queues happen to end.
inline constexpr std::int32_t kRuleReach = 32;

// 1 when the preceding text ends with the n bytes at s.
inline bool PrecededBy(const RuleContext& c, const std::uint8_t* s, std::uint32_t n) {
  const auto held = static_cast<std::uint32_t>(c.out.GetCount());
  return n <= held && std::memcmp(c.out.Front() + (held - n), s, n) == 0;
}
// 1 when the input from position 2 (after the pair) begins with the n bytes at s.
inline bool FollowedBy(const RuleContext& c, const std::uint8_t* s, std::uint32_t n) {
  const auto held = static_cast<std::uint32_t>(c.in.GetCount());
  return held >= 2 && n <= held - 2 && std::memcmp(c.in.Front() + 2, s, n) == 0;
}
// A text written in a rule: checked when compiling to hold word bytes only and to lie within a
// rule's reach, so a rule cannot look past the word around its pair. A text such as "n," does
// not compile.
struct WordText {
  const char* text;
  std::uint32_t length;

  template <std::size_t N>
  consteval WordText(const char (&literal)[N])  // NOLINT: converts from a literal on purpose
      : text(literal), length(static_cast<std::uint32_t>(N - 1)) {
    static_assert(N - 1 <= kRuleReach, "a rule looks no further than kRuleReach bytes");
    for (std::size_t i = 0; i + 1 < N; ++i)
      if (!IsWordByte(static_cast<std::uint8_t>(literal[i]))) NotAWordByte();
  }
  const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(text); }

 private:
  // Reached only for a text with a byte that is no word byte: not a constant expression, so
  // the text does not compile.
  static void NotAWordByte() {}
};
inline bool PrecededBy(const RuleContext& c, WordText t) {
  return PrecededBy(c, t.Bytes(), t.length);
}
inline bool FollowedBy(const RuleContext& c, WordText t) {
  return FollowedBy(c, t.Bytes(), t.length);
}

// Consecutive letters directly before the pair, at most n (and at most kRuleReach).
inline std::int32_t LettersBefore(const RuleContext& c, std::int32_t n) {
  if (n > kRuleReach) n = kRuleReach;
  const std::int32_t held = c.out.GetCount();
  const std::uint8_t* end = c.out.Front() + held;
  std::int32_t count = 0;
  while (count < n && count < held && IsLetter(end[-1 - count])) ++count;
  return count;
}
// Consecutive letters directly after the pair, at most n (and at most kRuleReach).
inline std::int32_t LettersAfter(const RuleContext& c, std::int32_t n) {
  if (n > kRuleReach) n = kRuleReach;
  const std::int32_t after = c.in.GetCount() - 2;
  const std::uint8_t* p = c.in.Front() + 2;
  std::int32_t count = 0;
  while (count < n && count < after && IsLetter(p[count])) ++count;
  return count;
}
// 1 when the input holds at least 3 bytes and the byte at position 2 is a letter.
inline bool LetterFollows(const RuleContext& c) {
  return c.in.GetCount() >= 3 && IsLetter(c.in.Front()[2]);
}

// The byte directly before the pair; only meaningful when the output is not empty.
inline std::uint8_t LastByte(const RuleContext& c) { return c.out.PeekBack(); }
inline bool NothingEmitted(const RuleContext& c) { return c.out.IsEmpty(); }

}  // namespace zv
