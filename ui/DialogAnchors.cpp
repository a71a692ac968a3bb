/*
 * Measures how far the host has grown or shrunk since construction and shifts or stretches the
 * anchored controls by that amount whenever it is resized. Controls must be anchored while the
 * host still has its first size.
 */
#include "ui/DialogAnchors.h"

#include <QEvent>
#include <QWidget>

namespace zv {

DialogAnchors::DialogAnchors(QWidget* host) : QObject(host), m_host(host), m_base(host->size()) {
  host->installEventFilter(this);
}

void DialogAnchors::Anchor(QWidget* w, int edges) {
  if (w) m_entries.push_back({w, w->geometry(), edges});
}

void DialogAnchors::Apply() {
  // The growth is taken from the first size, not the previous one, so the rounding of halved odd
  // values does not add up over many resizes.
  const int dx = m_host->width() - m_base.width();
  const int dy = m_host->height() - m_base.height();
  // One axis: the new start and length of a span anchored to its low and/or high edge.
  const auto place = [](int start, int length, int delta, bool low, bool high) {
    if (low && high) return std::pair{start, std::max(0, length + delta)};
    if (high) return std::pair{start + delta, length};
    if (low) return std::pair{start, length};
    return std::pair{start + delta / 2, length};
  };
  for (const Entry& e : m_entries) {
    const auto [x, w] = place(e.base.x(), e.base.width(), dx, e.edges & Left, e.edges & Right);
    const auto [y, h] = place(e.base.y(), e.base.height(), dy, e.edges & Top, e.edges & Bottom);
    e.widget->setGeometry(x, y, w, h);
  }
}

bool DialogAnchors::eventFilter(QObject* o, QEvent* e) {
  if (o == m_host && e->type() == QEvent::Resize) Apply();
  return QObject::eventFilter(o, e);
}

}  // namespace zv
