/*
 * Measures the path in the given font and spends the width on the last part first; the folders get
 * only what remains.
 */
#include "ui/PathElider.h"

#include <QFontMetrics>

namespace zv {

QString PathElider::Elide(const QString& path, const QFontMetrics& fm, int width) {
  if (fm.horizontalAdvance(path) <= width) return path;
  const qsizetype slash = path.lastIndexOf(u'/');
  // Nothing to split: no slash, a file directly under the root, or a trailing slash.
  if (slash <= 0 || slash + 1 >= path.size()) return fm.elidedText(path, Qt::ElideMiddle, width);
  const QString name = path.mid(slash);  // "/Brief.txt"
  const int room = width - fm.horizontalAdvance(name);
  const QString ellipsis(QChar(0x2026));
  if (room >= fm.horizontalAdvance(ellipsis)) {
    QString folders = fm.elidedText(path.left(slash), Qt::ElideMiddle, room);
    if (folders.isEmpty()) folders = ellipsis;
    return folders + name;
  }
  return fm.elidedText(path.mid(slash + 1), Qt::ElideMiddle, width);
}

}  // namespace zv
