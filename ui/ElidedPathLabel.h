// A static text that shows a path shortened to its width (PathElider: the last part stays
// whole) and the whole path as its tooltip. Its text() is the whole path, so whoever reads
// the control reads the path itself.
#pragma once

#include <QLabel>

namespace zv {

class ElidedPathLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ElidedPathLabel(QWidget* parent = nullptr);
  // The text as it is drawn at the current width.
  QString ShownText() const;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
};

}  // namespace zv
