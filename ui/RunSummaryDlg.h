// The summary after a run in which files were skipped or failed: how many were converted,
// skipped and failed, each file that was not converted with its reason in a box the user can
// read, mark and copy, and the link to the target folder.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;

namespace zv {

class RunSummaryDlg : public QDialog {
  Q_OBJECT
 public:
  // notConverted: one entry per file, its path and its reason.
  RunSummaryDlg(QWidget* parent, int converted, int skipped, int failed,
                const QStringList& notConverted);

  QString Heading() const;
  QString Counts() const;
  QString Files() const;
  QLabel* Link() const { return m_link; }

 signals:
  void OpenFolder();

 private:
  QLabel* m_heading = nullptr;
  QLabel* m_counts = nullptr;
  QPlainTextEdit* m_files = nullptr;
  QLabel* m_link = nullptr;
};

}  // namespace zv
