/*
 * Joins four 16-byte SSE2 masks into one 64-bit word per block, in text order; without SSE2 this
 * compiles to nothing.
 */
#include "engine/bulk/ByteMasks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zv::bulk {

#if defined(__SSE2__)
void ByteMasks(const std::uint8_t* p, std::size_t blocks, std::uint64_t* high,
               std::uint64_t* ends) {
  const __m128i nl = _mm_set1_epi8('\n');
  const auto bits = [](__m128i v) {
    // Widened to 64 bits because the shifts by 32 and 48 below would be undefined on an int.
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(v)));
  };
  for (std::size_t j = 0; j < blocks; ++j, p += 64) {
    const auto* q = reinterpret_cast<const __m128i*>(p);
    const __m128i v0 = _mm_loadu_si128(q);
    const __m128i v1 = _mm_loadu_si128(q + 1);
    const __m128i v2 = _mm_loadu_si128(q + 2);
    const __m128i v3 = _mm_loadu_si128(q + 3);
    // The sign bit movemask takes is set just from 0x80 up, so no compare is needed; byte 35 is
    // byte 3 of v2, giving bit 3 + 32.
    high[j] = bits(v0) | bits(v1) << 16 | bits(v2) << 32 | bits(v3) << 48;
    ends[j] = bits(_mm_cmpeq_epi8(v0, nl)) | bits(_mm_cmpeq_epi8(v1, nl)) << 16 |
              bits(_mm_cmpeq_epi8(v2, nl)) << 32 | bits(_mm_cmpeq_epi8(v3, nl)) << 48;
  }
}
#endif

}  // namespace zv::bulk
