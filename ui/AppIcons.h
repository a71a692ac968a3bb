// The program's icon resources by number (128 program icon, 131 internet shortcut).
#pragma once

#include <QIcon>

namespace zv {

class AppIcons {
 public:
  // The icon of resource number id in all its sizes; a null icon for an unknown number.
  static QIcon Icon(int id);
};

}  // namespace zv
