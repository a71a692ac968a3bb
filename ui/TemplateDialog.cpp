/*
 * Ties the controls built from a template to the dialog's life. The constructor wires the closing
 * buttons, the text and exchange methods look controls up by number and leave a missing one alone,
 * and the first show event runs OnInitDialog, where a derived dialog can fill its controls.
 */
#include "ui/TemplateDialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace zv {

namespace {
// The id must name an existing template, since the builder is given a reference to it.
const res::DialogTemplate& TemplateOf(int id) {
  const res::DialogTemplate* t = res::FindDialogTemplate(id);
  Q_ASSERT_X(t, "TemplateDialog", "unknown dialog template");
  return *t;
}
}  // namespace

TemplateDialog::TemplateDialog(int templateId, QWidget* parent,
                               const DialogBuilder::LabelFactory& makeLabel)
    : QDialog(parent), m_builder(TemplateOf(templateId), this, makeLabel) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // A visible focus on every stop: a read-only text box shows none of its own in some styles.
  setStyleSheet(QStringLiteral("QPlainTextEdit:focus { border: 1px solid palette(highlight); }"));
  // The lambda calls the virtual accept() at click time, so a derived class's override is used; a
  // template without this button is simply not wired.
  if (auto* ok = ItemAs<QAbstractButton>(res::IDOK))
    connect(ok, &QAbstractButton::clicked, this, [this] { accept(); });
  if (auto* cancel = ItemAs<QAbstractButton>(res::IDCANCEL))
    connect(cancel, &QAbstractButton::clicked, this, [this] { reject(); });
}

QString TemplateDialog::ItemText(int id) const {
  QWidget* w = Item(id);
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText();
  return w ? w->windowTitle() : QString();
}

void TemplateDialog::SetItemText(int id, const QString& text) {
  QWidget* w = Item(id);
  if (auto* l = qobject_cast<QLabel*>(w))
    l->setText(text);
  else if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(text);
  else if (auto* line = qobject_cast<QLineEdit*>(w))
    line->setText(text);
  else if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
    edit->setPlainText(text);
}

void TemplateDialog::ExchangeRadio(bool save, int firstId, std::int32_t& value) {
  QButtonGroup* group = m_builder.RadioGroup(firstId);
  if (!group) return;
  if (save) {
    value = -1;
    if (group->checkedButton()) value = group->id(group->checkedButton());
    return;
  }
  // An exclusive group will not let its checked button be cleared.
  group->setExclusive(false);
  // With value 1 the button with id 1 ends checked and the others cleared; -1, the value saved for
  // no choice, clears them all.
  for (QAbstractButton* b : group->buttons()) b->setChecked(group->id(b) == value);
  group->setExclusive(true);
}

void TemplateDialog::ExchangeCheck(bool save, int id, bool& value) {
  auto* box = ItemAs<QAbstractButton>(id);
  if (!box) return;
  if (save)
    value = box->isChecked();
  else
    box->setChecked(value);
}

void TemplateDialog::accept() { done(res::IDOK); }

// QDialog's own reject() would end with 0 instead of IDCANCEL.
void TemplateDialog::reject() { done(res::IDCANCEL); }

void TemplateDialog::showEvent(QShowEvent* e) {
  // The flag is set first, so a show event raised inside OnInitDialog does not run it again, and a
  // later show keeps what the user entered. The constructor could not make this call, as the
  // derived part does not exist yet.
  if (!m_initialised) {
    m_initialised = true;
    OnInitDialog();
  }
  QDialog::showEvent(e);
}

}  // namespace zv
