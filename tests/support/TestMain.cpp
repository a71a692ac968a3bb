// The main of every GoogleTest program. A ZARVENDI_ENGINE_PATH that names no path stops the
// program before any test runs: a run meant for one path never tests another one instead.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/EnginePath.h"

int main(int argc, char** argv) {
  if (const std::string problem = zv::EnginePathProblem(); !problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 2;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
