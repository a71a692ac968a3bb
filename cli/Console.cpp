#include "cli/Console.h"

#include <algorithm>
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

std::string Shown(const std::string& name) {
  const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
  if (std::none_of(name.begin(), name.end(), control)) return name;
  std::string shown;
  bool plainOpen = false;  // inside '...'
  for (std::size_t i = 0; i < name.size();) {
    if (control(name[i])) {
      if (plainOpen) shown += '\'';
      plainOpen = false;
      shown += "$'";
      for (; i < name.size() && control(name[i]); ++i) {
        const char c = name[i];
        switch (c) {
          case '\n': shown += "\\n"; break;
          case '\t': shown += "\\t"; break;
          case '\r': shown += "\\r"; break;
          case '\a': shown += "\\a"; break;
          case '\b': shown += "\\b"; break;
          case '\f': shown += "\\f"; break;
          case '\v': shown += "\\v"; break;
          default: {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
            shown += octal;
          }
        }
      }
      shown += '\'';
      continue;
    }
    if (name[i] == '\'') {
      if (plainOpen) shown += '\'';
      plainOpen = false;
      shown += "\\'";
    } else {
      if (!plainOpen) shown += '\'';
      plainOpen = true;
      shown += name[i];
    }
    ++i;
  }
  if (plainOpen) shown += '\'';
  return shown;
}

}  // namespace zv::cli
