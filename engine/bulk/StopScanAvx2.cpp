// Built with AVX2 enabled and called only where the processor has it (see BestStopScan). It
// includes no header with inline functions of the project, so no code compiled here can be
// picked by the linker for callers elsewhere.
#include <immintrin.h>

#include "engine/bulk/StopScan.h"

namespace zv::bulk {

StopMasks ScanStops64Avx2(const std::uint8_t* p) {
  StopMasks m{0, 0};
  for (int half = 0; half < 2; ++half) {
    const auto* q = reinterpret_cast<const __m256i*>(p + 32 * half);
    const __m256i b0 = _mm256_loadu_si256(q);
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half + 1));
    // Only 'A' and 'a' give 'a' with the case bit set, and so on for o and u.
    const __m256i lower = _mm256_or_si256(b0, _mm256_set1_epi8(0x20));
    const __m256i vowel =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(lower, _mm256_set1_epi8('a')),
                                        _mm256_cmpeq_epi8(lower, _mm256_set1_epi8('o'))),
                        _mm256_cmpeq_epi8(lower, _mm256_set1_epi8('u')));
    const __m256i second = _mm256_or_si256(_mm256_cmpeq_epi8(b1, _mm256_set1_epi8('s')),
                                           _mm256_cmpeq_epi8(b1, _mm256_set1_epi8('z')));
    const __m256i pairs =
        _mm256_or_si256(_mm256_and_si256(vowel, _mm256_cmpeq_epi8(b1, _mm256_set1_epi8('e'))),
                        _mm256_and_si256(_mm256_cmpeq_epi8(b0, _mm256_set1_epi8('s')), second));
    m.pairs |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(pairs)))
               << (32 * half);
    m.high |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(b0)))
              << (32 * half);
  }
  return m;
}

}  // namespace zv::bulk
