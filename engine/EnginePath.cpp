#include "engine/EnginePath.h"

#include <cstdlib>
#include <string_view>

namespace zv {

namespace detail {
std::atomic<EnginePath> g_forcedPath{EnginePath::Best};
}

namespace {

EnginePath FromEnvironment() {
  const char* value = std::getenv("ZARVENDI_ENGINE_PATH");
  const std::string_view v = value ? value : "";
  if (v == "step") return EnginePath::Step;
  if (v == "portable") return EnginePath::Portable;
  if (v == "sse2") return EnginePath::Sse2;
  if (v == "avx2") return EnginePath::Avx2;
  return EnginePath::Best;
}

// Read before main; the atomic above is ready before any code runs.
[[maybe_unused]] const bool g_readEnvironment = [] {
  ForceEnginePath(FromEnvironment());
  return true;
}();

}  // namespace

void ForceEnginePath(EnginePath path) { detail::g_forcedPath.store(path, std::memory_order_relaxed); }

}  // namespace zv
