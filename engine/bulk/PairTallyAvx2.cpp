// Built with AVX2 enabled and called only where the processor has it (see PairTally::Feed). It
// includes no header with inline functions of the project, so no code compiled here can be
// picked by the linker for callers elsewhere.
#include <immintrin.h>

#include "engine/bulk/PairTally.h"

namespace zv::bulk {

std::size_t TallyAvx2(const std::uint8_t* p, std::size_t n, const std::uint8_t* rowsOf,
                      PairTally::Tally& tally) {
  std::size_t i = 0;
  // The letters counted here first: the bytes of the text may alias the tally's fields, so
  // counting into them would store and reload them at every byte.
  std::uint64_t rows[3] = {0, 0, 0};
  const __m256i zero = _mm256_setzero_si256();
  auto sum = [&](__m256i lanes) {
    const __m256i sums = _mm256_sad_epu8(lanes, zero);
    return static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 0)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 1)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 2)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 3));
  };
  while (i + 33 <= n) {
    __m256i vowels = zero;
    __m256i ss = zero;
    __m256i sz = zero;
    for (int block = 0; block < 255 && i + 33 <= n; ++block, i += 32) {
      const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
      const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
      // Only 'A' and 'a' give 'a' with the case bit set, and so on for o and u.
      const __m256i lower = _mm256_or_si256(b0, _mm256_set1_epi8(0x20));
      const __m256i vowel =
          _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(lower, _mm256_set1_epi8('a')),
                                          _mm256_cmpeq_epi8(lower, _mm256_set1_epi8('o'))),
                          _mm256_cmpeq_epi8(lower, _mm256_set1_epi8('u')));
      const __m256i first = _mm256_cmpeq_epi8(b0, _mm256_set1_epi8('s'));
      vowels = _mm256_sub_epi8(
          vowels, _mm256_and_si256(vowel, _mm256_cmpeq_epi8(b1, _mm256_set1_epi8('e'))));
      ss = _mm256_sub_epi8(ss,
                           _mm256_and_si256(first, _mm256_cmpeq_epi8(b1, _mm256_set1_epi8('s'))));
      sz = _mm256_sub_epi8(sz,
                           _mm256_and_si256(first, _mm256_cmpeq_epi8(b1, _mm256_set1_epi8('z'))));
      for (auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(b0)); high != 0;
           high &= high - 1) {
        const unsigned of = rowsOf[p[i + static_cast<std::size_t>(__builtin_ctz(high))]];
        for (int row = 0; row < 3; ++row) rows[row] += (of >> row) & 1u;
      }
    }
    tally.vowels += sum(vowels);
    tally.ss += sum(ss);
    tally.sz += sum(sz);
  }
  for (int row = 0; row < 3; ++row) tally.rows[row] += rows[row];
  return i;
}

}  // namespace zv::bulk
