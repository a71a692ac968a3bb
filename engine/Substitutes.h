// Plain stand-ins for characters that a target encoding lacks, as a user who asks for
// substitution expects them: box drawing as - | +, guillemets as << >>, the euro sign as EUR,
// the ellipsis as ..., typographic quotes and dashes as their ASCII forms. Every stand-in is
// ASCII, so every target can write it.
#pragma once

#include <string_view>

namespace zv {

// The stand-in for cp: one of the table's, else "?".
std::string_view SubstituteFor(char32_t cp);

// The stand-in for bytes that are not UTF-8.
inline constexpr std::string_view kInvalidSubstitute = "?";

}  // namespace zv
