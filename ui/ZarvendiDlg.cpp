#include "ui/ZarvendiDlg.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QThread>
#include <algorithm>
#include <utility>

#include "res/StringTable.h"
#include "ui/AboutDlg.h"
#include "ui/AppIcons.h"
#include "ui/AppMessageBox.h"
#include "ui/ConvertFilesThread.h"
#include "ui/OptionsDlg.h"
#include "ui/WindowMessageEvent.h"
#include "ui/WindowTable.h"

namespace zv {
namespace {

QString Str(int id) {
  const std::string_view s = res::String(id);
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

constexpr const char* kCancelQuestion = "Bearbeitung wirklich abbrechen ?";
constexpr const char* kCancelUnderWay =
    "Die Unterbrechung der laufenden Bearbeitung ist bereits im Gange...";

// The controls disabled during a run, in the order in which they are switched.
constexpr int kRunControls[] = {CZarvendiDlg::IDC_LIST, CZarvendiDlg::IDC_ADD,
                                CZarvendiDlg::IDC_REMOVE, CZarvendiDlg::IDC_BROWSE, res::IDOK,
                                CZarvendiDlg::IDC_OPTIONS};

}  // namespace

CZarvendiDlg::CZarvendiDlg(QWidget* parent)
    : TemplateDialog(res::IDD_ZARVENDI_DIALOG, parent), m_hIcon(AppIcons::Icon(res::IDR_MAINFRAME)) {
  // The dialog stands alone on the task bar, as the program's main window.
  setWindowFlag(Qt::Window, true);
  m_pickFiles = [](QWidget* owner, const QString& start, const QString& filter) {
    return QFileDialog::getOpenFileNames(owner, QString(), start, filter);
  };
  m_pickFolder = [](QWidget* owner, QString& folder, const QString& title) {
    const QString chosen = QFileDialog::getExistingDirectory(owner, title, folder);
    if (chosen.isEmpty()) return false;
    folder = chosen;
    return true;
  };
  m_about = [](QWidget* owner) {
    CAboutDlg about(owner);
    about.exec();
  };
  if (auto* add = ItemAs<QAbstractButton>(IDC_ADD))
    connect(add, &QAbstractButton::clicked, this, &CZarvendiDlg::OnAddFiles);
  if (auto* remove = ItemAs<QAbstractButton>(IDC_REMOVE))
    connect(remove, &QAbstractButton::clicked, this, &CZarvendiDlg::OnRemoveSelected);
  if (auto* browse = ItemAs<QAbstractButton>(IDC_BROWSE))
    connect(browse, &QAbstractButton::clicked, this, &CZarvendiDlg::OnBrowseTarget);
  if (auto* options = ItemAs<QAbstractButton>(IDC_OPTIONS))
    connect(options, &QAbstractButton::clicked, this, &CZarvendiDlg::OnOptions);
  m_hProgress = WindowTable::Register(Item(IDC_PROGRESS));
}

CZarvendiDlg::~CZarvendiDlg() {
  // Only an idle dialog closes; a dialog destroyed during a run still lets its worker end,
  // serving the worker's calls meanwhile.
  if (m_worker && m_worker->isRunning()) {
    SetCancelState(m_bCancelRequested, CancelState::Cancel);
    while (m_worker && !m_worker->wait(10)) QCoreApplication::processEvents();
  }
}

QListWidget* CZarvendiDlg::List() const { return ItemAs<QListWidget>(IDC_LIST); }

void CZarvendiDlg::OnInitDialog() {
  // The window has no system menu here: its entry for the About box is the first entry of
  // the dialog's context menu (right click on the dialog, the menu key, Shift+F10) and F1.
  const QString about = Str(res::IDS_ABOUTBOX);
  if (!about.isEmpty()) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(shortcut, &QShortcut::activated, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
  }
  setWindowIcon(m_hIcon);
  SetItemText(IDC_COUNT, QStringLiteral("0"));
  SetItemText(IDC_TARGET, m_strTargetFolder);
  ItemAs<QProgressBar>(IDC_PROGRESS)->setValue(0);
}

void CZarvendiDlg::contextMenuEvent(QContextMenuEvent* e) {
  const QString about = Str(res::IDS_ABOUTBOX);
  if (about.isEmpty()) return QDialog::contextMenuEvent(e);
  QMenu menu(this);
  QAction* entry = menu.addAction(about);
  entry->setShortcut(QKeySequence(Qt::Key_F1));
  if (menu.exec(e->globalPos()) == entry) OnSysCommand(IDM_ABOUTBOX);
}

void CZarvendiDlg::OnSysCommand(unsigned id) {
  if ((id & 0xFFF0) == IDM_ABOUTBOX && m_about) m_about(this);
}

bool CZarvendiDlg::BrowseForFolder(QWidget* owner, QString& folder, const QString& title) {
  if (!m_pickFolder) return false;
  QString chosen = folder;
  if (!m_pickFolder(owner, chosen, title) || chosen.isEmpty()) return false;
  folder = chosen;
  return true;
}

void CZarvendiDlg::OnBrowseTarget() {
  QString folder = m_strTargetFolder;
  if (BrowseForFolder(this, folder, QString())) m_strTargetFolder = folder;
  SetItemText(IDC_TARGET, m_strTargetFolder);
}

QString CZarvendiDlg::QtFilter(const QString& filter) {
  const QStringList parts = filter.split(u'|', Qt::SkipEmptyParts);
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString text = parts[i];
    QString pattern = parts[i + 1];
    pattern.replace(u';', u' ');
    // "*.*" means every file; on this system a name need not contain a dot.
    text.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
    pattern.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    out << (text.contains(u'(') ? text : QStringLiteral("%1 (%2)").arg(text, pattern));
  }
  return out.join(QStringLiteral(";;"));
}

void CZarvendiDlg::OnAddFiles() {
  const QString filter = QtFilter(Str(res::IDS_FILTER));
  if (!m_pickFiles) return;
  // The picker opens in the folder from which files were last added.
  const QStringList chosen = m_pickFiles(this, m_strSourceFolder, filter);
  if (chosen.isEmpty()) return;

  QListWidget* list = List();
  if (chosen.size() > 1) {
    // Several files come from one folder: that folder is remembered as it is.
    for (const QString& path : chosen) list->addItem(path);
    m_strSourceFolder = QFileInfo(chosen.front()).path();
  } else {
    const QString& path = chosen.front();
    list->addItem(path);
    m_strSourceFolder = path.left(path.lastIndexOf(u'/') + 1);
  }
  ShowCount();
}

void CZarvendiDlg::OnRemoveSelected() {
  QListWidget* list = List();
  std::vector<int> rows;
  for (const QModelIndex& index : list->selectionModel()->selectedIndexes()) rows.push_back(index.row());
  if (rows.empty()) return;
  std::sort(rows.begin(), rows.end());
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) delete list->takeItem(*it);
  ShowCount();
}

void CZarvendiDlg::ShowCount() { SetItemText(IDC_COUNT, QString::number(List()->count())); }

void CZarvendiDlg::OnOptions() {
  COptionsDlg dlg(this);
  dlg.m_nSourceIndex = m_nSourceIndex;
  dlg.m_nTargetIndex = m_nTargetIndex;
  if (dlg.exec() == res::IDOK) {
    m_nSourceIndex = dlg.m_nSourceIndex;
    m_nTargetIndex = dlg.m_nTargetIndex;
  }
}

void CZarvendiDlg::OnOK() {
  if (m_bRunning) return;  // Start is disabled during a run; Enter must not start a second one
  if (List()->count() == 0) {
    AppMessageBox::Show(this, Str(res::IDS_NO_FILES), QMessageBox::Critical);
    return;
  }
  COptionsDlg dlg(this);
  dlg.m_nSourceIndex = m_nSourceIndex;
  dlg.m_nTargetIndex = m_nTargetIndex;
  if (dlg.exec() != res::IDOK) return;
  m_nSourceIndex = dlg.m_nSourceIndex;
  m_nTargetIndex = dlg.m_nTargetIndex;

  // A group left without a choice has no representation to convert with.
  if (!ConvertFilesThread::SourceTypeOf(m_nSourceIndex) ||
      !ConvertFilesThread::TargetTypeOf(m_nTargetIndex)) {
    AppMessageBox::Show(this, Str(res::IDS_NO_TYPE_CHOSEN), QMessageBox::Critical);
    return;
  }

  m_strCancelCaption = ItemText(res::IDCANCEL);
  SetItemText(res::IDCANCEL, Str(res::IDS_CANCEL_CAPTION));
  EnableRunControls(false);
  SetCancelState(m_bCancelRequested, CancelState::Go);
  m_bRunning = 1;
  m_worker = ConvertFilesThread::Start(this);
}

void CZarvendiDlg::OnCancel() {
  if (!m_bRunning) {
    done(res::IDCANCEL);
    return;
  }
  if (m_asking) return;  // one box at a time
  m_asking = true;
  if (m_bCancelRequested == CancelState::Cancel) {
    AppMessageBox::Show(this, QString::fromUtf8(kCancelUnderWay), QMessageBox::Warning);
  } else {
    // The run waits while the user decides: nothing is converted, written or asked meanwhile.
    SetCancelState(m_bCancelRequested, CancelState::Paused);
    const bool stop = AppMessageBox::Show(this, QString::fromUtf8(kCancelQuestion),
                                          QMessageBox::Critical, QMessageBox::Yes | QMessageBox::No,
                                          QMessageBox::Yes) == QMessageBox::Yes;
    SetCancelState(m_bCancelRequested, stop ? CancelState::Cancel : CancelState::Go);
  }
  m_asking = false;
  // A run that ended while the box was open becomes idle only now.
  if (std::exchange(m_finishPending, false)) OnRunFinished();
}

std::int32_t CZarvendiDlg::OnRunFinished() {
  if (m_asking) {
    m_finishPending = true;
    return 0;
  }
  EnableRunControls(true);
  SetItemText(res::IDCANCEL, m_strCancelCaption);
  ItemAs<QProgressBar>(IDC_PROGRESS)->setValue(0);
  m_bRunning = 0;
  // Start was disabled during the run and the focus went on to "Ende"; back on Start, the
  // default button, Enter starts the next run instead of closing the dialog.
  if (QWidget* start = Item(res::IDOK)) start->setFocus(Qt::OtherFocusReason);
  return 0;
}

void CZarvendiDlg::EnableRunControls(bool enable) {
  for (int id : kRunControls)
    if (QWidget* w = Item(id)) w->setEnabled(enable);
}

bool CZarvendiDlg::event(QEvent* e) {
  if (e->type() == WindowMessageEvent::EventType()) {
    auto* m = static_cast<WindowMessageEvent*>(e);
    if (m->msg == Msg::RunFinished) m->reply = OnRunFinished();
    return true;
  }
  return TemplateDialog::event(e);
}

// ------------------------------------------------------------ calls from the worker

template <class F>
auto CZarvendiDlg::OnGuiThread(F f) {
  using R = decltype(f());
  if (QThread::currentThread() == thread()) return f();
  if constexpr (std::is_void_v<R>) {
    QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection);
  } else {
    R result{};
    QMetaObject::invokeMethod(this, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
  }
}

int CZarvendiDlg::SendListCount() {
  return OnGuiThread([this] { return static_cast<int>(List()->count()); });
}

QString CZarvendiDlg::SendListText(int index) {
  return OnGuiThread([this, index] {
    QListWidgetItem* item = List()->item(index);
    return item ? item->text() : QString();
  });
}

int CZarvendiDlg::SendListDelete(int index) {
  return OnGuiThread([this, index] {
    delete List()->takeItem(index);
    return static_cast<int>(List()->count());
  });
}

QString CZarvendiDlg::SendItemText(int id) {
  return OnGuiThread([this, id] { return ItemText(id); });
}

void CZarvendiDlg::SendSetItemText(int id, const QString& text) {
  OnGuiThread([this, id, text] { SetItemText(id, text); });
}

}  // namespace zv
