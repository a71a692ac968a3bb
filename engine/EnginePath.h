// The ways the engine can take through a text: the per-step driver, or the bulk runs with the
// portable scans, the SSE2 scans or the AVX2 scan. Every way gives the same bytes; the fastest
// the processor has is taken unless ZARVENDI_ENGINE_PATH (step, portable, sse2, avx2) forces
// another, so that the tests can run on each of them.
#pragma once

#include <atomic>
#include <cstdint>

namespace zv {

enum class EnginePath : std::uint8_t { Best, Step, Portable, Sse2, Avx2 };

namespace detail {
extern std::atomic<EnginePath> g_forcedPath;
}

// The path forced by the environment, or since by ForceEnginePath; Best when none is.
inline EnginePath ForcedEnginePath() { return detail::g_forcedPath.load(std::memory_order_relaxed); }
// Forces a path for the jobs that start after it, so that one process can compare the paths
// (the fuzz target does).
void ForceEnginePath(EnginePath path);

// Whether the scans take their portable form although the processor has SSE2 (a processor
// without SSE2 always does).
inline bool PortableScans() { return ForcedEnginePath() == EnginePath::Portable; }

}  // namespace zv
