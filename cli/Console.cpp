#include "cli/Console.h"

#include <cstdio>
#include <mutex>

#include "cli/ProgressBarHost.h"

namespace zv::cli {

namespace {
std::mutex g_lines;
ProgressBarHost* g_bar = nullptr;
}  // namespace

void SetBarHost(ProgressBarHost* host) { g_bar = host; }

void Say(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_lines);
  if (g_bar) g_bar->End();
  std::fprintf(stderr, "zarvendi-convert: %s\n", line.c_str());
  std::fflush(stderr);
}

void Print(const std::string& line) {
  std::lock_guard<std::mutex> lock(g_lines);
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace zv::cli
