/*
 * Hands out numbers for widgets from one process-wide map, locked in each method, and drops an
 * entry when its widget is destroyed.
 */
#include "ui/WindowTable.h"

#include <QHash>
#include <mutex>

namespace zv {
namespace {

struct Table {
  std::mutex mutex;
  QHash<WindowHandle, QPointer<QWidget>> windows;
  WindowHandle next = 0x1000;
};

Table& TheTable() {
  static Table t;
  return t;
}

}  // namespace

WindowHandle WindowTable::Register(QWidget* w) {
  Table& t = TheTable();
  WindowHandle h;
  {
    std::lock_guard lock(t.mutex);
    h = t.next++;
    // After 0xFFFFFFFF the counter wraps to 0, which must not be a handle, so numbering starts
    // again at 0x1000.
    if (t.next == 0) t.next = 0x1000;
    t.windows.insert(h, w);
  }
  QObject::connect(w, &QObject::destroyed, [h] { Unregister(h); });
  return h;
}

void WindowTable::Unregister(WindowHandle h) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  t.windows.remove(h);
}

QPointer<QWidget> WindowTable::Find(WindowHandle h) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  return t.windows.value(h);
}

}  // namespace zv
