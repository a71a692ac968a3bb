#include "engine/bulk/PairTally.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/EnginePath.h"
#include "engine/bulk/BulkScan.h"

namespace zv::bulk {

namespace {

struct RowTable {
  std::uint8_t of[256];
};
constexpr RowTable MakeRows() {
  RowTable t{};
  for (int b = 0; b < 256; ++b) t.of[b] = kCountTable.e[b].rows;
  return t;
}
constexpr RowTable kRows = MakeRows();

}  // namespace

void PairTally::Pair(std::uint8_t b0, std::uint8_t b1) {
  if (!IsCountCandidate(b0, b1)) return;
  if (b0 != 's')
    ++m_tally.vowels;
  else if (b1 == 's')
    ++m_tally.ss;
  else
    ++m_tally.sz;
}

void PairTally::Letter(std::uint8_t b) {
  const unsigned rows = kRows.of[b];
  for (int row = 0; row < 3; ++row) m_tally.rows[row] += (rows >> row) & 1u;
}

void PairTally::Feed(const std::uint8_t* p, std::size_t n) {
  if (n == 0) return;
  if (m_started) Pair(m_last, p[0]);
  m_started = true;
  m_last = p[n - 1];
  std::size_t i = 0;  // the next place whose pair and letter are still to count
#if defined(ZARVENDI_HAVE_AVX2_SCAN)
  if (!m_plainScan && RunningEnginePath() == EnginePath::Avx2)
    i = TallyAvx2(p, n, kRows.of, m_tally);
#endif
#if defined(__SSE2__)
  if (!m_plainScan && !PortableScans()) {
    // Sixteen places at a time, each kind of pair counted down in byte lanes (a match is -1)
    // and added up at most every 255 blocks; the bytes from 0x80 up one by one.
    const __m128i zero = _mm_setzero_si128();
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i a = _mm_set1_epi8('a');
    const __m128i o = _mm_set1_epi8('o');
    const __m128i u = _mm_set1_epi8('u');
    const __m128i e = _mm_set1_epi8('e');
    const __m128i s = _mm_set1_epi8('s');
    const __m128i z = _mm_set1_epi8('z');
    auto sum = [&](__m128i lanes) {
      const __m128i sums = _mm_sad_epu8(lanes, zero);
      return static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    };
    // The letters counted here first, as in TallyAvx2.
    std::uint64_t rows[3] = {0, 0, 0};
    while (i + 17 <= n) {
      __m128i vowels = zero;
      __m128i ss = zero;
      __m128i sz = zero;
      for (int block = 0; block < 255 && i + 17 <= n; ++block, i += 16) {
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        // Only 'A' and 'a' give 'a' with the case bit set, and so on for o and u.
        const __m128i lower = _mm_or_si128(b0, caseBit);
        const __m128i vowel =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(lower, a), _mm_cmpeq_epi8(lower, o)),
                         _mm_cmpeq_epi8(lower, u));
        const __m128i first = _mm_cmpeq_epi8(b0, s);
        vowels = _mm_sub_epi8(vowels, _mm_and_si128(vowel, _mm_cmpeq_epi8(b1, e)));
        ss = _mm_sub_epi8(ss, _mm_and_si128(first, _mm_cmpeq_epi8(b1, s)));
        sz = _mm_sub_epi8(sz, _mm_and_si128(first, _mm_cmpeq_epi8(b1, z)));
        for (auto high = static_cast<unsigned>(_mm_movemask_epi8(b0)); high != 0;
             high &= high - 1) {
          const unsigned of = kRows.of[p[i + static_cast<std::size_t>(__builtin_ctz(high))]];
          for (int row = 0; row < 3; ++row) rows[row] += (of >> row) & 1u;
        }
      }
      m_tally.vowels += sum(vowels);
      m_tally.ss += sum(ss);
      m_tally.sz += sum(sz);
    }
    for (int row = 0; row < 3; ++row) m_tally.rows[row] += rows[row];
  }
#endif
  for (; i + 1 < n; ++i) {
    Pair(p[i], p[i + 1]);
    Letter(p[i]);
  }
  Letter(p[n - 1]);
}

}  // namespace zv::bulk
