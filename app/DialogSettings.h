// The values that the interactive mode hands to the main dialog before it is shown and takes
// back after it has closed: the four choices, the window's size and the two choices for
// restoring a transliterated source, the encodings of a transliteration, what to do with an
// existing target, the keep-word list and the list of files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zv {

struct DialogSettings {
  std::string sourceFolder;      // folder from which files were last added
  std::string targetFolder;      // target folder
  std::int32_t sourceIndex = 0;  // source option index, 0-6 (6 UTF-8)
  std::int32_t targetIndex = 1;  // target option index, 0-5 (5 UTF-8)
  // The main dialog's size in pixels; 0 (or anything below the dialog's own size) means the
  // size of its template.
  std::int32_t windowWidth = 0;
  std::int32_t windowHeight = 0;
  bool capitals = false;  // words in capitals restored too
  bool swiss = false;     // Swiss text: no ß
  // The encoding of a transliterated source and target: 0 found from the text (the target:
  // as the source), 1 DOS, 2 Windows, 3 Mac-OS, 4 UTF-8.
  std::int32_t sourceEncoding = 0;
  std::int32_t targetEncoding = 0;
  std::int32_t overwrite = 0;          // an existing target: 0 ask, 1 overwrite, 2 skip
  std::string keepWords;               // words that keep their pairs, one a line
  std::vector<std::string> listFiles;  // the list of source files, kept across starts
  bool repair = false;                 // damage from a reading in the wrong encoding undone first
  bool operator==(const DialogSettings&) const = default;
};

}  // namespace zv
