/*
 * Fills the template's fields from the link on the first show, not in the constructor, because
 * m_pLink is set only after construction.
 */
#include "ui/HLinkPage.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "res/ControlIds.h"
#include "ui/HLink.h"

namespace zv {

CHLinkPage::CHLinkPage() : m_builder(*res::FindDialogTemplate(res::IDD_HLINK_PAGE), this) {}

void CHLinkPage::showEvent(QShowEvent* e) {
  if (!m_initialised) {
    m_initialised = true;
    OnInitDialog();
  }
  QWidget::showEvent(e);
}

void CHLinkPage::OnInitDialog() {
  if (!m_pLink) return;
  if (auto* text = ItemAs<QPlainTextEdit>(res::IDC_TEXT)) text->setPlainText(m_pLink->text());
  if (auto* url = ItemAs<QLineEdit>(res::IDC_URL)) {
    url->setText(m_pLink->GetURL());
    // setText leaves the cursor at the end, which would scroll a long target's beginning out of
    // view.
    url->setCursorPosition(0);
  }
}

}  // namespace zv
