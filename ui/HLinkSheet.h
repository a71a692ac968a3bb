// The modal properties sheet of a link: one tab, "General", with OK and Cancel, both of which
// only close it.
#pragma once

#include <QDialog>

#include "ui/HLinkPage.h"

class QDialogButtonBox;
class QTabWidget;

namespace zv {

class CHLinkSheet : public QDialog {
  Q_OBJECT
 public:
  // caption: a string-table number; page: the tab shown first.
  CHLinkSheet(int captionId, QWidget* parent, int page);

  CHLinkPage m_page;

  QTabWidget* Tabs() const { return m_tabs; }
  QDialogButtonBox* Buttons() const { return m_buttons; }

 private:
  QTabWidget* m_tabs;
  QDialogButtonBox* m_buttons;
};

}  // namespace zv
