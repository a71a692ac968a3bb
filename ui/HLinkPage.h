// The only page of the link properties sheet ("General"): the link's visible text and its
// target, each in a read-only field that scrolls sideways instead of wrapping.
#pragma once

#include <QWidget>

#include "ui/DialogBuilder.h"

namespace zv {

class CHLink;

class CHLinkPage : public QWidget {
  Q_OBJECT
 public:
  CHLinkPage();

  QWidget* Item(int id) const { return m_builder.Control(id); }
  template <class T>
  T* ItemAs(int id) const {
    return qobject_cast<T*>(Item(id));
  }

  // Set by the caller before the sheet is shown; not owned.
  CHLink* m_pLink = nullptr;

 protected:
  void OnInitDialog();
  void showEvent(QShowEvent* e) override;

 private:
  DialogBuilder m_builder;
  bool m_initialised = false;
};

}  // namespace zv
