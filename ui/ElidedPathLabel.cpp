/*
 * Shortens the path afresh at each paint and tooltip request, so no shortened copy has to follow
 * changes of text or size.
 */
#include "ui/ElidedPathLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include "ui/PathElider.h"

namespace zv {

ElidedPathLabel::ElidedPathLabel(QWidget* parent) : QLabel(parent) {}

QString ElidedPathLabel::ShownText() const {
  // The margin counts on both sides: contents 200 wide with a margin of 4 leave 192, the width
  // paintEvent draws in.
  return PathElider::Elide(text(), fontMetrics(), contentsRect().width() - 2 * margin());
}

bool ElidedPathLabel::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    // Always the path as it is now, however often it changed since.
    if (!text().isEmpty())
      QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), text(), this);
    else
      QToolTip::hideText();
    // Handled here, so QLabel does not show its own toolTip().
    return true;
  }
  return QLabel::event(e);
}

void ElidedPathLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  drawFrame(&p);
  const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  const auto align = static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment()));
  style()->drawItemText(&p, r, align, palette(), isEnabled(), ShownText(), foregroundRole());
}

}  // namespace zv
