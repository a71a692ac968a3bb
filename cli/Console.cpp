/*
 * Both writers hold one mutex from the first character to the newline, so lines of different
 * threads cannot interleave; a message also ends the registered bar and flushes before letting go.
 */
#include "cli/Console.h"

#include <cstdio>
#include <mutex>

#include "cli/ProgressBar.h"

namespace zv::cli {

namespace {
std::mutex g_lines;
ProgressBar* g_bar = nullptr;
}  // namespace

void SetBar(ProgressBar* bar) { g_bar = bar; }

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
