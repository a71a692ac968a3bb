// The lines zarvendi-convert writes besides the converted text, one whole line at a time also
// when several files are converted at once: messages on standard error (after wiping the
// progress bar) and reports on standard output.
#pragma once

#include <string>
#include <string_view>

#include "platform/ErrnoText.h"
#include "platform/ShownName.h"

namespace zv::cli {

class ProgressBar;

// The bar that a message wipes first (nullptr: none).
void SetBar(ProgressBar* bar);
// "zarvendi-convert: LINE" on standard error.
void Say(const std::string& line);
// LINE on standard output.
void Print(const std::string& line);

}  // namespace zv::cli
