/*
 * Feed completes any sequence held in m_open, then steps over ASCII and decodes the rest, keeping
 * a cut-off tail for the next call. When stretches of a text are checked separately,
 * OwedContinuations tells a later validator what to skip, FeedOpenSequence gives those bytes to
 * the earlier one, and Merge joins the findings.
 */
#include "engine/Utf8Validator.h"

#include <cstring>

#include "engine/Utf8.h"

namespace zv {

void Utf8Validator::Sequence(char32_t cp) {
  ++m_multiByte;
  if (m_atStart && cp == utf8::kByteOrderMark) m_bom = true;
  m_atStart = false;
}

void Utf8Validator::Feed(const std::uint8_t* p, std::size_t n) {
  std::size_t i = 0;
  // A sequence that the last piece left open is completed byte by byte.
  while (m_valid && m_openLength > 0 && i < n) {
    m_open[m_openLength++] = p[i++];
    const utf8::Decoded d = utf8::Decode(m_open, static_cast<std::size_t>(m_openLength));
    // Still undecided; Decode settles by the fourth byte at the latest, so m_open cannot overflow.
    if (d.length == 0) continue;
    m_openLength = 0;
    if (d.valid) {
      Sequence(d.cp);
    } else {
      m_valid = false;
    }
  }
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  while (m_valid && i < n) {
    if (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      // No high bit in any of the eight bytes means all are ASCII, whatever the byte order.
      if ((w & kHigh) == 0) {
        i += 8;
        m_atStart = false;
        continue;
      }
    }
    if (p[i] < 0x80) {
      ++i;
      m_atStart = false;
      continue;
    }
    const utf8::Decoded d = utf8::Decode(p + i, n - i);
    if (d.length == 0) {
      m_openLength = static_cast<int>(n - i);
      std::memcpy(m_open, p + i, n - i);
      return;
    }
    if (!d.valid) {
      m_valid = false;
      return;
    }
    Sequence(d.cp);
    i += static_cast<std::size_t>(d.length);
  }
}

void Utf8Validator::FeedOpenSequence(const std::uint8_t* p, std::size_t n) {
  if (m_openLength == 0 || !m_valid) return;
  // With E2 82 held, 3 - 2 = 1 byte is taken.
  const int needed = utf8::SequenceLength(m_open[0]) - m_openLength;
  Feed(p, n < static_cast<std::size_t>(needed) ? n : static_cast<std::size_t>(needed));
}

void Utf8Validator::Finish() {
  if (m_openLength > 0) m_valid = false;
  m_openLength = 0;
}

// The other's open sequence is not looked at, so its Finish must come first.
void Utf8Validator::Merge(const Utf8Validator& other) {
  m_valid = m_valid && other.m_valid;
  m_multiByte += other.m_multiByte;
  m_bom = m_bom || other.m_bom;
}

std::size_t Utf8Validator::OwedContinuations(const std::uint8_t* at, std::size_t behind) {
  for (std::size_t k = 1; k <= 3 && k <= behind; ++k) {
    const std::uint8_t b = at[-static_cast<std::ptrdiff_t>(k)];
    if (utf8::IsContinuation(b)) continue;
    const int length = utf8::SequenceLength(b);
    // For E2 82 before `at`, k reaches 2 and 3 - 2 = 1 byte is owed; after ASCII, none.
    return length > static_cast<int>(k) ? static_cast<std::size_t>(length) - k : 0;
  }
  return 0;
}

}  // namespace zv
