/*
 * Rewrites a name with control characters as adjoining quoted pieces that a shell joins into one
 * word. A single pass switches between '...' for plain runs, $'...' for control runs and \' for a
 * quote; plainOpen records whether a '...' must be closed first.
 */
#include "platform/ShownName.h"

#include <algorithm>
#include <cstdio>

namespace zv {

std::string ShownName(const std::string& name) {
  // Without the cast, bytes of UTF-8 letters would be negative where char is signed and count as
  // control characters.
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
    // Nothing can be escaped inside '...', so the run closes first: it's plus a newline becomes
    // 'it'\''s'$'\n'.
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

}  // namespace zv
