// The values that the interactive mode hands to the main dialog before it is shown and takes
// back after it has closed: the four choices, the window's size and the two choices for
// restoring a transliterated source.
#pragma once

#include <cstdint>
#include <string>

namespace zv {

struct DialogSettings {
  std::string strSourceFolder;  // folder from which files were last added
  std::string strTargetFolder;  // target folder
  std::int32_t nSourceIndex = 0;  // source option index, 0-6 (6 UTF-8)
  std::int32_t nTargetIndex = 1;  // target option index, 0-5 (5 UTF-8)
  // The main dialog's size in pixels; 0 (or anything below the dialog's own size) means the
  // size of its template.
  std::int32_t nWindowWidth = 0;
  std::int32_t nWindowHeight = 0;
  bool bCapitals = false;  // words in capitals restored too
  bool bSwiss = false;     // Swiss text: no ß
  bool operator==(const DialogSettings&) const = default;
};

}  // namespace zv
