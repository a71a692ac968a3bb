/*
 * Moves the options between the dialog's public members and its controls, with one function for
 * both directions. Initialising fills the controls from the members, so a caller sets them
 * beforehand; accepting checks the word list and only then writes the controls back. A refused
 * list leaves the members as they were and the dialog open.
 */
#include "ui/OptionsDlg.h"

#include <QComboBox>
#include <QPlainTextEdit>

#include "engine/restore/KeepWords.h"
#include "res/DesktopTexts.h"
#include "ui/AppMessageBox.h"

namespace zv {
namespace {

// A stored index outside the list, such as -1, or 7 among five entries, selects the first entry
// instead of leaving the box blank.
void ExchangeCombo(bool save, QComboBox* combo, std::int32_t& value) {
  if (!combo) return;
  if (save)
    value = combo->currentIndex();
  else
    combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : 0);
}

}  // namespace

COptionsDlg::COptionsDlg(QWidget* parent) : TemplateDialog(res::IDD_OPTIONS, parent) {
  // Tab leaves the word list, as it leaves every other control.
  if (auto* words = ItemAs<QPlainTextEdit>(res::IDC_KEEP_WORDS)) words->setTabChangesFocus(true);
}

void COptionsDlg::DoDataExchange(bool save) {
  ExchangeRadio(save, kTargetGroup, m_nTargetIndex);
  ExchangeRadio(save, kSourceGroup, m_nSourceIndex);
  ExchangeCheck(save, res::IDC_CAPITALS, m_capitals);
  ExchangeCheck(save, res::IDC_SWISS, m_swiss);
  ExchangeCheck(save, res::IDC_REPAIR, m_repair);
  ExchangeCombo(save, ItemAs<QComboBox>(res::IDC_SOURCE_ENCODING), m_sourceEncoding);
  ExchangeCombo(save, ItemAs<QComboBox>(res::IDC_TARGET_ENCODING), m_targetEncoding);
  ExchangeCombo(save, ItemAs<QComboBox>(res::IDC_OVERWRITE), m_overwrite);
  if (auto* words = ItemAs<QPlainTextEdit>(res::IDC_KEEP_WORDS)) {
    if (save)
      m_keepWords = words->toPlainText();
    else
      words->setPlainText(m_keepWords);
  }
}

void COptionsDlg::OnInitDialog() { DoDataExchange(false); }

void COptionsDlg::accept() {
  // A word list the restoration could not use is refused with its line, before anything
  // is taken over.
  if (auto* words = ItemAs<QPlainTextEdit>(res::IDC_KEEP_WORDS)) {
    KeepWords check;
    std::size_t bad = 0;
    if (!check.AddList(words->toPlainText().toStdString(), &bad)) {
      const std::string_view t = res::kBadKeepWord;
      AppMessageBox::Show(this,
                          QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())).arg(bad),
                          QMessageBox::Warning);
      words->setFocus();
      return;
    }
  }
  // The members are filled before the base class accepts, so whoever is told of the acceptance
  // reads the new values.
  DoDataExchange(true);
  TemplateDialog::accept();
}

}  // namespace zv
