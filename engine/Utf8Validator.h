// Checks a text for being valid UTF-8 while it streams by, piece by piece, and counts its
// multi-byte sequences: the evidence by which detection tells UTF-8 from the other types.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zv {

class Utf8Validator {
 public:
  // `startsText`: the first byte fed is the first byte of the text (where a byte-order mark
  // may stand).
  explicit Utf8Validator(bool startsText = true) : m_atStart(startsText) {}

  // Feeds the next n bytes of the text. Once the text is known not to be UTF-8, nothing more
  // is looked at.
  void Feed(const std::uint8_t* p, std::size_t n);
  // Feeds of p[0, n) only what the sequence left open by the last Feed still needs (the
  // bytes after a part of the text that another validator checks).
  void FeedOpenSequence(const std::uint8_t* p, std::size_t n);
  // The text ends: a sequence still open makes it invalid.
  void Finish();
  // Adds what another validator found over a later stretch of the same text.
  void Merge(const Utf8Validator& other);

  bool Valid() const { return m_valid; }
  std::uint64_t MultiByte() const { return m_multiByte; }
  bool ByteOrderMark() const { return m_bom; }
  // Valid UTF-8 with at least one multi-byte sequence: what detection calls UTF-8.
  bool IsUtf8() const { return m_valid && m_multiByte > 0; }

  // How many of the bytes from `at` on continue a sequence that began before `at`, judged by
  // the up to three bytes before it (`behind` of them are readable). A validator that starts
  // at `at` in the middle of a text skips them: the validator of the stretch before checks
  // them with FeedOpenSequence.
  static std::size_t OwedContinuations(const std::uint8_t* at, std::size_t behind);

 private:
  void Sequence(char32_t cp);

  std::uint8_t m_open[4] = {};
  int m_openLength = 0;
  bool m_valid = true;
  bool m_atStart;
  bool m_bom = false;
  std::uint64_t m_multiByte = 0;
};

}  // namespace zv
