/*
 * Builds the whole dialog in its constructor from final counts and lists; nothing is updated
 * afterwards. The heading and both list boxes are created in any case and only hidden when they
 * have nothing to show, so the text accessors need no null checks. A click on the link leaves
 * through the signal OpenFolder and does not close the dialog.
 */
#include "ui/RunSummaryDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "res/DesktopTexts.h"
#include "res/DialogTemplates.h"
#include "ui/AppIcons.h"

namespace zv {
namespace {

QString Text(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A labelled box of entries that the user can read, mark and copy.
QPlainTextEdit* AddList(QWidget* owner, QVBoxLayout* layout, std::string_view label,
                        const QStringList& entries, bool shown) {
  auto* listLabel = new QLabel(Text(label), owner);
  layout->addWidget(listLabel);
  auto* box = new QPlainTextEdit(owner);
  box->setReadOnly(true);
  box->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  box->setPlainText(entries.join(u'\n'));
  box->setTabChangesFocus(true);
  listLabel->setBuddy(box);
  layout->addWidget(box, 1);
  // Label and box are switched together; hidden widgets take no room, so a single visible box gets
  // all the stretch.
  listLabel->setVisible(shown);
  box->setVisible(shown);
  return box;
}

}  // namespace

RunSummaryDlg::RunSummaryDlg(QWidget* parent, int converted, int skipped, int failed,
                             const QStringList& notConverted, const QStringList& repairNotes)
    : QDialog(parent) {
  setObjectName(QStringLiteral("runSummary"));
  setWindowTitle(Text(res::kSummaryCaption));
  setWindowIcon(AppIcons::Icon(res::IDR_MAINFRAME));
  auto* layout = new QVBoxLayout(this);
  m_heading = new QLabel(
      failed == 1 ? Text(res::kSummaryOneError) : Text(res::kSummaryErrors).arg(failed), this);
  QFont bold = m_heading->font();
  bold.setBold(true);
  m_heading->setFont(bold);
  m_heading->setVisible(failed > 0);
  layout->addWidget(m_heading);
  // Each arg() fills the lowest numbered place still open, so these calls must keep the order
  // converted, skipped, failed.
  m_counts = new QLabel(Text(res::kSummaryCounts).arg(converted).arg(skipped).arg(failed), this);
  layout->addWidget(m_counts);
  m_files = AddList(this, layout, res::kSummaryListLabel, notConverted,
                    !notConverted.isEmpty() || repairNotes.isEmpty());
  m_repairs = AddList(this, layout, res::kSummaryRepairLabel, repairNotes, !repairNotes.isEmpty());
  // The link's target is only a marker: linkActivated passes it on, but OpenFolder takes no
  // argument and drops it.
  m_link = new QLabel(
      QStringLiteral("<a href=\"open\">%1</a>").arg(Text(res::kOpenTarget).toHtmlEscaped()), this);
  m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  m_link->setFocusPolicy(Qt::StrongFocus);
  m_link->setStyleSheet(QStringLiteral("QLabel:focus { border: 1px dotted palette(highlight); }"));
  connect(m_link, &QLabel::linkActivated, this, &RunSummaryDlg::OpenFolder);
  layout->addWidget(m_link);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton(Text(res::kClose), QDialogButtonBox::AcceptRole);
  close->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  resize(fontMetrics().averageCharWidth() * 80, fontMetrics().height() * 22);
}

QString RunSummaryDlg::Heading() const {
  // isVisibleTo() gives the right answer even before the dialog is shown, when isVisible() would
  // still be false.
  return m_heading->isVisibleTo(this) ? m_heading->text() : QString();
}
QString RunSummaryDlg::Counts() const { return m_counts->text(); }
// Needs no visibility test: the first box is hidden only when its list is empty.
QString RunSummaryDlg::Files() const { return m_files->toPlainText(); }
QString RunSummaryDlg::Repairs() const {
  return m_repairs->isVisibleTo(this) ? m_repairs->toPlainText() : QString();
}

}  // namespace zv
