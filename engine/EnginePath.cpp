#include "engine/EnginePath.h"

#include <cstdlib>
#include <string_view>

namespace zv {

namespace detail {
std::atomic<bool> g_portableScans{false};
}

namespace {

std::atomic<EnginePath> g_path{EnginePath::Best};

EnginePath FromEnvironment() {
  const char* value = std::getenv("ZARVENDI_ENGINE_PATH");
  const std::string_view v = value ? value : "";
  if (v == "step") return EnginePath::Step;
  if (v == "portable") return EnginePath::Portable;
  if (v == "sse2") return EnginePath::Sse2;
  if (v == "avx2") return EnginePath::Avx2;
  return EnginePath::Best;
}

// Read before main; the two atomics above are ready before any code runs.
[[maybe_unused]] const bool g_readEnvironment = [] {
  ForceEnginePath(FromEnvironment());
  return true;
}();

}  // namespace

EnginePath ForcedEnginePath() { return g_path.load(std::memory_order_relaxed); }

void ForceEnginePath(EnginePath path) {
  g_path.store(path, std::memory_order_relaxed);
  detail::g_portableScans.store(path == EnginePath::Portable, std::memory_order_relaxed);
}

}  // namespace zv
