// Keeps the controls of a resizable dialog at their distances from the edges they are
// anchored to: anchored to left and right, a control grows with the width; to the right
// only, it moves with the right edge; to neither, it stays centred. The same vertically.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace zv {

class DialogAnchors : public QObject {
  Q_OBJECT
 public:
  enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8 };

  // Follows host's size from now on; the controls' geometries at the first Anchor() call are
  // those of host at its current size.
  explicit DialogAnchors(QWidget* host);

  // Anchors w (a child of host) at its present geometry to edges (a set of Edge).
  void Anchor(QWidget* w, int edges);
  // Places every anchored control for the host's present size.
  void Apply();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  struct Entry {
    QWidget* widget;
    QRect base;
    int edges;
  };
  QWidget* m_host;
  QSize m_base;
  std::vector<Entry> m_entries;
};

}  // namespace zv
