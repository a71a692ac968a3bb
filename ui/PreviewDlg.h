// The preview of a run: for each file, before anything is written, its detected form and
// encoding, how many letters would change, and the changed words with their lines, as
// zarvendi-convert --changes lists them. A file is read on a thread of its own, piece by
// piece and at most its first kPreviewBytes, so a large file neither blocks the dialog nor
// fills the memory. A marked word can be taken out of the conversion: it joins the keep-word
// list of the restore options, and the preview is made again.
//
// With repair on, the preview shows what the run's repair does first: the damage of a wrong
// reading that the look at the whole file finds (beside the form), the words the repair
// changes and each place it leaves as it was. The file is read through the repair piece by
// piece, its whole length for the look and the listing, then its first kPreviewBytes repaired
// for the rest of the preview.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/TextTypes.h"

class QLabel;
class QPushButton;
class QThread;
class QTreeWidget;
class QTreeWidgetItem;

namespace zv {

class PreviewDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr std::int64_t kPreviewBytes = 4 << 20;
  // The changed words listed for one file; the rest are counted.
  static constexpr int kListedWords = 500;

  struct Job {
    QStringList files;
    TextType from = TextTypes::Autodetect;
    TextType to = TextTypes::Windows;
    TextType sourceEncoding = TextTypes::Autodetect;
    TextType targetEncoding = TextTypes::Autodetect;
    bool capitals = false;
    bool swiss = false;
    QString keepWords;    // one a line
    bool repair = false;  // damage from a reading in the wrong encoding undone first
  };

  explicit PreviewDlg(QWidget* parent = nullptr);
  ~PreviewDlg() override;

  // Starts (or starts over) the preview of job's files.
  void Start(const Job& job);
  // Whether every file has been looked at.
  bool Done() const { return m_pending == 0; }
  // The keep-word list, with the words taken out here.
  QString KeepWords() const { return m_job.keepWords; }
  QTreeWidget* Tree() const { return m_tree; }
  QPushButton* KeepButton() const { return m_keep; }
  // Takes the word of the marked line out of the conversion; false when no word is marked.
  bool KeepMarkedWord();

 signals:
  void FileDone(int index);

 private:
  // One file's findings, reported from the thread.
  struct Found {
    QString form;
    std::uint64_t letters = 0;
    std::uint64_t words = 0;
    bool bounded = false;
    QString failure;
    QString damage;  // with repair: the chain the repair undoes, empty when the text has none
    std::uint64_t repaired = 0;  // words the repair changes
    std::uint64_t left = 0;      // places it leaves as they were
  };
  struct Word {
    std::uint64_t line;
    QString from;
    QString to;
  };
  void Stop();
  void Run(const Job& job, std::shared_ptr<std::atomic<bool>> stop);
  QStringList ReadRepaired(const QString& path, const std::atomic<bool>& stop, QByteArray& head,
                           Found& found);
  void AddWords(int file, const QList<Word>& words);
  void AddRows(int file, const QStringList& rows);
  void FinishFile(int file, const Found& found);

  Job m_job;
  QTreeWidget* m_tree = nullptr;
  QPushButton* m_keep = nullptr;
  QLabel* m_hint = nullptr;
  QPointer<QThread> m_thread;
  std::shared_ptr<std::atomic<bool>> m_stop;
  int m_pending = 0;
};

}  // namespace zv
