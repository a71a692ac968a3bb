// The table from 32-bit window handles to the program's own widgets, through which the
// engine's window messages (a progress position, the end of a run) reach them. A widget
// leaves the table when it is destroyed. Thread-safe; the widgets themselves may be touched
// on the GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/EngineHost.h"

namespace zv {

class WindowTable {
 public:
  // A new handle (never 0) for w.
  static WindowHandle Register(QWidget* w);
  static void Unregister(WindowHandle h);
  // The widget of h, or nullptr when h is unknown or its widget is gone.
  static QPointer<QWidget> Find(WindowHandle h);
};

}  // namespace zv
