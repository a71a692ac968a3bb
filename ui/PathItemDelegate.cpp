#include "ui/PathItemDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

#include "ui/PathElider.h"

namespace zv {
namespace {

// The row of an entry: from its left edge to the right edge of the view's visible area.
QRect RowRect(const QStyleOptionViewItem& option) {
  QRect r = option.rect;
  if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
    r.setRight(std::max(r.left(), view->viewport()->rect().right()));
  return r;
}

}  // namespace

QString PathItemDelegate::ShownText(const QString& path, const QFontMetrics& fm, int width) {
  return PathElider::Elide(path, fm, width);
}

void PathItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  opt.rect = RowRect(option);
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
  // The style's own text margins are kept: the text is shortened to the room inside them.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const QString note = index.data(kNoteRole).toString();
  // With a note the path keeps a little more than half of the room, the note the rest.
  const int pathRoom = note.isEmpty() ? text.width() - 2 * margin : text.width() * 11 / 20;
  opt.text = ShownText(opt.text, opt.fontMetrics, pathRoom);
  opt.textElideMode = Qt::ElideNone;
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
  if (note.isEmpty()) return;
  const int used =
      opt.fontMetrics.horizontalAdvance(opt.text) + 3 * margin + opt.fontMetrics.averageCharWidth();
  QRect noteRect(text.left() + used, text.top(), text.width() - used - margin, text.height());
  if (noteRect.width() <= 0) return;
  painter->save();
  painter->setPen(opt.palette.color(
      opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
  painter->drawText(noteRect, Qt::AlignLeft | Qt::AlignVCenter,
                    opt.fontMetrics.elidedText(note, Qt::ElideRight, noteRect.width()));
  painter->restore();
}

QSize PathItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  // Never wider than the visible area: the list needs no horizontal scroll bar.
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
    size.setWidth(std::min(size.width(), view->viewport()->width()));
  return size;
}

}  // namespace zv
