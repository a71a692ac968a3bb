// A file name as the one-line messages of every front end show it (zarvendi-convert's lines,
// the failure texts of TargetFile and AtomicFile, which libzarvendi's callers see as well).
#pragma once

#include <string>

namespace zv {

// Unchanged, unless the name holds a control character (C0 or DEL), which would break the
// line or reach the terminal. Such a name is quoted as the shell reads it back, as coreutils
// quotes it: 'a'$'\n''b.txt', the characters in $'...' as \n \t \033 and so on, a ' in the
// plain parts as \'.
std::string ShownName(const std::string& name);

}  // namespace zv
