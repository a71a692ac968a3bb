/*
 * Stacks the tab widget above the button box and sizes the dialog to fit them.
 */
#include "ui/HLinkSheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "res/StringTable.h"

namespace zv {

CHLinkSheet::CHLinkSheet(int captionId, QWidget* parent, int page)
    : QDialog(parent), m_tabs(new QTabWidget(this)), m_buttons(new QDialogButtonBox(this)) {
  const std::string_view caption = res::String(captionId);
  setWindowTitle(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // Tabs and buttons take over the page's font, which its builder has set.
  setFont(m_page.font());
  // addTab makes the tab widget the parent of a page that is a member. The page is destroyed
  // before the QDialog base deletes its children and leaves its parent then, so it is not deleted
  // twice.
  m_tabs->addTab(&m_page, m_page.windowTitle());
  m_tabs->setCurrentIndex(page);
  // No Apply and no Help: OK and Cancel, and both only close the sheet.
  m_buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
  m_buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
  connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_tabs);
  layout->addWidget(m_buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace zv
