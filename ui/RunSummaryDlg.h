// The summary after a run in which files were skipped or failed: how many were converted,
// skipped and failed, each file that was not converted with its reason in a box the user can
// read, mark and copy, and the link to the target folder. Converted files whose repair left
// places as they were are named in a second box, shown only when there are some (and the
// first box only when there are files in it, or no such second one).
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;

namespace zv {

class RunSummaryDlg : public QDialog {
  Q_OBJECT
 public:
  // notConverted: one entry per file, its path and its reason; repairNotes: one per converted
  // file with places left unrepaired, its path and the note on them.
  RunSummaryDlg(QWidget* parent, int converted, int skipped, int failed,
                const QStringList& notConverted, const QStringList& repairNotes = {});

  QString Heading() const;
  QString Counts() const;
  QString Files() const;
  // The converted files with places left unrepaired; empty when the box is not shown.
  QString Repairs() const;
  QLabel* Link() const { return m_link; }

 signals:
  void OpenFolder();

 private:
  QLabel* m_heading = nullptr;
  QLabel* m_counts = nullptr;
  QPlainTextEdit* m_files = nullptr;
  QPlainTextEdit* m_repairs = nullptr;
  QLabel* m_link = nullptr;
};

}  // namespace zv
