// The read-only tests from which every restoration rule is built. They work in place on the
// job's two queues: no copy, no allocation.
#pragma once

#include <cstdint>

#include "engine/restore/RuleContext.h"

namespace zv {

// 1 when the preceding text ends with the n bytes at s.
inline bool PrecededBy(const RuleContext& c, const std::uint8_t* s, std::uint32_t n) {
  return c.out.CompareTailBytes(s, n) == 0;
}
// 1 when the input from position 2 (after the pair) begins with the n bytes at s.
inline bool FollowedBy(const RuleContext& c, const std::uint8_t* s, std::uint32_t n) {
  return c.in.CompareBytesAt(s, n, 2) == 0;
}
bool PrecededBy(const RuleContext& c, const char* text);
bool FollowedBy(const RuleContext& c, const char* text);

// Consecutive letters directly before the pair, at most n.
std::int32_t LettersBefore(const RuleContext& c, std::int32_t n);
// Consecutive letters directly after the pair, at most n.
std::int32_t LettersAfter(const RuleContext& c, std::int32_t n);
// 1 when the input holds at least 3 bytes and the byte at position 2 is a letter.
bool LetterFollows(const RuleContext& c);

// The byte directly before the pair; only meaningful when the output is not empty.
inline std::uint8_t LastByte(const RuleContext& c) { return c.out.PeekBack(); }
inline bool NothingEmitted(const RuleContext& c) { return c.out.IsEmpty(); }

}  // namespace zv
