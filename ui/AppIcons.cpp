/*
 * Builds an icon from the PNG files found in the resources for one number.
 */
#include "ui/AppIcons.h"

#include <QFile>

// Stands at global scope because Q_INIT_RESOURCE does not work inside a namespace.
static void InitZarvendiResources() { Q_INIT_RESOURCE(zarvendi); }

namespace zv {

QIcon AppIcons::Icon(int id) {
  static const bool loaded = (InitZarvendiResources(), true);
  (void)loaded;
  QIcon icon;
  for (int size : {16, 32, 48, 64}) {
    const QString path = QStringLiteral(":/zarvendi/icons/%1-%2.png").arg(id).arg(size);
    if (QFile::exists(path)) icon.addFile(path, QSize(size, size));
  }
  return icon;
}

}  // namespace zv
