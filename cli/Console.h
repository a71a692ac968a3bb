// The lines zarvendi-convert writes besides the converted text, one whole line at a time also
// when several files are converted at once: messages on standard error (after wiping the
// progress bar) and reports on standard output.
#pragma once

#include <string>
#include <string_view>

#include "platform/ErrnoText.h"

namespace zv::cli {

class ProgressBar;

// The bar that a message wipes first (nullptr: none).
void SetBar(ProgressBar* bar);
// "zarvendi-convert: LINE" on standard error.
void Say(const std::string& line);
// LINE on standard output.
void Print(const std::string& line);
// A file name as a line shows it: unchanged, unless it holds a control character (C0 or DEL),
// which would break the line or reach the terminal. Such a name is quoted as the shell reads
// it back, as coreutils quotes it: 'a'$'\n''b.txt', the characters in $'...' as \n \t \033
// and so on, a ' in the plain parts as \'.
std::string Shown(const std::string& name);

}  // namespace zv::cli
