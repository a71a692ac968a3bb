// What detection finds out about a text: the form of its seven letters (the letters, "ss" or
// "sz") and the encoding of its characters, or that it is plain ASCII, binary, mixes UTF-8
// with 8-bit text, or is no German text this program reads.
#pragma once

#include <cstdint>
#include <string>

#include "engine/TextTypes.h"

namespace zv {

struct Detection {
  enum class Kind {
    Text,    // a text with a form and an encoding
    Ascii,   // no 8-bit byte, and neither letters nor pairs: any type reads it alike
    Binary,  // not a text at all (a NUL byte near its start)
    Mixed,   // valid UTF-8 in some lines, 8-bit text that is no UTF-8 in others
    // A text that no German form explains: UTF-16, another Latin alphabet (Czech, Polish in
    // ISO 8859-2), another alphabet (Cyrillic in KOI8-R, Windows-1251); see
    // EncodingProbe::Utf16 and EncodingProbe::Foreign. Its type is the counting rule's all
    // the same, its encoding Autodetect, its confidence how sure detection is that no German
    // form explains it.
    Unknown,
  };
  Kind kind = Kind::Text;
  // The type as the counting rule (and UTF-8 evidence) decides it: 0-5. For Ascii the rule's
  // answer all the same (3 for a text without any hit).
  TextType type = TextTypes::StandardSs;
  // The encoding of the characters: DOS, Windows, MacOS or UTF8 (for a letter type the type
  // itself). Autodetect for Ascii and Binary. For Mixed the code page of the 8-bit lines.
  TextType encoding = TextTypes::Autodetect;
  // How sure detection is of the form, 0-100: the share of the winning count among all
  // hits (100 for UTF-8 letters that no pair contradicts, 0 for a text without any hit).
  std::int32_t confidence = 0;
  // Mixed: the first line (1-based) at which the text's two encodings part.
  std::uint64_t mixedLine = 0;
  // A UTF-8 text damaged by a wrong reading: the chain (a row of MangleChains, -1 for none)
  // and how sure that is, 0-100.
  std::int32_t mangleChain = -1;
  std::int32_t mangleConfidence = 0;

  // The evidence about the encoding.
  std::uint64_t utf8Sequences = 0;  // valid multi-byte UTF-8 sequences
  std::uint64_t utf8Letters = 0;    // of them, the seven letters
  std::uint64_t invalidUtf8 = 0;    // bytes that are no part of a valid sequence
  std::uint64_t highBytes = 0;      // bytes from 0x80 up
  // How plausible for German text the reading of the 8-bit bytes that are none of the seven
  // letters is in DOS, Windows and Mac-OS (higher is better).
  std::int64_t plausibility[3] = {0, 0, 0};
};

// The evidence as one line, for the statistics output: "UTF-8: 12 sequences, 5 letters,
// 0 invalid # 8-bit: 14 bytes # DOS: -3 # Windows: 14 # Mac-OS: 2 ##", with
// " # mangled: utf8>windows 97%" before the "##" for a damaged text.
std::string EncodingEvidenceText(const Detection& d);
// The name of a damage chain ("utf8>windows"); empty for -1. As a C string it is a literal of
// the chain table, valid for the whole run.
std::string MangleChainName(std::int32_t chain);
const char* MangleChainLiteral(std::int32_t chain);

}  // namespace zv
