#include "engine/EnginePath.h"

#include <cstdlib>
#include <string_view>

namespace zv {

EnginePath ForcedEnginePath() {
  static const EnginePath path = [] {
    const char* value = std::getenv("ZARVENDI_ENGINE_PATH");
    const std::string_view v = value ? value : "";
    if (v == "step") return EnginePath::Step;
    if (v == "portable") return EnginePath::Portable;
    if (v == "sse2") return EnginePath::Sse2;
    if (v == "avx2") return EnginePath::Avx2;
    return EnginePath::Best;
  }();
  return path;
}

}  // namespace zv
