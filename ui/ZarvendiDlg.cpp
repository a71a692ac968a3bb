#include "ui/ZarvendiDlg.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QThread>
#include <QToolButton>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "res/ControlIds.h"
#include "res/DesktopTexts.h"
#include "res/StringTable.h"
#include "ui/AboutDlg.h"
#include "ui/AppIcons.h"
#include "ui/AppMessageBox.h"
#include "ui/ConvertFilesThread.h"
#include "ui/DialogAnchors.h"
#include "ui/ElidedPathLabel.h"
#include "ui/OptionsDlg.h"
#include "ui/PathItemDelegate.h"
#include "ui/PreviewDlg.h"
#include "ui/RunHost.h"
#include "ui/RunSummaryDlg.h"
#include "ui/WindowMessageEvent.h"
#include "ui/WindowTable.h"

namespace zv {
namespace {

QString Str(int id) {
  const std::string_view s = res::String(id);
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString Text(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The status line's row, added above the progress bar, and its place (dialog units).
constexpr int kStatusRow = 12;
constexpr QRect kStatusPlace(7, 116, 242, 11);
// The menu button's place at the lower right edge, in the template's coordinates.
constexpr QRect kMenuButtonPlace(233, 137, 16, 14);

// The local files of a drop, or none.
QStringList DroppedFiles(const QMimeData* mime) {
  QStringList files;
  if (!mime || !mime->hasUrls()) return files;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

constexpr const char* kCancelQuestion = "Bearbeitung wirklich abbrechen ?";
constexpr const char* kCancelUnderWay =
    "Die Unterbrechung der laufenden Bearbeitung ist bereits im Gange...";

// The controls disabled during a run, in the order in which they are switched.
constexpr int kRunControls[] = {res::IDC_LIST, res::IDC_ADD,     res::IDC_REMOVE, res::IDC_BROWSE,
                                res::IDOK,     res::IDC_OPTIONS, res::IDC_PREVIEW};

// What an entry keeps after a run: its outcome and the reason.
constexpr int kOutcomeRole = Qt::UserRole + 1;
constexpr int kReasonRole = PathItemDelegate::kNoteRole;
// The file an entry names, as the same-file check compares files: device and inode.
constexpr int kFileKeyRole = Qt::UserRole + 3;

QString FileKey(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QStringLiteral("path:") + path;
  return QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino);
}

// Visible focus where the style draws none of its own: the link of the status line and the
// menu button.
constexpr const char* kFocusFrame = "border: 1px dotted palette(highlight);";

}  // namespace

CZarvendiDlg::CZarvendiDlg(QWidget* parent)
    : TemplateDialog(res::IDD_ZARVENDI_DIALOG, parent,
                     [](int id, QWidget* host) -> QLabel* {
                       return id == res::IDC_TARGET ? new ElidedPathLabel(host) : nullptr;
                     }),
      m_hIcon(AppIcons::Icon(res::IDR_MAINFRAME)) {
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
  m_openFolder = [](const QUrl& folder) { return QDesktopServices::openUrl(folder); };
  if (auto* add = ItemAs<QAbstractButton>(res::IDC_ADD))
    connect(add, &QAbstractButton::clicked, this, &CZarvendiDlg::OnAddFiles);
  if (auto* remove = ItemAs<QAbstractButton>(res::IDC_REMOVE))
    connect(remove, &QAbstractButton::clicked, this, &CZarvendiDlg::OnRemoveSelected);
  if (auto* browse = ItemAs<QAbstractButton>(res::IDC_BROWSE))
    connect(browse, &QAbstractButton::clicked, this, &CZarvendiDlg::OnBrowseTarget);
  if (auto* options = ItemAs<QAbstractButton>(res::IDC_OPTIONS))
    connect(options, &QAbstractButton::clicked, this, &CZarvendiDlg::OnOptions);
  if (auto* preview = ItemAs<QAbstractButton>(res::IDC_PREVIEW))
    connect(preview, &QAbstractButton::clicked, this, &CZarvendiDlg::OnPreview);
  m_progressWindow = WindowTable::Register(Item(res::IDC_PROGRESS));
  // The converter moves a bar of its own for the present file; it is never shown.
  m_fileBar = new QProgressBar(this);
  m_fileBar->setRange(0, 100);
  m_fileBar->hide();
  m_fileProgressWindow = WindowTable::Register(m_fileBar);
  SetUpDesktop();
}

void CZarvendiDlg::SetUpDesktop() {
  const DialogBuilder& b = Builder();
  const int row = b.ToPixels(0, 0, 0, kStatusRow).height();

  // The menu: the list's entries and the About box's entry. The context menu, Shift+F10 and
  // the menu button show it. F1 is the About entry's own shortcut, taken by the dialog.
  m_menu = new QMenu(this);
  QAction* remove = m_menu->addAction(Text(res::kRemoveEntries));
  remove->setObjectName(QStringLiteral("removeEntries"));
  connect(remove, &QAction::triggered, this, &CZarvendiDlg::OnRemoveSelected);
  QAction* removeAll = m_menu->addAction(Text(res::kRemoveAll));
  removeAll->setObjectName(QStringLiteral("removeAll"));
  connect(removeAll, &QAction::triggered, this, &CZarvendiDlg::OnRemoveAll);
  connect(m_menu, &QMenu::aboutToShow, this, [this, remove, removeAll] {
    remove->setEnabled(!m_bRunning && !List()->selectedItems().isEmpty());
    removeAll->setEnabled(!m_bRunning && List()->count() > 0);
  });
  const QString about = Str(res::IDS_ABOUTBOX);
  if (!about.isEmpty()) {
    m_menu->addSeparator();
    QAction* entry = m_menu->addAction(about);
    entry->setObjectName(QStringLiteral("about"));
    entry->setShortcut(QKeySequence(Qt::Key_F1));
    entry->setShortcutContext(Qt::WindowShortcut);
    addAction(entry);
    connect(entry, &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
  }
  auto* shiftF10 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
  connect(shiftF10, &QShortcut::activated, this, [this] {
    QWidget* at = focusWidget() ? focusWidget() : this;
    ShowMenu(at->mapToGlobal(QPoint(5, 5)));
  });
  m_menuButton = new QToolButton(this);
  m_menuButton->setObjectName(QStringLiteral("menuButton"));
  const QString menuText = Text(res::kMenuButton);
  m_menuButton->setIcon(QIcon::fromTheme(QStringLiteral("open-menu-symbolic"),
                                         QIcon::fromTheme(QStringLiteral("application-menu"))));
  if (m_menuButton->icon().isNull()) m_menuButton->setText(QStringLiteral("\u2261"));  // ≡
  m_menuButton->setToolTip(menuText);
  m_menuButton->setAccessibleName(menuText);
  m_menuButton->setMenu(m_menu);
  m_menuButton->setPopupMode(QToolButton::InstantPopup);
  m_menuButton->setFocusPolicy(Qt::StrongFocus);  // Tab reaches it as it reaches the buttons
  m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; } "
                                             "QToolButton:focus { %1 }")
                                  .arg(QLatin1String(kFocusFrame)));
  const QRect menuPlace = kMenuButtonPlace;
  m_menuButton->setGeometry(
      b.ToPixels(menuPlace.x(), menuPlace.y(), menuPlace.width(), menuPlace.height())
          .translated(0, row));

  // The status line gets a row of its own above the progress bar; the bar and the buttons
  // below it move down by that row.
  for (int id : {res::IDC_PROGRESS, res::IDOK, res::IDC_OPTIONS, res::IDCANCEL})
    if (QWidget* w = Item(id)) w->move(w->pos() + QPoint(0, row));
  m_status = new QLabel(this);
  m_status->setObjectName(QStringLiteral("statusLine"));
  m_status->setTextFormat(Qt::RichText);
  m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_status->setGeometry(
      b.ToPixels(kStatusPlace.x(), kStatusPlace.y(), kStatusPlace.width(), kStatusPlace.height()));
  m_status->setStyleSheet(QStringLiteral("QLabel:focus { %1 }").arg(QLatin1String(kFocusFrame)));
  connect(m_status, &QLabel::linkActivated, this, &CZarvendiDlg::OpenTargetFolder);
  // After "Ende": the status line's link (when there is one), then the menu button. The
  // order is set while both take focus: an order with a control that takes none is ignored.
  m_status->setFocusPolicy(Qt::StrongFocus);
  QWidget::setTabOrder(Item(res::IDCANCEL), m_status);
  QWidget::setTabOrder(m_status, m_menuButton);
  m_status->setFocusPolicy(Qt::NoFocus);

  // Resizable from the template's size on: the list and the target folder grow, the buttons
  // keep their distances from the edges they stand at; the ones at the bottom stay centred.
  const QSize least = b.ClientSize() + QSize(0, row);
  setMinimumSize(least);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  resize(least);
  auto* anchors = new DialogAnchors(this);
  using A = DialogAnchors;
  const auto& controls = b.Controls();
  const auto& templ = b.Template().controls;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    int edges = A::Left | A::Bottom;
    switch (templ[i].id) {
      case res::IDC_LIST: edges = A::Left | A::Top | A::Right | A::Bottom; break;
      case res::IDC_ADD:
      case res::IDC_PREVIEW:
      case res::IDC_REMOVE: edges = A::Right | A::Top; break;
      case res::IDC_TARGET:
      case res::IDC_PROGRESS: edges = A::Left | A::Right | A::Bottom; break;
      case res::IDC_BROWSE: edges = A::Right | A::Bottom; break;
      case res::IDOK:
      case res::IDC_OPTIONS:
      case res::IDCANCEL: edges = A::Bottom; break;
      default:  // the texts: "Quellen" above the list, the others below it
        if (templ[i].y < 20) edges = A::Left | A::Top;
        break;
    }
    anchors->Anchor(controls[i], edges);
  }
  anchors->Anchor(m_status, A::Left | A::Right | A::Bottom);
  anchors->Anchor(m_menuButton, A::Right | A::Bottom);

  // The entries stay the whole paths; drawn, each keeps its file name visible.
  QListWidget* list = List();
  list->setItemDelegate(new PathItemDelegate(list));
  // The focus shows on the list also when it has no current entry (an empty list).
  list->setStyleSheet(
      QStringLiteral("QListWidget:focus { border: 1px solid palette(highlight); }"));
  // The marks of a run's failed and skipped entries, as high as the text.
  const int side = list->fontMetrics().height();
  list->setIconSize(QSize(side, side));
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setResizeMode(QListView::Adjust);
  list->setAcceptDrops(true);
  list->viewport()->setAcceptDrops(true);
  list->viewport()->installEventFilter(this);
  list->installEventFilter(this);

  connect(m_fileBar, &QProgressBar::valueChanged, this, &CZarvendiDlg::OnProgressMoved);
}

CZarvendiDlg::~CZarvendiDlg() {
  // Only an idle dialog closes; a dialog destroyed during a run still lets its worker end,
  // serving the worker's calls meanwhile.
  if (m_worker && m_worker->isRunning()) {
    SetCancelState(m_bCancelRequested, CancelState::Cancel);
    while (m_worker && !m_worker->wait(10)) QCoreApplication::processEvents();
  }
}

QListWidget* CZarvendiDlg::List() const { return ItemAs<QListWidget>(res::IDC_LIST); }

void CZarvendiDlg::OnInitDialog() {
  // The window has no system menu here: its entry for the About box is in the dialog's
  // context menu (right click on the dialog, the menu key, Shift+F10, the menu button), and
  // F1 opens it.
  setWindowIcon(m_hIcon);
  // The files given before the dialog opens ("zarvendi --open", the kept list) count too.
  ShowCount();
  SetItemText(res::IDC_TARGET, m_strTargetFolder);
  ItemAs<QProgressBar>(res::IDC_PROGRESS)->setValue(0);
}

void CZarvendiDlg::contextMenuEvent(QContextMenuEvent* e) {
  if (m_menu->isEmpty()) return QDialog::contextMenuEvent(e);
  ShowMenu(e->globalPos());
}

void CZarvendiDlg::ShowMenu(const QPoint& globalPos) {
  if (!m_menu->isEmpty()) m_menu->exec(globalPos);  // an entry acts when triggered
}

bool CZarvendiDlg::eventFilter(QObject* o, QEvent* e) {
  QListWidget* list = List();
  if (o == list && e->type() == QEvent::KeyPress) {
    // Delete removes the marked entries, as "Markierte löschen" does.
    const auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Delete && !(key->modifiers() & ~Qt::KeypadModifier)) {
      OnRemoveSelected();
      return true;
    }
  }
  if (o == list->viewport()) {
    switch (e->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(e);
        if (!m_bRunning && !DroppedFiles(drag->mimeData()).isEmpty())
          drag->acceptProposedAction();
        else
          drag->ignore();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(e);
        const QStringList files = DroppedFiles(drop->mimeData());
        if (m_bRunning || files.isEmpty()) {
          drop->ignore();
          return true;
        }
        drop->acceptProposedAction();
        AddPaths(files);
        return true;
      }
      default: break;
    }
  }
  return TemplateDialog::eventFilter(o, e);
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
  const bool chosen = BrowseForFolder(this, folder, QString());
  if (chosen) {
    m_strTargetFolder = folder;
    ShowStatus(QString(), false);  // the last run's link named the folder before
  }
  SetItemText(res::IDC_TARGET, m_strTargetFolder);
  if (chosen) WarnUnlessWritable(m_strTargetFolder);
}

void CZarvendiDlg::WarnUnlessWritable(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  if (::access(path.constData(), W_OK | X_OK) == 0) return;
  const int err = errno;
  AppMessageBox::Show(
      this, Text(res::kTargetNotWritable).arg(folder, QString::fromLocal8Bit(std::strerror(err))),
      QMessageBox::Warning);
}

void CZarvendiDlg::OpenTargetFolder() {
  if (!QFileInfo(m_strTargetFolder).isDir()) {
    ShowStatus(QString(), false);
    AppMessageBox::Show(this, Text(res::kTargetMissing).arg(m_strTargetFolder),
                        QMessageBox::Warning);
    return;
  }
  if (m_openFolder) m_openFolder(QUrl::fromLocalFile(m_strTargetFolder));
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
  AddChosenFiles(m_pickFiles(this, m_strSourceFolder, filter));
}

void CZarvendiDlg::AddChosenFiles(const QStringList& chosen) {
  if (chosen.isEmpty()) return;
  QListWidget* list = List();
  std::set<QString> listed;
  for (int i = 0; i < list->count(); ++i)
    listed.insert(list->item(i)->data(kFileKeyRole).toString());
  bool added = false;
  for (const QString& path : chosen) {
    const QString key = FileKey(path);
    if (!listed.insert(key).second) continue;  // this file is listed already
    auto* item = new QListWidgetItem(path, list);
    item->setToolTip(path);  // drawn shortened, the whole path on demand
    item->setData(kFileKeyRole, key);
    added = true;
  }
  if (added) ShowStatus(QString(), false);
  if (chosen.size() > 1) {
    // Several files come from one folder: that folder is remembered as it is.
    m_strSourceFolder = QFileInfo(chosen.front()).path();
  } else {
    const QString& path = chosen.front();
    m_strSourceFolder = path.left(path.lastIndexOf(u'/') + 1);
  }
  ShowCount();
}

void CZarvendiDlg::AddPaths(const QStringList& paths) {
  QStringList files;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (info.isDir()) {
      const QDir folder(info.absoluteFilePath());
      for (const QFileInfo& f : folder.entryInfoList(QDir::Files, QDir::Name | QDir::LocaleAware))
        files << f.absoluteFilePath();
    } else {
      files << info.absoluteFilePath();
    }
  }
  AddChosenFiles(files);
}

QStringList CZarvendiDlg::Paths() const {
  QStringList paths;
  for (int i = 0; i < List()->count(); ++i) paths << List()->item(i)->text();
  return paths;
}

void CZarvendiDlg::OnRemoveAll() {
  if (m_bRunning || List()->count() == 0) return;
  List()->clear();
  ShowStatus(QString(), false);
  ShowCount();
}

void CZarvendiDlg::OnPreview() {
  if (m_bRunning) return;
  if (List()->count() == 0) {
    AppMessageBox::Show(this, Str(res::IDS_NO_FILES), QMessageBox::Critical);
    return;
  }
  // The marked entries, or all of them.
  QStringList files;
  for (int i = 0; i < List()->count(); ++i)
    if (List()->item(i)->isSelected()) files << List()->item(i)->text();
  if (files.isEmpty()) files = Paths();
  const auto from = ConvertFilesThread::SourceTypeOf(m_nSourceIndex);
  const auto to = ConvertFilesThread::TargetTypeOf(m_nTargetIndex);
  if (!from || !to) {
    AppMessageBox::Show(this, Str(res::IDS_NO_TYPE_CHOSEN), QMessageBox::Critical);
    return;
  }
  PreviewDlg preview(this);
  PreviewDlg::Job job;
  job.files = files;
  job.from = *from;
  job.to = *to;
  job.sourceEncoding = ConvertFilesThread::EncodingOf(m_sourceEncoding);
  job.targetEncoding = ConvertFilesThread::EncodingOf(m_targetEncoding);
  job.capitals = m_capitals;
  job.swiss = m_swiss;
  job.keepWords = m_keepWords;
  job.repair = m_repair;
  preview.Start(job);
  preview.exec();
  // Words taken out in the preview join the keep-word list of the restore options.
  m_keepWords = preview.KeepWords();
}

void CZarvendiDlg::OnRemoveSelected() {
  QListWidget* list = List();
  std::vector<int> rows;
  for (const QModelIndex& index : list->selectionModel()->selectedIndexes())
    rows.push_back(index.row());
  if (rows.empty()) return;
  std::sort(rows.begin(), rows.end());
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) delete list->takeItem(*it);
  ShowStatus(QString(), false);
  ShowCount();
}

void CZarvendiDlg::ShowCount() { SetItemText(res::IDC_COUNT, QString::number(List()->count())); }

bool CZarvendiDlg::AskOptions() {
  COptionsDlg dlg(this);
  dlg.m_nSourceIndex = m_nSourceIndex;
  dlg.m_nTargetIndex = m_nTargetIndex;
  dlg.m_capitals = m_capitals;
  dlg.m_swiss = m_swiss;
  dlg.m_repair = m_repair;
  dlg.m_sourceEncoding = m_sourceEncoding;
  dlg.m_targetEncoding = m_targetEncoding;
  dlg.m_overwrite = m_overwrite;
  dlg.m_keepWords = m_keepWords;
  if (dlg.exec() != res::IDOK) return false;
  m_nSourceIndex = dlg.m_nSourceIndex;
  m_nTargetIndex = dlg.m_nTargetIndex;
  m_capitals = dlg.m_capitals;
  m_swiss = dlg.m_swiss;
  m_repair = dlg.m_repair;
  m_sourceEncoding = dlg.m_sourceEncoding;
  m_targetEncoding = dlg.m_targetEncoding;
  m_overwrite = dlg.m_overwrite;
  m_keepWords = dlg.m_keepWords;
  return true;
}

void CZarvendiDlg::OnOptions() { AskOptions(); }

void CZarvendiDlg::OnOK() {
  if (m_bRunning) return;  // Start is disabled during a run; Enter must not start a second one
  if (List()->count() == 0) {
    AppMessageBox::Show(this, Str(res::IDS_NO_FILES), QMessageBox::Critical);
    return;
  }
  if (!AskOptions()) return;

  // A group left without a choice has no representation to convert with.
  if (!ConvertFilesThread::SourceTypeOf(m_nSourceIndex) ||
      !ConvertFilesThread::TargetTypeOf(m_nTargetIndex)) {
    AppMessageBox::Show(this, Str(res::IDS_NO_TYPE_CHOSEN), QMessageBox::Critical);
    return;
  }

  m_runFiles = static_cast<int>(List()->count());
  m_runBytes = m_doneBytes = m_fileBytes = 0;
  m_fileNumber = 0;
  m_converted = m_skipped = m_failed = 0;
  m_notConverted.clear();
  m_repairNotes.clear();
  for (int i = 0; i < List()->count(); ++i) {
    QListWidgetItem* item = List()->item(i);
    m_runBytes += QFileInfo(item->text()).size();
    item->setData(kOutcomeRole, QVariant());  // the marks of the last run go
    item->setData(kReasonRole, QVariant());
    item->setIcon(QIcon());
    item->setToolTip(item->text());
  }
  m_keep = KeepWords();
  m_keep.AddList(m_keepWords.toStdString(), nullptr);
  if (m_summary) m_summary->close();
  ShowStatus(QString(), false);
  m_strCancelCaption = ItemText(res::IDCANCEL);
  SetItemText(res::IDCANCEL, Str(res::IDS_CANCEL_CAPTION));
  EnableRunControls(false);
  SetCancelState(m_bCancelRequested, CancelState::Go);
  m_bRunning = 1;
  // The run's own host: errors are kept per file, the overwrite question offers "Ja, alle".
  m_runHost = std::make_unique<RunHost>(EngineHost(), m_bCancelRequested, this,
                                        static_cast<RunHost::Overwrite>(m_overwrite));
  m_hostBeforeRun = InstallEngineHost(m_runHost.get());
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
  m_detecting = false;  // the bar's return to 0 below starts no pass
  if (m_runHost) {
    InstallEngineHost(m_hostBeforeRun);
    m_hostBeforeRun = nullptr;
  }
  // The summary: every file converted, how many of them before a cancel, or how many were
  // converted, skipped and failed.
  const int converted = m_converted;
  QString summary;
  if (m_bCancelRequested == CancelState::Cancel)
    summary = Text(res::kRunCancelled).arg(converted).arg(m_runFiles);
  else if (m_skipped == 0 && m_failed == 0)
    summary = converted == 1 ? Text(res::kRunDoneOne) : Text(res::kRunDoneMany).arg(converted);
  else
    summary = Text(res::kRunCounts).arg(converted).arg(m_skipped).arg(m_failed);
  ShowStatus(summary, true);
  // Files that were skipped or failed: the summary names each with its reason; and converted
  // files with places their repair left as they were, also in a cancelled run.
  if (((m_skipped > 0 || m_failed > 0) && m_bCancelRequested != CancelState::Cancel) ||
      !m_repairNotes.isEmpty()) {
    m_summary =
        new RunSummaryDlg(this, converted, m_skipped, m_failed, m_notConverted, m_repairNotes);
    m_summary->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_summary, &RunSummaryDlg::OpenFolder, this, &CZarvendiDlg::OpenTargetFolder);
    m_summary->open();
  }
  EnableRunControls(true);
  SetItemText(res::IDCANCEL, m_strCancelCaption);
  ItemAs<QProgressBar>(res::IDC_PROGRESS)->setValue(0);
  m_bRunning = 0;
  m_runHost.reset();
  // Start was disabled during the run and the focus went on to "Ende"; back on Start, the
  // default button, Enter starts the next run instead of closing the dialog.
  if (QWidget* start = Item(res::IDOK)) start->setFocus(Qt::OtherFocusReason);
  return 0;
}

void CZarvendiDlg::ShowStatus(const QString& text, bool withLink) {
  m_statusText = text;
  QString shown = text.toHtmlEscaped();
  if (withLink)
    shown += QStringLiteral(" <a href=\"open\">%1</a>").arg(Text(res::kOpenTarget).toHtmlEscaped());
  m_status->setText(shown);
  // The link takes the focus with Tab and opens with Enter.
  m_status->setTextInteractionFlags(withLink
                                        ? Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard
                                        : Qt::NoTextInteraction);
  m_status->setFocusPolicy(withLink ? Qt::StrongFocus : Qt::NoFocus);
  emit StatusShown(text);
}

void CZarvendiDlg::ShowRunStatus() {
  const int number = m_fileNumber;
  const QString phase = Text(m_detecting ? res::kPhaseDetect : res::kPhaseConvert);
  ShowStatus(Text(res::kRunStatus).arg(number).arg(m_runFiles).arg(phase, m_fileName), false);
}

void CZarvendiDlg::OnProgressMoved(int value) {
  if (!m_bRunning) return;
  // Each pass begins at 0: after a detection pass that has moved the bar, the next 0 is the
  // start of the conversion pass.
  if (value > 0) {
    m_passMoved = true;
  } else if (m_passMoved && m_detecting) {
    m_detecting = false;
    m_passMoved = false;
    ShowRunStatus();
  }
  // The visible bar shows the run by the bytes of its files: those done and the share of the
  // present one, whose detection pass (when it has one) is its first half.
  if (m_runBytes <= 0) return;
  double share = value / 100.0;
  if (m_fileHalf) share = m_detecting ? share / 2 : 0.5 + share / 2;
  const double done = static_cast<double>(m_doneBytes) + static_cast<double>(m_fileBytes) * share;
  ItemAs<QProgressBar>(res::IDC_PROGRESS)
      ->setValue(static_cast<int>(std::min(100.0, 100.0 * done / static_cast<double>(m_runBytes))));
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
    QMetaObject::invokeMethod(
        this, [&] { result = f(); }, Qt::BlockingQueuedConnection);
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

void CZarvendiDlg::SendFileStarted(int row, bool detecting) {
  OnGuiThread([this, row, detecting] {
    m_detecting = detecting;
    m_fileHalf = detecting;
    m_passMoved = false;
    ++m_fileNumber;
    QListWidgetItem* item = List()->item(row);
    m_fileBytes = item ? QFileInfo(item->text()).size() : 0;
    m_fileName = item ? QFileInfo(item->text()).fileName() : QString();
    ShowRunStatus();
  });
}

void CZarvendiDlg::SendFileDone(int row, ConvertFilesThread::Outcome outcome,
                                const QString& reason) {
  using O = ConvertFilesThread::Outcome;
  OnGuiThread([this, row, outcome, reason] {
    m_doneBytes += m_fileBytes;
    m_fileBytes = 0;
    QListWidgetItem* item = List()->item(row);
    if (!item) return;
    switch (outcome) {
      case O::Converted:
        ++m_converted;
        if (!reason.isEmpty()) m_repairNotes << item->text() + QStringLiteral("\n    ") + reason;
        delete List()->takeItem(row);
        ShowCount();
        return;
      case O::Cancelled: return;  // the entry stays as it was, for the next Start
      case O::Skipped: ++m_skipped; break;
      case O::Failed: ++m_failed; break;
    }
    const QString& shown = reason;
    item->setData(kOutcomeRole, static_cast<int>(outcome));
    item->setData(kReasonRole, shown);
    item->setIcon(style()->standardIcon(outcome == O::Failed ? QStyle::SP_MessageBoxCritical
                                                             : QStyle::SP_MessageBoxWarning));
    item->setToolTip(item->text() + u'\n' + shown);
    m_notConverted << item->text() + QStringLiteral("\n    ") + shown;
  });
}

RestoreOptions CZarvendiDlg::RunRestoreOptions() const {
  return RestoreOptions{m_capitals, m_swiss, &m_keep};
}

ConvertFilesThread::Outcome CZarvendiDlg::EntryOutcome(const QListWidgetItem* item) {
  const QVariant v = item ? item->data(kOutcomeRole) : QVariant();
  return v.isValid() ? static_cast<ConvertFilesThread::Outcome>(v.toInt())
                     : ConvertFilesThread::Outcome::Converted;
}

QString CZarvendiDlg::EntryReason(const QListWidgetItem* item) {
  return item ? item->data(kReasonRole).toString() : QString();
}

QString CZarvendiDlg::SendItemText(int id) {
  return OnGuiThread([this, id] { return ItemText(id); });
}

void CZarvendiDlg::SendSetItemText(int id, const QString& text) {
  OnGuiThread([this, id, text] { SetItemText(id, text); });
}

}  // namespace zv
