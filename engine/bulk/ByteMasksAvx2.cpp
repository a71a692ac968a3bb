// Built with AVX2 enabled and called only where the processor has it (see EncodingProbe). It
// includes no header with inline functions of the project, so no code compiled here can be
// picked by the linker for callers elsewhere.
#include <immintrin.h>

#include "engine/bulk/ByteMasks.h"

namespace zv::bulk {

void ByteMasksAvx2(const std::uint8_t* p, std::size_t blocks, std::uint64_t* high,
                   std::uint64_t* ends) {
  const __m256i nl = _mm256_set1_epi8('\n');
  const auto bits = [](__m256i v) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(v)));
  };
  for (std::size_t j = 0; j < blocks; ++j, p += 64) {
    const auto* q = reinterpret_cast<const __m256i*>(p);
    const __m256i v0 = _mm256_loadu_si256(q);
    const __m256i v1 = _mm256_loadu_si256(q + 1);
    high[j] = bits(v0) | bits(v1) << 32;
    ends[j] = bits(_mm256_cmpeq_epi8(v0, nl)) | bits(_mm256_cmpeq_epi8(v1, nl)) << 32;
  }
}

}  // namespace zv::bulk
