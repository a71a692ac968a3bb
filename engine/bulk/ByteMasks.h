// Masks of blocks of sixty-four bytes for the look at a text's encoding: which bytes are from
// 0x80 up and which are line ends. An SSE2 version that every x86-64 processor runs (built
// where the compiler targets SSE2), and one for processors with AVX2 in a translation unit of
// its own; both give the same masks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zv::bulk {

// Bit k of high[j] for the byte p[64 j + k] from 0x80 up, of ends[j] for a line end there;
// for the `blocks` blocks at p.
void ByteMasks(const std::uint8_t* p, std::size_t blocks, std::uint64_t* high, std::uint64_t* ends);
void ByteMasksAvx2(const std::uint8_t* p, std::size_t blocks, std::uint64_t* high,
                   std::uint64_t* ends);  // only where the processor has AVX2

}  // namespace zv::bulk
