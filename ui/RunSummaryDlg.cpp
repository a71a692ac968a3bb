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

}  // namespace

RunSummaryDlg::RunSummaryDlg(QWidget* parent, int converted, int skipped, int failed,
                             const QStringList& notConverted)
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
  m_counts = new QLabel(Text(res::kSummaryCounts).arg(converted).arg(skipped).arg(failed), this);
  layout->addWidget(m_counts);
  auto* listLabel = new QLabel(Text(res::kSummaryListLabel), this);
  layout->addWidget(listLabel);
  m_files = new QPlainTextEdit(this);
  m_files->setReadOnly(true);
  m_files->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  m_files->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  m_files->setPlainText(notConverted.join(u'\n'));
  m_files->setTabChangesFocus(true);
  listLabel->setBuddy(m_files);
  layout->addWidget(m_files, 1);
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
  return m_heading->isVisibleTo(this) ? m_heading->text() : QString();
}
QString RunSummaryDlg::Counts() const { return m_counts->text(); }
QString RunSummaryDlg::Files() const { return m_files->toPlainText(); }

}  // namespace zv
