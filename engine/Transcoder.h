// Re-encodes a text whose seven letters stay letters: every character from one encoding into
// another (DOS, Windows, Mac-OS, UTF-8), in pieces. A conversion between a transliteration
// and another encoding runs the text through it first, so that the form changes in the
// target's encoding. With repair, each line of a text that mixes UTF-8 and 8-bit lines is
// read in the encoding it is valid in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/CharacterEncoder.h"
#include "engine/CodePageTable.h"
#include "engine/TextTypes.h"
#include "engine/Unconvertible.h"

namespace zv {

class Transcoder {
 public:
  // The most bytes written per byte fed (a stand-in of up to four bytes for one byte).
  static constexpr std::size_t kMaxGrowth = CharacterEncoder::kMaxBytes;

  struct Failure {
    bool invalid = false;      // bytes that are not UTF-8 (else a character the target lacks)
    std::uint64_t offset = 0;  // of its first byte, from the start of the source
    std::uint64_t line = 0;    // 1-based
    std::uint64_t column = 0;  // 1-based, in characters
    char32_t cp = 0;           // the character, or the first byte that is not UTF-8
  };

  // From `from` into `to` (each DOS, Windows, MacOS or UTF8). With `repairCodePage` a code
  // page: `from` is UTF8, and a line that is not valid UTF-8 is read in that code page. With
  // `from` Autodetect (a text that comes in pieces, with no whole to look at): valid UTF-8
  // is read as UTF-8, every other byte as Windows-1252.
  void Begin(TextType from, TextType to, std::int32_t codePage, Unconvertible policy,
             TextType repairCodePage = TextTypes::Autodetect);

  // Appends the target bytes of p[0, n) to out (a UTF-8 sequence or, with repair, a line cut
  // by the end of the piece waits for the next). False when the conversion fails: then
  // LastFailure says where, and nothing more is taken.
  bool Feed(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t>& out);
  // The text ends: what was held back is written.
  bool Finish(std::vector<std::uint8_t>& out);

  const Failure& LastFailure() const { return m_failure; }

 private:
  bool CodePage(const std::uint8_t* p, std::size_t n, std::vector<std::uint8_t>& out);
  bool Utf8(const std::uint8_t* p, std::size_t n, bool endOfText, std::vector<std::uint8_t>& out);
  bool Line(bool endOfText, std::vector<std::uint8_t>& out);
  bool Put(std::int32_t len, const std::uint8_t* bytes, std::vector<std::uint8_t>& out,
           bool invalid, char32_t cp);
  std::size_t Ascii(const std::uint8_t* p, std::size_t i, std::size_t n,
                    std::vector<std::uint8_t>& out);
  std::int32_t Encode(char32_t cp, std::uint8_t* out) const;

  // A code-page source: the target bytes of every byte (len -1: the target lacks it).
  struct Form {
    std::int8_t len;
    std::uint8_t bytes[CharacterEncoder::kMaxBytes];
  };
  Form m_forms[256] = {};
  CharacterEncoder m_encoder;
  const CodePageTable* m_fromTable = nullptr;
  TextType m_to = TextTypes::UTF8;
  bool m_lettersPass = false;  // into ASCII: the seven letters are left to the steps after
  const CodePageTable* m_fallback =
      nullptr;  // bytes that are not UTF-8, read character by character
  bool m_fromUtf8 = false;
  bool m_repair = false;
  bool m_failed = false;
  bool m_atStart = true;
  std::uint8_t m_open[4] = {};  // a UTF-8 sequence cut by the end of a piece
  std::size_t m_openLength = 0;
  std::vector<std::uint8_t> m_line;  // repair: the line so far
  std::uint64_t m_lineNo = 1;
  std::uint64_t m_column = 0;
  // Source bytes before the piece (or, with repair, the line) at hand, and the source offset of
  // the character that Put writes next.
  std::uint64_t m_base = 0;
  std::uint64_t m_at = 0;
  Failure m_failure;
};

}  // namespace zv
