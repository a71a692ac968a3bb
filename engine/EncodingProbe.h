// Looks at a whole text, piece by piece, for what its encoding is: whether it is valid UTF-8
// (and how many of its characters are the seven letters), which of its bytes are not, where
// the two first meet, and how plausible for German text the 8-bit bytes read in each code
// page. Detection, and every conversion whose source encoding is not named, decide by it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/Detection.h"
#include "engine/MangleProbe.h"
#include "engine/TextTypes.h"

namespace zv {

class EncodingProbe {
 public:
  // The plain byte-by-byte look instead of the one sixty-four bytes at a time (the same
  // answers; tests compare the two). Before the first Feed.
  void UsePlainScan(bool on) { m_plainScan = on; }
  // The look for damage (MangleProbe) in the same pass: each character from 0x80 up that this
  // look decodes is handed to `damage` while the text is UTF-8, with the same answers as
  // damage->Feed on every piece (its Finish stays the caller's). Before the first Feed.
  void LookForDamage(MangleProbe* damage) { m_damage = damage; }
  // The look at a part of a text that starts after a line end at `offset` (what it tells of
  // places is counted from there, its lines from 1). Before the first Feed.
  void StartAfterLineEnd(std::uint64_t offset) {
    m_offset = offset;
    m_lastByte = '\n';
  }
  void Feed(const std::uint8_t* p, std::size_t n);
  void Finish();
  // The look at the part that follows this one's text (StartAfterLineEnd at this one's end),
  // added: every answer is then that of one look at both. Both finished. The damage look of
  // each is joined apart (MangleProbe::Append).
  void Append(const EncodingProbe& next);

  bool Binary() const { return m_binary; }
  // UTF-16 (either byte order): a byte-order mark FF FE or FE FF at the start, or NUL bytes
  // among the first kBinaryProbeBytes of which at least 95% stand at even offsets, or at odd
  // ones (the high halves of Latin characters). The binary rule claims most such texts too;
  // detection names them apart.
  bool Utf16() const;
  // How sure the look is that no German form explains the text, 0-100, or -1 when a German
  // form may (see the definition). Only for a text that is no UTF-8 and no binary.
  std::int32_t Foreign() const;
  bool Ascii() const { return m_highBytes == 0; }
  // Valid UTF-8 with a multi-byte sequence.
  bool Utf8() const { return m_invalid == 0 && m_sequences > 0; }
  // Lines of UTF-8 (a sequence of a character that German text may hold, and no byte that is
  // not UTF-8) and lines of 8-bit text (a byte that is not UTF-8) in one text. Sequences that
  // 8-bit text makes by chance (é, a no-break space and „ read as one character of a private
  // area) do not count.
  bool Mixed() const { return m_utf8Lines > 0 && m_8bitLines > 0; }
  bool Valid() const { return m_invalid == 0; }
  std::uint64_t Utf8Letters() const { return m_letters; }
  // The line at which UTF-8 and 8-bit text first meet (Mixed only).
  std::uint64_t MixedLine() const;
  // The first bytes that are not UTF-8: where, and the first of them.
  std::uint64_t InvalidLine() const { return m_invalidLine; }
  std::uint64_t InvalidColumn() const { return m_invalidColumn; }
  std::uint64_t InvalidOffset() const { return m_invalidOffset; }  // from the start of the text
  std::uint8_t InvalidByte() const { return m_invalidByte; }

  // The code page (DOS, Windows or MacOS) whose reading of the 8-bit bytes that are not UTF-8
  // is most plausible for German text; Windows when none is more plausible than it.
  TextType CodePage() const;
  // The evidence fields of a Detection.
  void FillEvidence(Detection& d) const;

 private:
  void Sequence(char32_t cp, std::uint8_t lead, std::uint8_t second, std::uint64_t line);
  void Invalid(const std::uint8_t* bytes, std::size_t n, std::size_t at, const std::uint8_t* p,
               std::size_t end, std::uint64_t offset, std::uint64_t line);
  void FirstInvalid(std::uint8_t b, std::size_t at, const std::uint8_t* p, std::uint64_t offset,
                    std::uint64_t line);
  void Open(const std::uint8_t* p, std::size_t n);
  std::uint64_t LineAt(const std::uint8_t* p, std::size_t at);
  std::size_t SkipAscii(const std::uint8_t* p, std::size_t i, std::size_t n);
  std::size_t Blocks(const std::uint8_t* p, std::size_t n, std::size_t i);
  template <bool kEightBit>
  std::size_t Block(const std::uint8_t* p, std::size_t n, std::size_t b, std::uint64_t high,
                    std::uint64_t ends, std::size_t i);
  std::size_t Character(const std::uint8_t* p, std::size_t n, std::size_t i, std::uint64_t line);
  std::size_t Moved(std::size_t i, std::uint64_t lines);
  void Event(std::uint64_t line, bool invalid, bool plausible);
  void EndLine();
  std::uint64_t ColumnAt(const std::uint8_t* p, std::size_t at) const;
  std::int64_t Plausibility(TextType codePage) const;
  // The 8-bit bytes that are no UTF-8 which a code page reads as German text would have them
  // (the seven letters), and those it reads as German text would not (other letters than
  // those and é and the letters of French loan words, control characters, Greek,
  // mathematical signs, a sign such as ± ³ ¿ inside a word). The rest counts for neither.
  void Readings(TextType codePage, std::uint64_t* german, std::uint64_t* against) const;

  bool m_plainScan = false;
  MangleProbe* m_damage = nullptr;
  std::uint64_t m_offset = 0;  // bytes fed before the current piece
  std::uint64_t m_lines = 0;   // newlines before the current piece
  std::uint64_t m_column = 0;  // characters after the last newline before the current piece
  std::uint8_t m_open[4] = {};
  std::size_t m_openLength = 0;
  bool m_binary = false;
  bool m_utf16Mark = false;
  std::uint64_t m_nulAt[2] = {0, 0};  // NUL bytes at even and odd offsets, in the probed start
  std::uint64_t m_highBytes = 0;
  std::uint64_t m_sequences = 0;
  std::uint64_t m_letters = 0;
  std::uint64_t m_invalid = 0;
  // Newlines counted in the current piece up to m_cursor.
  std::size_t m_cursor = 0;
  std::uint64_t m_cursorLines = 0;
  // The line of the last sequence or invalid byte, and what it held.
  std::uint64_t m_eventLine = 0;
  bool m_lineUtf8 = false;
  bool m_line8bit = false;
  std::uint64_t m_utf8Lines = 0;
  std::uint64_t m_8bitLines = 0;
  std::uint64_t m_firstUtf8Line = 0;
  std::uint64_t m_first8bitLine = 0;
  std::uint64_t m_invalidLine = 0;
  std::uint64_t m_invalidColumn = 0;
  std::uint64_t m_invalidOffset = 0;
  std::uint8_t m_invalidByte = 0;
  // Bytes 0x80-0xFF that are not UTF-8, by where they stand: inside a word (a letter on both
  // sides), at its start, at its end, between other characters, or at a word's start before a
  // capital (apart, since a small letter there speaks against its reading).
  static constexpr int kPlaces = 5;
  std::uint64_t m_histogram[kPlaces][128] = {};
  std::uint8_t m_lastByte = ' ';  // the byte before the current piece
};

}  // namespace zv
