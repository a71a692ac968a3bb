// The main dialog of the interactive mode: the list of source files, the target folder, the
// start of a conversion run with its progress bar, and cancelling it.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "engine/CancelFlag.h"
#include "engine/EngineHost.h"
#include "ui/TemplateDialog.h"

class QListWidget;
class QProgressBar;
class QThread;

namespace zv {

class CZarvendiDlg : public TemplateDialog {
  Q_OBJECT
 public:
  static constexpr int IDC_LIST = 1000;
  static constexpr int IDC_ADD = 1001;
  static constexpr int IDC_BROWSE = 1002;
  static constexpr int IDC_TARGET = 1003;
  static constexpr int IDC_COUNT = 1004;
  static constexpr int IDC_REMOVE = 1005;
  static constexpr int IDC_OPTIONS = 1006;
  static constexpr int IDC_PROGRESS = 1008;
  static constexpr unsigned IDM_ABOUTBOX = 0x0010;

  // The file picker: the full paths of the chosen files (empty when cancelled).
  using FilePicker =
      std::function<QStringList(QWidget* owner, const QString& startFolder, const QString& filter)>;
  // The folder picker: true and folder set to the choice, or false and folder unchanged.
  using FolderPicker = std::function<bool(QWidget* owner, QString& folder, const QString& title)>;
  // The About box (tests replace it).
  using AboutBox = std::function<void(QWidget* owner)>;

  explicit CZarvendiDlg(QWidget* parent = nullptr);
  ~CZarvendiDlg() override;

  QString m_strTargetFolder;
  QString m_strSourceFolder;
  std::int32_t m_nTargetIndex = 0;
  std::int32_t m_nSourceIndex = 0;
  // Written by the GUI thread only; read by the worker and the converter. Go at Start, Paused
  // while the cancel question is open (the run waits meanwhile), then Cancel or Go again.
  CancelFlag m_bCancelRequested{CancelState::Go};
  std::int32_t m_bRunning = 0;
  QString m_strCancelCaption;
  QIcon m_hIcon;

  void SetFilePicker(FilePicker picker) { m_pickFiles = std::move(picker); }
  void SetFolderPicker(FolderPicker picker) { m_pickFolder = std::move(picker); }
  void SetAboutBox(AboutBox about) { m_about = std::move(about); }

  // Handlers, in the order of the dialog's message table.
  void OnSysCommand(unsigned id);
  void OnBrowseTarget();
  void OnAddFiles();
  void OnRemoveSelected();
  void OnOptions();
  void OnOK();
  void OnCancel();
  std::int32_t OnRunFinished();

  // The folder picker with the dialog as owner (the seam, or the real picker).
  bool BrowseForFolder(QWidget* owner, QString& folder, const QString& title);

  // For the worker thread: each runs on the GUI thread, and the caller waits for it.
  int SendListCount();
  QString SendListText(int index);
  int SendListDelete(int index);  // the number of entries left
  QString SendItemText(int id);
  void SendSetItemText(int id, const QString& text);
  // The window handle of progress bar 1008 for the converter.
  WindowHandle ProgressWindow() const { return m_hProgress; }

  // Qt's filter form of a picker filter "Text|pattern|...||"; "*.*" matches every file.
  static QString QtFilter(const QString& filter);

  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }

 protected:
  void OnInitDialog() override;
  bool event(QEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  QListWidget* List() const;
  void EnableRunControls(bool enable);
  void ShowCount();
  template <class F>
  auto OnGuiThread(F f);

  // The cancel question or the note that a cancel is under way is open; the end of a run
  // that comes meanwhile waits for it to close (m_finishPending).
  bool m_asking = false;
  bool m_finishPending = false;
  FilePicker m_pickFiles;
  FolderPicker m_pickFolder;
  AboutBox m_about;
  WindowHandle m_hProgress = 0;
  QPointer<QThread> m_worker;
};

}  // namespace zv
