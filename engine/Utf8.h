// UTF-8 encoding and decoding of single characters, as the conversions to and from the sixth
// text type use them. Decoding follows the standard strictly: no overlong forms, no
// surrogates, nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/TextTypes.h"

namespace zv::utf8 {

// The combining diaeresis U+0308, which some systems write after a, o, u, A, O, U instead
// of the single letter (CC 88 in UTF-8).
inline constexpr char32_t kCombiningDiaeresis = 0x0308;
inline constexpr std::uint8_t kDiaeresis0 = 0xCC;
inline constexpr std::uint8_t kDiaeresis1 = 0x88;
// The byte-order mark EF BB BF.
inline constexpr char32_t kByteOrderMark = 0xFEFF;

constexpr bool IsContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// The length of the sequence that lead byte b opens: 1 to 4, or 0 for a byte that opens none
// (a continuation byte, C0, C1, F5-FF).
constexpr int SequenceLength(std::uint8_t b) {
  if (b < 0x80) return 1;
  if (b < 0xC2) return 0;
  if (b < 0xE0) return 2;
  if (b < 0xF0) return 3;
  if (b < 0xF5) return 4;
  return 0;
}

// The bytes of code point cp (at most U+10FFFF) written to out (room for 4); returns their
// number.
constexpr int Encode(char32_t cp, std::uint8_t* out) {
  if (cp < 0x80) {
    out[0] = static_cast<std::uint8_t>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<std::uint8_t>(0xC0 | (cp >> 6));
    out[1] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<std::uint8_t>(0xE0 | (cp >> 12));
    out[1] = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<std::uint8_t>(0xF0 | (cp >> 18));
  out[1] = static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
  return 4;
}

// Result of decoding the character at the front of a byte range.
struct Decoded {
  char32_t cp = 0;
  // Bytes of the character; for an invalid sequence the bytes that are surely not the start
  // of a valid one (at least 1); 0 when the range ends inside a sequence that may still be
  // valid once more bytes come.
  int length = 0;
  bool valid = false;
};

// Decodes the character at p[0, n), n > 0.
constexpr Decoded Decode(const std::uint8_t* p, std::size_t n) {
  const std::uint8_t b0 = p[0];
  const int len = SequenceLength(b0);
  if (len == 1) return {b0, 1, true};
  if (len == 0) return {0, 1, false};
  // The second byte's range depends on the lead byte (no overlong form, no surrogate, no
  // code point above U+10FFFF).
  std::uint8_t lo = 0x80;
  std::uint8_t hi = 0xBF;
  if (b0 == 0xE0) lo = 0xA0;
  if (b0 == 0xED) hi = 0x9F;
  if (b0 == 0xF0) lo = 0x90;
  if (b0 == 0xF4) hi = 0x8F;
  char32_t cp = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (int k = 1; k < len; ++k) {
    if (static_cast<std::size_t>(k) >= n) return {0, 0, false};
    const std::uint8_t b = p[k];
    if (k == 1 ? (b < lo || b > hi) : !IsContinuation(b)) return {0, k, false};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, len, true};
}

// The UmlautIndex of a, A, o, O, u, U when a combining diaeresis makes them a special letter
// (0 ä, 1 Ä, 2 ö, 3 Ö, 4 ü, 5 Ü), or -1.
constexpr int DiaeresisBase(std::uint8_t b) {
  return TransliterationCandidate(b, 'e', TextTypes::StandardSs);  // the vowel of "ae" ... "Ue"
}

// The UmlautIndex of the single-character special letter that C3 b spells, or -1.
constexpr int LetterAfterC3(std::uint8_t b) {
  switch (b) {
    case 0xA4: return 0;  // ä
    case 0x84: return 1;  // Ä
    case 0xB6: return 2;  // ö
    case 0x96: return 3;  // Ö
    case 0xBC: return 4;  // ü
    case 0x9C: return 5;  // Ü
    case 0x9F: return 6;  // ß
    default: return -1;
  }
}

// One character of a UTF-8 source as the conversions out of UTF-8 take it.
struct Unit {
  int length = 1;     // bytes taken
  int letter = -1;    // UmlautIndex of a special letter (single or decomposed), else -1
  char32_t cp = 0;    // the character (the letter's own for a decomposed one)
  bool valid = true;  // false: bytes that are not UTF-8 (length of them, at least 1)
};

// The character at the front of p[0, n), n > 0, where n reaches the end of the text or far
// enough beyond the character: a, o, u, A, O, U followed by U+0308 is its special letter; a
// sequence cut off by the end of the text is not UTF-8.
constexpr Unit ReadUnit(const std::uint8_t* p, std::size_t n) {
  constexpr char32_t kLetters[7] = {0xE4, 0xC4, 0xF6, 0xD6, 0xFC, 0xDC, 0xDF};
  const std::uint8_t b = p[0];
  if (b < 0x80) {
    const int base = DiaeresisBase(b);
    if (base >= 0 && n >= 3 && p[1] == kDiaeresis0 && p[2] == kDiaeresis1)
      return {3, base, kLetters[base], true};
    return {1, -1, b, true};
  }
  const Decoded d = Decode(p, n);
  if (!d.valid) return {d.length > 0 ? d.length : 1, -1, 0, false};
  return {d.length, b == 0xC3 ? LetterAfterC3(p[1]) : -1, d.cp, true};
}

}  // namespace zv::utf8
