// The ways the engine can take through a text: the per-step driver, or the bulk runs with the
// portable scans, the SSE2 scans or the AVX2 scan. Every way gives the same bytes; the fastest
// the processor has is taken unless ZARVENDI_ENGINE_PATH (step, portable, sse2, avx2) forces
// another, so that the tests can run on each of them. A value that names none of them is no
// reason to run another path: every front end refuses to convert while EnginePathProblem()
// has something to say.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zv {

enum class EnginePath : std::uint8_t { Best, Step, Portable, Sse2, Avx2 };

namespace detail {
extern std::atomic<EnginePath> g_forcedPath;
}

// The path forced by the environment, or since by ForceEnginePath; Best when none is.
inline EnginePath ForcedEnginePath() {
  return detail::g_forcedPath.load(std::memory_order_relaxed);
}
// Forces a path for the jobs that start after it, so that one process can compare the paths
// (the fuzz target does).
void ForceEnginePath(EnginePath path);

// Whether the scans take their portable form although the processor has SSE2 (a processor
// without SSE2 always does).
inline bool PortableScans() { return ForcedEnginePath() == EnginePath::Portable; }

// The name of a path as ZARVENDI_ENGINE_PATH gives it ("step", "portable", "sse2", "avx2"),
// "best" for Best.
std::string_view EnginePathName(EnginePath path);
// The path of a name that ZARVENDI_ENGINE_PATH takes (not "best"), or std::nullopt.
std::optional<EnginePath> ParseEnginePath(std::string_view name);

// One line for a ZARVENDI_ENGINE_PATH that names no path ("ZARVENDI_ENGINE_PATH: unknown
// engine path 'x' (step, portable, sse2, avx2)"); "" when it is unset, empty or good.
std::string EnginePathProblem();

// The path that a job starting now takes: the forced one, or for Best the fastest that this
// processor runs. Avx2 forced on a processor without AVX2 runs Sse2.
EnginePath RunningEnginePath();

}  // namespace zv
