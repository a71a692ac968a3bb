/*
 * Keeps one process-wide choice of engine path and turns it into the path a job really takes. The
 * environment variable is read once, during static initialisation, and a later ForceEnginePath
 * overwrites what it gave. A value that names no path leaves the choice at Best and is kept apart
 * for EnginePathProblem to report.
 */
#include "engine/EnginePath.h"

#include <cstdlib>

namespace zv {

namespace detail {
std::atomic<EnginePath> g_forcedPath{EnginePath::Best};
}

namespace {

constexpr EnginePath kForcible[] = {EnginePath::Step, EnginePath::Portable, EnginePath::Sse2,
                                    EnginePath::Avx2};

// The value of ZARVENDI_ENGINE_PATH when it names no path; empty otherwise.
std::string g_unknownValue;

// Read before main; the atomic above is ready before any code runs, and the string above is
// made before this, its definition coming first.
[[maybe_unused]] const bool g_readEnvironment = [] {
  const char* value = std::getenv("ZARVENDI_ENGINE_PATH");
  if (!value || !*value) return true;
  // "best" is not among the forcible names, so that value too ends up as unknown; an unset or
  // empty one has returned above.
  if (const auto path = ParseEnginePath(value))
    ForceEnginePath(*path);
  else
    g_unknownValue = value;
  return true;
}();

bool ProcessorHasAvx2() {
#if defined(ZARVENDI_HAVE_AVX2_SCAN)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
#else
  return false;
#endif
}

}  // namespace

void ForceEnginePath(EnginePath path) {
  detail::g_forcedPath.store(path, std::memory_order_relaxed);
}

std::string_view EnginePathName(EnginePath path) {
  switch (path) {
    case EnginePath::Step: return "step";
    case EnginePath::Portable: return "portable";
    case EnginePath::Sse2: return "sse2";
    case EnginePath::Avx2: return "avx2";
    case EnginePath::Best: break;
  }
  return "best";
}

std::optional<EnginePath> ParseEnginePath(std::string_view name) {
  for (const EnginePath path : kForcible)
    if (name == EnginePathName(path)) return path;
  return std::nullopt;
}

std::string EnginePathProblem() {
  if (g_unknownValue.empty()) return {};
  std::string names;
  for (const EnginePath path : kForcible)
    names.append(names.empty() ? "" : ", ").append(EnginePathName(path));
  return "ZARVENDI_ENGINE_PATH: unknown engine path '" + g_unknownValue + "' (" + names + ")";
}

EnginePath RunningEnginePath() {
  const EnginePath forced = ForcedEnginePath();
  // Step and Portable need nothing of the processor. Best and Avx2 both go on to the next test
  // and, when it fails, to what the build has: Sse2, or else Portable.
  if (forced == EnginePath::Step || forced == EnginePath::Portable) return forced;
  if (ProcessorHasAvx2() && forced != EnginePath::Sse2) return EnginePath::Avx2;
#if defined(__SSE2__)
  return EnginePath::Sse2;
#else
  return EnginePath::Portable;
#endif
}

}  // namespace zv
