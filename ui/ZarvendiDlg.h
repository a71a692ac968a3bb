// The main dialog of the interactive mode: the list of source files, the target folder, the
// start of a conversion run with its progress bar, and cancelling it. Around the template:
// the window can be resized (list and target folder grow), files and folders dropped on the
// list are added, Delete removes the marked entries, a status line shows the run's file and
// phase and then its summary with a link to the target folder, and a menu button at the
// lower right edge carries the entry of the About box.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/CancelFlag.h"
#include "engine/restore/KeepWords.h"
#include "engine/restore/RestoreOptions.h"
#include "platform/EngineHost.h"
#include "ui/ConvertFilesThread.h"
#include "ui/RunSummaryDlg.h"
#include "ui/TemplateDialog.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QProgressBar;
class QThread;
class QToolButton;

namespace zv {

class RunHost;

class CZarvendiDlg : public TemplateDialog {
  Q_OBJECT
 public:
  static constexpr unsigned IDM_ABOUTBOX = 0x0010;

  // The file picker: the full paths of the chosen files (empty when cancelled).
  using FilePicker =
      std::function<QStringList(QWidget* owner, const QString& startFolder, const QString& filter)>;
  // The folder picker: true and folder set to the choice, or false and folder unchanged.
  using FolderPicker = std::function<bool(QWidget* owner, QString& folder, const QString& title)>;
  // The About box (tests replace it).
  using AboutBox = std::function<void(QWidget* owner)>;
  // Opens a folder in the desktop's file manager (tests replace it); true on success.
  using FolderOpener = std::function<bool(const QUrl& folder)>;

  explicit CZarvendiDlg(QWidget* parent = nullptr);
  ~CZarvendiDlg() override;

  QString m_strTargetFolder;
  QString m_strSourceFolder;
  std::int32_t m_nTargetIndex = 0;
  std::int32_t m_nSourceIndex = 0;
  // The options dialog's choices for restoring a transliterated source, for every file of a run.
  bool m_capitals = false;
  bool m_swiss = false;
  // Every file of a run is repaired first where a program read it in the wrong encoding.
  bool m_repair = false;
  // The encoding of a transliterated source and target (0 found from the text / as the
  // source, 1 DOS, 2 Windows, 3 Mac-OS, 4 UTF-8), what to do with an existing target
  // (RunHost::Overwrite) and the words that keep their pairs, one a line.
  std::int32_t m_sourceEncoding = 0;
  std::int32_t m_targetEncoding = 0;
  std::int32_t m_overwrite = 0;
  QString m_keepWords;
  // Written by the GUI thread only; read by the worker and the converter. Go at Start, Paused
  // while the cancel question is open (the run waits meanwhile), then Cancel or Go again.
  CancelFlag m_bCancelRequested{CancelState::Go};
  std::int32_t m_bRunning = 0;
  QString m_strCancelCaption;
  QIcon m_hIcon;

  void SetFilePicker(FilePicker picker) { m_pickFiles = std::move(picker); }
  void SetFolderPicker(FolderPicker picker) { m_pickFolder = std::move(picker); }
  void SetAboutBox(AboutBox about) { m_about = std::move(about); }
  void SetFolderOpener(FolderOpener opener) { m_openFolder = std::move(opener); }

  // Adds files to the list as "Hinzufügen" adds the files chosen in its picker (and remembers
  // their folder the same way). A folder brings the files directly inside it, by name: not
  // those of its subfolders and no hidden ones, as the picker shows a folder. A relative path
  // is taken from the current folder. Dropped files and "zarvendi --open" come this way.
  // A file already listed (the same file by device and inode, whatever path names it) is not
  // listed again.
  void AddPaths(const QStringList& paths);
  // The listed paths, in order.
  QStringList Paths() const;

  // The status line above the progress bar: during a run the file's number and the phase,
  // after it the summary with the link to the target folder. StatusText() is its text
  // without the link.
  QLabel* StatusLine() const { return m_status; }
  QString StatusText() const { return m_statusText; }
  // The menu button at the lower right edge; its menu is the dialog's context menu.
  QToolButton* MenuButton() const { return m_menuButton; }

  // Handlers, in the order of the dialog's message table.
  void OnSysCommand(unsigned id);
  void OnBrowseTarget();
  void OnAddFiles();
  void OnRemoveSelected();
  void OnOptions();
  void OnPreview();
  void OnRemoveAll();
  void OnOK();
  void OnCancel();
  std::int32_t OnRunFinished();

  // The folder picker with the dialog as owner (the seam, or the real picker).
  bool BrowseForFolder(QWidget* owner, QString& folder, const QString& title);

  // For the worker thread: each runs on the GUI thread, and the caller waits for it.
  int SendListCount();
  QString SendListText(int index);
  // A file's conversion starts: the next entry of the run; detecting when the engine first
  // detects the source type (a pass of its own before the conversion pass).
  void SendFileStarted(int row, bool detecting);
  // A file's run ended: a converted entry leaves the list, another is marked with its reason.
  // For a converted file, reason is the note on the places its repair left (empty: none).
  void SendFileDone(int row, ConvertFilesThread::Outcome outcome, const QString& reason);
  QString SendItemText(int id);
  void SendSetItemText(int id, const QString& text);
  // The window handle of the progress bar (IDC_PROGRESS) for the converter.
  WindowHandle ProgressWindow() const { return m_progressWindow; }
  // The window the converter moves for the present file (hidden); the visible bar shows the
  // whole run, by the bytes of its files.
  WindowHandle FileProgressWindow() const { return m_fileProgressWindow; }
  // The engine's host of the present run (nullptr outside a run).
  RunHost* RunEngineHost() const { return m_runHost.get(); }
  // The restore options of the run; the keep-word list lives as long as the dialog.
  RestoreOptions RunRestoreOptions() const;
  // The summary of the last run that skipped or failed files or left places unrepaired
  // (nullptr when there is none).
  RunSummaryDlg* Summary() const { return m_summary; }
  // The state and reason of an entry after a run (Converted for an unmarked one).
  static ConvertFilesThread::Outcome EntryOutcome(const QListWidgetItem* item);
  static QString EntryReason(const QListWidgetItem* item);

  // Qt's filter form of a picker filter "Text|pattern|...||"; "*.*" matches every file.
  static QString QtFilter(const QString& filter);

  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }

 signals:
  // The status line shows a new text (as StatusText() gives it).
  void StatusShown(const QString& text);

 protected:
  void OnInitDialog() override;
  bool event(QEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QListWidget* List() const;
  void SetUpDesktop();
  void AddChosenFiles(const QStringList& chosen);
  void ShowMenu(const QPoint& globalPos);
  void ShowStatus(const QString& text, bool withLink);
  void ShowRunStatus();
  void OnProgressMoved(int value);
  void EnableRunControls(bool enable);
  void ShowCount();
  // The options dialog with the dialog's choices; true (and the choices taken) on OK.
  bool AskOptions();
  void WarnUnlessWritable(const QString& folder);
  void OpenTargetFolder();
  template <class F>
  auto OnGuiThread(F f);

  // The cancel question or the note that a cancel is under way is open; the end of a run
  // that comes meanwhile waits for it to close (m_finishPending).
  bool m_asking = false;
  bool m_finishPending = false;
  FilePicker m_pickFiles;
  FolderPicker m_pickFolder;
  AboutBox m_about;
  FolderOpener m_openFolder;
  QMenu* m_menu = nullptr;
  QToolButton* m_menuButton = nullptr;
  QLabel* m_status = nullptr;
  QString m_statusText;
  // The run: its files at Start, whether the engine is in the detection pass of the present
  // file, and whether the progress bar has moved in the present pass.
  int m_runFiles = 0;
  bool m_detecting = false;
  bool m_passMoved = false;
  WindowHandle m_progressWindow = 0;
  QProgressBar* m_fileBar = nullptr;
  WindowHandle m_fileProgressWindow = 0;
  // The bytes of the run's files, of those done, and of the present one.
  qint64 m_runBytes = 0;
  qint64 m_doneBytes = 0;
  qint64 m_fileBytes = 0;
  int m_fileNumber = 0;
  QString m_fileName;
  bool m_fileHalf = false;  // the present file has a detection pass before its conversion
  int m_converted = 0;
  int m_skipped = 0;
  int m_failed = 0;
  // The files not converted, with their reasons, and the converted ones with the places their
  // repair left, for the summary.
  QStringList m_notConverted;
  QStringList m_repairNotes;
  KeepWords m_keep;
  std::unique_ptr<RunHost> m_runHost;
  IEngineHost* m_hostBeforeRun = nullptr;
  QPointer<RunSummaryDlg> m_summary;
  QPointer<QThread> m_worker;
};

}  // namespace zv
