// The ways the engine can take through a text: the per-step driver, or the bulk runs with the
// portable scans, the SSE2 scans or the AVX2 scan. Every way gives the same bytes; the fastest
// the processor has is taken unless ZARVENDI_ENGINE_PATH (step, portable, sse2, avx2) forces
// another, so that the tests can run on each of them.
#pragma once

#include <cstdint>

namespace zv {

enum class EnginePath : std::uint8_t { Best, Step, Portable, Sse2, Avx2 };

// The path the environment forces, read once; Best when it names none.
EnginePath ForcedEnginePath();

}  // namespace zv
