// Draws the entries of a list of paths across the list's visible width, each shortened so
// that its file name stays visible (PathElider); the entries' texts stay the whole paths. An
// entry with a note (why a run did not convert it) shows the note after the path, in the
// right part of the row.
#pragma once

#include <QStyledItemDelegate>

namespace zv {

class PathItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The role of an entry's note.
  static constexpr int kNoteRole = Qt::UserRole + 2;

  // The text an entry shows at the width given, in the view's font.
  static QString ShownText(const QString& path, const QFontMetrics& fm, int width);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace zv
