// Shortens a path to a width so that its last part (the file name) stays whole: the folders
// before it lose their middle ("/home/anna/…/Texte/Brief.txt").
#pragma once

#include <QString>

class QFontMetrics;

namespace zv {

class PathElider {
 public:
  // The path itself when it fits; otherwise its folders elided in the middle before the
  // whole last part; when not even the last part fits, that part elided in the middle.
  static QString Elide(const QString& path, const QFontMetrics& fm, int width);
};

}  // namespace zv
