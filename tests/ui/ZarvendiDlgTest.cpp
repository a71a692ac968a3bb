// The main dialog driven through its controls: the file list, the target folder, Start with
// the options dialog, whole runs over real files on the worker thread, cancelling and closing;
// and what surrounds the template: drops, Delete, resizing, shortened paths, the status line.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QtTest>

#include "platform/PosixEndpointFile.h"
#include "res/ControlIds.h"
#include "res/StringTable.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ElidedPathLabel.h"
#include "ui/OptionsDlg.h"
#include "ui/PathElider.h"
#include "ui/PreviewDlg.h"
#include "ui/RunSummaryDlg.h"
#include "ui/WindowMessageEvent.h"
#include "ui/ZarvendiDlg.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

using namespace zv;
using zv::test::InstalledGuiHost;
using zv::test::ModalDriver;
using zv::test::RealBoxes;
using zv::test::ScriptedBoxes;

namespace {

QString Str(int id) {
  const auto s = res::String(id);
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Mac-OS text and its "sz" transliteration (source index 3, target index 3).
const QByteArray kMacText =
    "M\x8A"
    "dchen gr\x9F\xA7"
    "en \x85"
    "fen, \x80"
    "rger: \x9F"
    "ber\n";
const QByteArray kSzText = "Maedchen grueszen Oefen, Aerger: ueber\n";

// "Grüße, Café ½" in UTF-8 and in code page 850, the DOS table of UTF-8 conversions.
const QByteArray kUtf8Text =
    "Gr\xC3\xBC\xC3\x9F"
    "e, Caf\xC3\xA9 \xC2\xBD\n";
const QByteArray kDosText =
    "Gr\x81\xE1"
    "e, Caf\x82 \xAB\n";

// A UTF-8 text that a program read as Windows-1252 and saved (the literals are UTF-8 as this
// file is): "Grüße aus München, …". Line 3 holds a damaged "ü" whose last byte was replaced
// by "?" (column 6), which the repair cannot read back; kDamagedSpots has four such places.
const QByteArray kDamaged =
    "GrÃ¼ÃŸe aus MÃ¼nchen,\n"
    "schÃ¶ne TÃ¼r, Ã„rger\n"
    "Nur fÃ?r MÃ¼ller\n";
const QByteArray kDamagedSpots =
    "GrÃ¼ÃŸe aus MÃ¼nchen,\n"
    "schÃ¶ne TÃ¼r, Ã„rger\n"
    "Nur fÃ?r fÃ?r fÃ?r fÃ?r MÃ¼ller\n";
// kDamaged repaired, in Windows-1252 (the "Ã" left stays, as 0xC3).
const QByteArray kRepairedWindows =
    "Gr\xFC\xDF"
    "e aus M\xFC"
    "nchen,\nsch\xF6"
    "ne T\xFC"
    "r, \xC4"
    "rger\nNur f\xC3?r M\xFC"
    "ller\n";

const QString kCancelQuestion = QStringLiteral("Bearbeitung wirklich abbrechen ?");

// The bytes of every file in a folder, temporary ones included.
qint64 FolderBytes(const QTemporaryDir& dir) {
  qint64 n = 0;
  for (const QFileInfo& i : QDir(dir.path()).entryInfoList(QDir::Files | QDir::Hidden))
    n += i.size();
  return n;
}

QStringList FolderNames(const QTemporaryDir& dir) {
  return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Enter as a user presses it: to the widget that has the focus in w's window.
void PressEnter(QWidget* w) {
  QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Return);
}

// Swallows the first end-of-run message that reaches a dialog (held, to be sent again later).
struct HoldRunEnd : QObject {
  bool held = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (held || e->type() != WindowMessageEvent::EventType() ||
        static_cast<WindowMessageEvent*>(e)->msg != Msg::RunFinished)
      return false;
    held = true;
    return true;
  }
};

struct Fixture {
  Fixture() {
    PosixEndpointFile::Install();
    dlg.m_strTargetFolder = out.path();
    dlg.m_strSourceFolder = in.path();
    dlg.m_nSourceIndex = 3;                         // Mac-OS
    dlg.m_nTargetIndex = 3;                         // "sz"
    host.host.SetRunFlag(&dlg.m_bCancelRequested);  // as RunMainDialog does
    dlg.SetFilePicker([this](QWidget*, const QString& start, const QString& filter) {
      pickerStarts << start;
      pickerFilters << filter;
      return nextPick;
    });
    dlg.show();
  }
  QListWidget* List() { return dlg.ItemAs<QListWidget>(res::IDC_LIST); }
  QAbstractButton* Button(int id) { return dlg.ItemAs<QAbstractButton>(id); }
  QString Count() { return dlg.ItemText(res::IDC_COUNT); }
  QStringList Entries() {
    QStringList e;
    for (int i = 0; i < List()->count(); ++i) e << List()->item(i)->text();
    return e;
  }
  void Add(const QStringList& paths) {
    nextPick = paths;
    QTest::mouseClick(Button(res::IDC_ADD), Qt::LeftButton);
  }
  QString Source(const QString& name, const QByteArray& bytes) {
    const QString p = in.filePath(name);
    Write(p, bytes);
    return p;
  }
  bool Idle() {
    return dlg.m_bRunning == 0 && Button(res::IDOK)->isEnabled() && List()->isEnabled() &&
           dlg.ItemText(res::IDCANCEL) == QStringLiteral("&Ende");
  }

  InstalledGuiHost host;
  ScriptedBoxes boxes;
  QTemporaryDir in;
  QTemporaryDir out;
  CZarvendiDlg dlg;
  QStringList nextPick;
  QStringList pickerStarts;
  QStringList pickerFilters;
};

// Drags urls onto target and drops them there, as a file manager does; true when the drop
// was taken.
bool Drop(QWidget* target, const QList<QUrl>& urls) {
  QMimeData mime;
  mime.setUrls(urls);
  const QPoint at(10, 10);
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

// Chooses a source and a target button in every options dialog that opens, then OK.
struct ChooseOptions : ModalDriver<COptionsDlg> {
  ChooseOptions(int sourceButton, int targetButton)
      : ModalDriver<COptionsDlg>([=](COptionsDlg* d) {
          QTest::mouseClick(d->ItemAs<QAbstractButton>(sourceButton), Qt::LeftButton);
          QTest::mouseClick(d->ItemAs<QAbstractButton>(targetButton), Qt::LeftButton);
          d->ItemAs<QAbstractButton>(res::IDOK)->click();
        }) {}
};

// Chooses the buttons and sets both check boxes in every options dialog that opens, then OK.
struct ChooseRestore : ModalDriver<COptionsDlg> {
  ChooseRestore(int sourceButton, int targetButton, bool capitals, bool swiss)
      : ModalDriver<COptionsDlg>([=](COptionsDlg* d) {
          QTest::mouseClick(d->ItemAs<QAbstractButton>(sourceButton), Qt::LeftButton);
          QTest::mouseClick(d->ItemAs<QAbstractButton>(targetButton), Qt::LeftButton);
          for (auto [id, on] :
               {std::pair{res::IDC_CAPITALS, capitals}, std::pair{res::IDC_SWISS, swiss}}) {
            auto* box = d->ItemAs<QAbstractButton>(id);
            if (box->isChecked() != on) QTest::mouseClick(box, Qt::LeftButton);
          }
          d->ItemAs<QAbstractButton>(res::IDOK)->click();
        }) {}
};

// Presses OK in every options dialog that opens.
struct ConfirmOptions : ModalDriver<COptionsDlg> {
  ConfirmOptions()
      : ModalDriver<COptionsDlg>(
            [](COptionsDlg* d) { d->ItemAs<QAbstractButton>(res::IDOK)->click(); }) {}
};

}  // namespace

class ZarvendiDlgTest : public QObject {
  Q_OBJECT

 private slots:
  void initialState();
  void startWithEmptyListShowsMessage106AndNoOptions();
  void addFiles_data();
  void addFiles();
  void addingACancelledPickLeavesEverything();
  void removeSelected();
  void browseTarget();
  void optionsButtonAndCancelledOptionsAtStart();
  void indexThatCannotBeMappedRefusesToStart();
  void runConvertsEveryFile();
  void utf8RunsFromTheOptionButtons_data();
  void utf8RunsFromTheOptionButtons();
  void restoreChoicesReachEveryFileOfTheRun_data();
  void restoreChoicesReachEveryFileOfTheRun();
  void characterTheTargetLacksFailsThatFileAndTheRunGoesOn();
  void unreadableMiddleFileIsMarkedAndTheOthersAreConverted();
  void existingTargetAnsweredNoSkipsThatFile();
  void answerForAllExistingTargets_data();
  void answerForAllExistingTargets();
  void summaryCountsAndNamesEveryFileNotConverted();
  void confirmedCancelDuringALargeFile();
  void closeBoxDuringARunAsksTheCancelQuestion();
  void cancelQuestionHoldsTheRunAndKeepsTheTargets();
  void endOfTheRunWhileTheCancelQuestionIsOpen();
  void overwriteQuestionKeepsTheFileOnEnter();
  void afterARunEnterStartsTheNextOne();
  void entryWithoutSeparatorIsMarkedWithMessage105();
  void escapeClosesTheIdleDialog();
  void droppedFilesAndFoldersAreAddedAsHinzufuegenAddsThem();
  void deleteKeyRemovesTheMarkedEntries();
  void resizingGrowsTheListAndKeepsTheButtonsAtTheirEdges();
  void pathsKeepTheirFileNameVisible_data();
  void pathsKeepTheirFileNameVisible();
  void targetLabelShowsTheFileNameAndTheWholePathAsTooltip();
  void statusLineShowsTheFileAndThePhase_data();
  void statusLineShowsTheFileAndThePhase();
  void summaryAfterARunOffersTheTargetFolder();
  void summaryAfterACancelAndAfterAFailure();
  void f1OpensTheAboutBox();
  void countShowsTheFilesGivenBeforeTheDialogOpens();
  void theSameFileAddedThreeWaysIsListedOnce();
  void contextMenuRemovesEntries();
  void previewListsTheChangedWordsAndTakesOneOut();
  void previewShowsWhatTheRepairDoesAndLeaves_data();
  void previewShowsWhatTheRepairDoesAndLeaves();
  void previewOfALargeFileLooksForDamageInAllOfIt();
  void runReportsThePlacesItsRepairLeft();
  void mixedLinesArePreviewedAsTheRepairingRunConvertsThem();
  void targetFolderThatCannotBeWrittenIsWarnedOf();
};

void ZarvendiDlgTest::initialState() {
  Fixture f;
  QCOMPARE(f.dlg.windowTitle(), QStringLiteral("Zarvendi"));
  QCOMPARE(f.Count(), QStringLiteral("0"));
  QCOMPARE(f.dlg.ItemText(res::IDC_TARGET), f.out.path());
  QCOMPARE(f.dlg.ItemAs<QProgressBar>(res::IDC_PROGRESS)->value(), 0);
  QVERIFY(f.Idle());
  QVERIFY(f.dlg.Item(res::IDC_OPTIONS)->isHidden());
  QVERIFY(!f.dlg.windowIcon().isNull());
}

void ZarvendiDlgTest::startWithEmptyListShowsMessage106AndNoOptions() {
  Fixture f;
  ConfirmOptions options;
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QCOMPARE(f.boxes.Texts(), QStringList{Str(res::IDS_NO_FILES)});
  QCOMPARE(f.boxes.boxes[0].icon, QMessageBox::Critical);
  QCOMPARE(f.boxes.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QCOMPARE(options.shown, 0);
  QVERIFY(f.Idle());
}

void ZarvendiDlgTest::addFiles_data() {
  QTest::addColumn<QStringList>("names");
  QTest::newRow("one file") << QStringList{"a.txt"};
  QTest::newRow("several files") << QStringList{"b.txt", "a.txt", "c d.txt"};
}

void ZarvendiDlgTest::addFiles() {
  QFETCH(QStringList, names);
  Fixture f;
  QStringList paths;
  for (const QString& n : names) paths << f.Source(n, "x");
  f.Add(paths);
  QCOMPARE(f.pickerStarts, QStringList{f.in.path()});
  QCOMPARE(f.pickerFilters, QStringList{QStringLiteral("Alle Dateien (*)")});
  QCOMPARE(f.Entries(), paths);
  QCOMPARE(f.Count(), QString::number(paths.size()));
  // One file: the folder with its separator; several: the folder as the picker names it.
  QCOMPARE(f.dlg.m_strSourceFolder, names.size() == 1 ? f.in.path() + u'/' : f.in.path());

  // The next pick starts there; a file already listed is not listed again.
  const QString folder = f.dlg.m_strSourceFolder;
  f.Add(paths.mid(0, 1));
  QCOMPARE(f.pickerStarts.last(), folder);
  QCOMPARE(f.Entries(), paths);
  QCOMPARE(f.Count(), QString::number(paths.size()));
}

void ZarvendiDlgTest::addingACancelledPickLeavesEverything() {
  Fixture f;
  f.Add({f.Source("a.txt", "x")});
  const QString folder = f.dlg.m_strSourceFolder;
  f.Add({});
  QCOMPARE(f.Entries().size(), 1);
  QCOMPARE(f.Count(), QStringLiteral("1"));
  QCOMPARE(f.dlg.m_strSourceFolder, folder);
}

void ZarvendiDlgTest::removeSelected() {
  Fixture f;
  f.Add({"/d/0", "/d/1", "/d/2", "/d/3", "/d/4"});
  // Nothing selected: nothing changes.
  f.List()->clearSelection();
  QTest::mouseClick(f.Button(res::IDC_REMOVE), Qt::LeftButton);
  QCOMPARE(f.Entries().size(), 5);
  QCOMPARE(f.Count(), QStringLiteral("5"));
  // Three entries, selected out of order.
  f.List()->item(3)->setSelected(true);
  f.List()->item(0)->setSelected(true);
  f.List()->item(4)->setSelected(true);
  QTest::mouseClick(f.Button(res::IDC_REMOVE), Qt::LeftButton);
  QCOMPARE(f.Entries(), (QStringList{"/d/1", "/d/2"}));
  QCOMPARE(f.Count(), QStringLiteral("2"));
}

void ZarvendiDlgTest::browseTarget() {
  Fixture f;
  QStringList offered;
  QString answer = "/chosen/folder";
  bool ok = true;
  f.dlg.SetFolderPicker([&](QWidget*, QString& folder, const QString&) {
    offered << folder;
    if (ok) folder = answer;
    return ok;
  });
  QTest::mouseClick(f.Button(res::IDC_BROWSE), Qt::LeftButton);
  QCOMPARE(offered, QStringList{f.out.path()});
  QCOMPARE(f.dlg.m_strTargetFolder, answer);
  QCOMPARE(f.dlg.ItemText(res::IDC_TARGET), answer);
  ok = false;  // cancelled: unchanged and shown again
  f.dlg.SetItemText(res::IDC_TARGET, "stale");
  QTest::mouseClick(f.Button(res::IDC_BROWSE), Qt::LeftButton);
  QCOMPARE(offered.last(), answer);
  QCOMPARE(f.dlg.m_strTargetFolder, answer);
  QCOMPARE(f.dlg.ItemText(res::IDC_TARGET), answer);
}

void ZarvendiDlgTest::optionsButtonAndCancelledOptionsAtStart() {
  Fixture f;
  // The hidden options button changes the indexes only on OK.
  {
    ModalDriver<COptionsDlg> choose([](COptionsDlg* d) {
      d->ItemAs<QAbstractButton>(res::IDC_SOURCE_SZ)->click();
      d->ItemAs<QAbstractButton>(res::IDC_TARGET_DOS)->click();
      d->ItemAs<QAbstractButton>(res::IDOK)->click();
    });
    f.dlg.OnOptions();
    QCOMPARE(choose.shown, 1);
  }
  QCOMPARE(f.dlg.m_nSourceIndex, 4);
  QCOMPARE(f.dlg.m_nTargetIndex, 0);

  const QString a = f.Source("a.txt", kMacText);
  f.Add({a});
  ModalDriver<COptionsDlg> cancel([](COptionsDlg* d) {
    d->ItemAs<QAbstractButton>(res::IDC_SOURCE_WINDOWS)->click();
    d->ItemAs<QAbstractButton>(res::IDCANCEL)->click();
  });
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QCOMPARE(cancel.shown, 1);
  QVERIFY(f.Idle());
  QCOMPARE(f.dlg.m_nSourceIndex, 4);
  QCOMPARE(f.Entries(), QStringList{a});
  QVERIFY(!QFile::exists(f.out.filePath("a.txt")));
  QVERIFY(f.boxes.boxes.empty());
}

void ZarvendiDlgTest::indexThatCannotBeMappedRefusesToStart() {
  Fixture f;
  const QString a = f.Source("a.txt", kMacText);
  f.Add({a});
  f.dlg.m_nSourceIndex = 7;  // a remembered value out of range: the source group stays empty
  ConfirmOptions options;
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QCOMPARE(options.shown, 1);
  QCOMPARE(f.dlg.m_nSourceIndex, -1);
  QCOMPARE(f.boxes.Texts(), QStringList{Str(res::IDS_NO_TYPE_CHOSEN)});
  QCOMPARE(f.boxes.boxes[0].icon, QMessageBox::Critical);
  QVERIFY(f.Idle());
  QCOMPARE(f.Entries(), QStringList{a});
  QVERIFY(!QFile::exists(f.out.filePath("a.txt")));
}

void ZarvendiDlgTest::runConvertsEveryFile() {
  Fixture f;
  const QStringList names = {"eins.txt", "zwei.txt", "drei.txt"};
  QStringList paths;
  for (int i = 0; i < 3; ++i) paths << f.Source(names[i], kMacText.repeated(i + 1));
  f.Add(paths);
  QList<int> positions;
  connect(f.dlg.ItemAs<QProgressBar>(res::IDC_PROGRESS), &QProgressBar::valueChanged, this,
          [&](int v) { positions << v; });
  ConfirmOptions options;
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QCOMPARE(options.shown, 1);
  // While it runs: the controls are off and the cancel button reads "Abbruch".
  QCOMPARE(f.dlg.ItemText(res::IDCANCEL), Str(res::IDS_CANCEL_CAPTION));
  QVERIFY(!f.Button(res::IDOK)->isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);

  for (int i = 0; i < 3; ++i) QCOMPARE(Read(f.out.filePath(names[i])), kSzText.repeated(i + 1));
  QVERIFY(f.Entries().isEmpty());
  QCOMPARE(f.Count(), QStringLiteral("0"));
  QCOMPARE(f.dlg.ItemAs<QProgressBar>(res::IDC_PROGRESS)->value(), 0);
  QVERIFY(f.Idle());
  QVERIFY(f.boxes.boxes.empty());
  // The bar shows the run by the bytes of its files (1, 2 and 3 parts): a sixth after the
  // first file, half after the second, all at the end; only the end of the run resets it.
  QVERIFY(positions.contains(16) && positions.contains(50) && positions.contains(100));
  QCOMPARE(positions.last(), 0);
  QVERIFY(std::is_sorted(positions.begin(), positions.end() - 1));
}

void ZarvendiDlgTest::utf8RunsFromTheOptionButtons_data() {
  QTest::addColumn<int>("sourceButton");
  QTest::addColumn<int>("targetButton");
  QTest::addColumn<int>("sourceIndex");
  QTest::addColumn<int>("targetIndex");
  QTest::addColumn<QByteArray>("in");
  QTest::addColumn<QByteArray>("out");
  QTest::newRow("UTF-8 to DOS") << res::IDC_SOURCE_UTF8 << res::IDC_TARGET_DOS << 6 << 0
                                << kUtf8Text << kDosText;
  QTest::newRow("DOS to UTF-8") << res::IDC_SOURCE_DOS << res::IDC_TARGET_UTF8 << 1 << 5 << kDosText
                                << kUtf8Text;
  QTest::newRow("detected UTF-8 to DOS")
      << res::IDC_SOURCE_AUTODETECT << res::IDC_TARGET_DOS << 0 << 0 << kUtf8Text << kDosText;
  QTest::newRow("UTF-8 to sz") << res::IDC_SOURCE_UTF8 << res::IDC_TARGET_SZ << 6 << 3 << kUtf8Text
                               << QByteArray("Gruesze, Caf\xC3\xA9 \xC2\xBD\n");
}

void ZarvendiDlgTest::utf8RunsFromTheOptionButtons() {
  QFETCH(int, sourceButton);
  QFETCH(int, targetButton);
  QFETCH(int, sourceIndex);
  QFETCH(int, targetIndex);
  QFETCH(QByteArray, in);
  QFETCH(QByteArray, out);
  Fixture f;
  f.Add({f.Source("brief.txt", in.repeated(3))});
  ChooseOptions options(sourceButton, targetButton);
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QCOMPARE(options.shown, 1);
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);
  QCOMPARE(f.dlg.m_nSourceIndex, sourceIndex);
  QCOMPARE(f.dlg.m_nTargetIndex, targetIndex);
  QCOMPARE(Read(f.out.filePath("brief.txt")), out.repeated(3));
  QVERIFY(f.Entries().isEmpty());
  QCOMPARE(f.Count(), QStringLiteral("0"));
  QVERIFY(f.boxes.boxes.empty());
  QVERIFY(f.Idle());
}

void ZarvendiDlgTest::restoreChoicesReachEveryFileOfTheRun_data() {
  QTest::addColumn<int>("sourceButton");
  QTest::addColumn<int>("targetButton");
  QTest::addColumn<bool>("capitals");
  QTest::addColumn<bool>("swiss");
  QTest::addColumn<QByteArray>("in");
  QTest::addColumn<QByteArray>("out");
  const QByteArray ss = "MUELLER Strasse\n";
  QTest::newRow("ss to Windows, neither")
      << res::IDC_SOURCE_SS << res::IDC_TARGET_WINDOWS << false << false << ss
      << QByteArray(
             "MUELLER Stra\xDF"
             "e\n");
  QTest::newRow("ss to Windows, capitals")
      << res::IDC_SOURCE_SS << res::IDC_TARGET_WINDOWS << true << false << ss
      << QByteArray(
             "M\xDCLLER Stra\xDF"
             "e\n");
  QTest::newRow("ss to UTF-8, capitals")
      << res::IDC_SOURCE_SS << res::IDC_TARGET_UTF8 << true << false << ss
      << QByteArray(
             "M\xC3\x9CLLER Stra\xC3\x9F"
             "e\n");
  QTest::newRow("ss to UTF-8, swiss")
      << res::IDC_SOURCE_SS << res::IDC_TARGET_UTF8 << false << true << ss << ss;
  QTest::newRow("ss to Windows, both") << res::IDC_SOURCE_SS << res::IDC_TARGET_WINDOWS << true
                                       << true << ss << QByteArray("M\xDCLLER Strasse\n");
  QTest::newRow("detected ss to Windows, capitals")
      << res::IDC_SOURCE_AUTODETECT << res::IDC_TARGET_WINDOWS << true << false << ss
      << QByteArray(
             "M\xDCLLER Stra\xDF"
             "e\n");
  // A source with its own letters has nothing to restore: the boxes change nothing.
  QTest::newRow("Windows to UTF-8, both")
      << res::IDC_SOURCE_WINDOWS << res::IDC_TARGET_UTF8 << true << true
      << QByteArray(
             "M\xDCLLER Stra\xDF"
             "e\n")
      << QByteArray(
             "M\xC3\x9CLLER Stra\xC3\x9F"
             "e\n");
}

void ZarvendiDlgTest::restoreChoicesReachEveryFileOfTheRun() {
  QFETCH(int, sourceButton);
  QFETCH(int, targetButton);
  QFETCH(bool, capitals);
  QFETCH(bool, swiss);
  QFETCH(QByteArray, in);
  QFETCH(QByteArray, out);
  Fixture f;
  f.Add({f.Source("eins.txt", in), f.Source("zwei.txt", in.repeated(2))});
  ChooseRestore options(sourceButton, targetButton, capitals, swiss);
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QCOMPARE(options.shown, 1);
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);
  QCOMPARE(f.dlg.m_capitals, capitals);
  QCOMPARE(f.dlg.m_swiss, swiss);
  QCOMPARE(Read(f.out.filePath("eins.txt")), out);
  QCOMPARE(Read(f.out.filePath("zwei.txt")), out.repeated(2));
  QVERIFY(f.boxes.boxes.empty());
  QVERIFY(f.Idle());
}

void ZarvendiDlgTest::characterTheTargetLacksFailsThatFileAndTheRunGoesOn() {
  Fixture f;
  // The euro sign is not in code page 850; it stands in line 2, column 10.
  const QString euro = f.Source("euro.txt", kUtf8Text + "Preis: 5 \xE2\x82\xAC\n");
  const QString good = f.Source("gut.txt", kUtf8Text);
  f.Add({euro, good});
  ChooseOptions options(res::IDC_SOURCE_UTF8, res::IDC_TARGET_DOS);
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);

  // No box during the run: the failed entry stays, marked with the engine's reason, and the
  // file after it is converted.
  QVERIFY(f.boxes.boxes.empty());
  QCOMPARE(f.Entries(), QStringList{euro});
  QCOMPARE(CZarvendiDlg::EntryOutcome(f.List()->item(0)), ConvertFilesThread::Outcome::Failed);
  const QString reason = CZarvendiDlg::EntryReason(f.List()->item(0));
  QVERIFY2(reason.startsWith(QStringLiteral("Fehler beim Umwandeln der Datei !")) &&
               reason.contains(QStringLiteral("U+20AC in Zeile 2, Spalte 10")),
           qPrintable(reason));
  QVERIFY(f.List()->item(0)->toolTip().contains(reason));
  QCOMPARE(f.Count(), QStringLiteral("1"));
  // The failed file gets no target; the good one does.
  QCOMPARE(FolderNames(f.out), QStringList{"gut.txt"});
  QCOMPARE(Read(f.out.filePath("gut.txt")), kDosText);
  QCOMPARE(f.dlg.StatusText(), QStringLiteral("1 umgewandelt, 0 übersprungen, 1 fehlgeschlagen."));
  QTRY_VERIFY(f.dlg.Summary() && f.dlg.Summary()->isVisible());
  QVERIFY(f.dlg.Summary()->Files().contains(euro + QStringLiteral("\n    ") + reason));
  QCOMPARE(f.dlg.ItemAs<QProgressBar>(res::IDC_PROGRESS)->value(), 0);
  f.dlg.Summary()->accept();
  QVERIFY(f.Idle());
}

void ZarvendiDlgTest::unreadableMiddleFileIsMarkedAndTheOthersAreConverted() {
  Fixture f;
  // A folder in the list cannot be read as a text, by root neither.
  const QString a = f.Source("a.txt", kMacText);
  QVERIFY(QDir(f.in.path()).mkdir("b.txt"));
  const QString b = f.in.filePath("b.txt");
  const QString c = f.Source("c.txt", kMacText.repeated(2));
  f.Add({a, b, c});
  ConfirmOptions options;
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);

  QCOMPARE(Read(f.out.filePath("a.txt")), kSzText);
  QCOMPARE(Read(f.out.filePath("c.txt")), kSzText.repeated(2));
  QVERIFY(!QFile::exists(f.out.filePath("b.txt")));
  QCOMPARE(f.Entries(), QStringList{b});
  QCOMPARE(CZarvendiDlg::EntryOutcome(f.List()->item(0)), ConvertFilesThread::Outcome::Failed);
  // The system's reason leads, and the guess that the file is missing is left out.
  const QString reason = CZarvendiDlg::EntryReason(f.List()->item(0));
  const QString why = QString::fromLocal8Bit(std::strerror(EISDIR));
  QVERIFY2(reason == why + QStringLiteral(" Fehler beim Öffnen der Eingabedatei."),
           qPrintable(reason));
  QVERIFY(f.boxes.boxes.empty());
  QCOMPARE(f.dlg.StatusText(), QStringLiteral("2 umgewandelt, 0 übersprungen, 1 fehlgeschlagen."));
  QTRY_VERIFY(f.dlg.Summary() && f.dlg.Summary()->isVisible());
  f.dlg.Summary()->accept();
}

void ZarvendiDlgTest::existingTargetAnsweredNoSkipsThatFile() {
  Fixture f;
  f.dlg.m_strTargetFolder = f.out.path() + u'/';  // a trailing separator is used as it is
  f.dlg.SetItemText(res::IDC_TARGET, f.dlg.m_strTargetFolder);
  const QStringList paths = {f.Source("a.txt", kMacText), f.Source("b.txt", kMacText),
                             f.Source("c.txt", kMacText)};
  Write(f.out.filePath("b.txt"), "old");
  f.Add(paths);
  f.boxes.answers = {QMessageBox::No};
  ConfirmOptions options;
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);

  QCOMPARE(f.boxes.Texts(), QStringList{Str(res::IDS_TARGET_EXISTS) + f.out.filePath("b.txt")});
  const BoxRequest& box = f.boxes.boxes[0];
  QCOMPARE(box.icon, QMessageBox::Question);
  QVERIFY(box.onGuiThread);
  // Four answers, German, with mnemonics; No is the default.
  QCOMPARE(box.buttons,
           QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll | QMessageBox::NoToAll);
  QCOMPARE(box.defaultButton, QMessageBox::No);
  QStringList texts;
  for (const auto& t : box.buttonTexts) texts << t.second;
  QCOMPARE(texts, (QStringList{"&Ja", "&Nein", "Ja, &alle", "Alle ü&berspringen"}));
  // "Nein" skips that file; the run goes on with the next one.
  QCOMPARE(f.Entries(), QStringList{paths[1]});
  QCOMPARE(CZarvendiDlg::EntryOutcome(f.List()->item(0)), ConvertFilesThread::Outcome::Skipped);
  QCOMPARE(CZarvendiDlg::EntryReason(f.List()->item(0)),
           QStringLiteral("Übersprungen: die Zieldatei gibt es schon."));
  QCOMPARE(f.Count(), QStringLiteral("1"));
  QCOMPARE(Read(f.out.filePath("a.txt")), kSzText);
  QCOMPARE(Read(f.out.filePath("b.txt")), QByteArray("old"));
  QCOMPARE(Read(f.out.filePath("c.txt")), kSzText);
  // Skipped is no error.
  QCOMPARE(f.dlg.StatusText(), QStringLiteral("2 umgewandelt, 1 übersprungen, 0 fehlgeschlagen."));
  QTRY_VERIFY(f.dlg.Summary() && f.dlg.Summary()->isVisible());
  QVERIFY(f.dlg.Summary()->Heading().isEmpty());
  f.dlg.Summary()->accept();
  QVERIFY(f.Idle());
}

void ZarvendiDlgTest::answerForAllExistingTargets_data() {
  QTest::addColumn<int>("answer");
  QTest::addColumn<int>("policy");  // the options dialog's default: 0 ask, 1 all, 2 none
  QTest::addColumn<int>("questions");
  QTest::addColumn<bool>("overwritten");
  QTest::newRow("Alle überspringen") << int(QMessageBox::NoToAll) << 0 << 1 << false;
  QTest::newRow("Ja, alle") << int(QMessageBox::YesToAll) << 0 << 1 << true;
  QTest::newRow("policy: overwrite") << 0 << 1 << 0 << true;
  QTest::newRow("policy: skip") << 0 << 2 << 0 << false;
}

void ZarvendiDlgTest::answerForAllExistingTargets() {
  QFETCH(int, answer);
  QFETCH(int, policy);
  QFETCH(int, questions);
  QFETCH(bool, overwritten);
  Fixture f;
  f.dlg.m_overwrite = policy;
  QStringList paths;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    paths << f.Source(name, kMacText);
    Write(f.out.filePath(name), "old");
  }
  f.Add(paths);
  if (answer) f.boxes.answers = {static_cast<QMessageBox::StandardButton>(answer)};
  ConfirmOptions options;
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);

  QCOMPARE(int(f.boxes.boxes.size()), questions);
  for (const char* name : {"a.txt", "b.txt", "c.txt"})
    QCOMPARE(Read(f.out.filePath(name)), overwritten ? kSzText : QByteArray("old"));
  QCOMPARE(f.Entries(), overwritten ? QStringList() : paths);
  QCOMPARE(f.dlg.StatusText(),
           overwritten ? QStringLiteral("3 Dateien umgewandelt.")
                       : QStringLiteral("0 umgewandelt, 3 übersprungen, 0 fehlgeschlagen."));
  if (f.dlg.Summary()) f.dlg.Summary()->accept();
}

void ZarvendiDlgTest::summaryCountsAndNamesEveryFileNotConverted() {
  Fixture f;
  QList<QUrl> opened;
  f.dlg.SetFolderOpener([&](const QUrl& u) {
    opened << u;
    return true;
  });
  const QString good = f.Source("gut.txt", kMacText);
  const QString kept = f.Source("alt.txt", kMacText);
  Write(f.out.filePath("alt.txt"), "old");
  QVERIFY(QDir(f.in.path()).mkdir("ordner.txt"));
  const QString folder = f.in.filePath("ordner.txt");
  QByteArray binary("PK\x03\x04\0\0 Archiv", 14);
  const QString archive = f.Source("archiv.txt", binary);
  f.Add({good, kept, folder, archive});
  ConfirmOptions options;
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);

  // One question (the existing target, answered No by default), no other box.
  QCOMPARE(f.boxes.boxes.size(), std::size_t{1});
  QCOMPARE(f.Entries(), (QStringList{kept, folder, archive}));
  QVERIFY(!QFile::exists(f.out.filePath("archiv.txt")));  // binary files are not converted
  QCOMPARE(CZarvendiDlg::EntryReason(f.List()->item(2)),
           QStringLiteral("Übersprungen: eine Binärdatei, kein Text."));
  QTRY_VERIFY(f.dlg.Summary() && f.dlg.Summary()->isVisible());
  RunSummaryDlg* summary = f.dlg.Summary();
  QCOMPARE(summary->Heading(), QStringLiteral("Es ist 1 Fehler aufgetreten."));
  QCOMPARE(summary->Counts(), QStringLiteral("Umgewandelt: 1\nÜbersprungen: 2\nFehlgeschlagen: 1"));
  const QStringList lines = summary->Files().split(u'\n');
  QCOMPARE(lines.size(), 6);
  QCOMPARE(lines[0], kept);
  QCOMPARE(lines[2], folder);
  QCOMPARE(lines[4], archive);
  QVERIFY(lines[3].endsWith(QStringLiteral(" Fehler beim Öffnen der Eingabedatei.")));
  // The link of the summary opens the target folder.
  emit summary->Link()->linkActivated(QStringLiteral("open"));
  QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(f.out.path())});
  summary->accept();
}

void ZarvendiDlgTest::confirmedCancelDuringALargeFile() {
  Fixture f;
  const QString big = f.Source("gross.txt", kMacText.repeated(40000));  // about 1.5 MB
  const QString small = f.Source("klein.txt", kMacText);
  f.Add({big, small});
  // While the worker waits for the bar to move in the middle of the big file, the user
  // presses "Abbruch", confirms, and presses it once more.
  bool pressed = false;
  connect(f.dlg.ItemAs<QProgressBar>(res::IDC_PROGRESS), &QProgressBar::valueChanged, this,
          [&](int v) {
            if (pressed || v <= 0 || v >= 100) return;
            pressed = true;
            QTest::mouseClick(f.Button(res::IDCANCEL), Qt::LeftButton);
            QTest::mouseClick(f.Button(res::IDCANCEL), Qt::LeftButton);
          });
  f.boxes.answers = {QMessageBox::Yes};
  ConfirmOptions options;
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);

  QVERIFY(pressed);
  QCOMPARE(f.boxes.Texts(),
           (QStringList{"Bearbeitung wirklich abbrechen ?",
                        "Die Unterbrechung der laufenden Bearbeitung ist bereits im Gange..."}));
  QCOMPARE(f.boxes.boxes[0].icon, QMessageBox::Critical);
  QCOMPARE(f.boxes.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
  QCOMPARE(f.boxes.boxes[0].defaultButton, QMessageBox::Yes);
  QCOMPARE(f.boxes.boxes[1].icon, QMessageBox::Warning);
  QCOMPARE(f.Entries(), (QStringList{big, small}));
  QCOMPARE(f.Count(), QStringLiteral("2"));
  // The cancelled file gets no target, and nothing is left behind.
  QCOMPARE(FolderNames(f.out), QStringList());
  QVERIFY(f.Idle());
  QCOMPARE(f.dlg.m_bCancelRequested.load(), 1);  // kept until the next Start
  QVERIFY(f.dlg.isVisible());
}

void ZarvendiDlgTest::closeBoxDuringARunAsksTheCancelQuestion() {
  Fixture f;
  const QString big = f.Source("gross.txt", kMacText.repeated(40000));
  f.Add({big});
  bool closed = false;
  connect(f.dlg.ItemAs<QProgressBar>(res::IDC_PROGRESS), &QProgressBar::valueChanged, this,
          [&](int v) {
            if (closed || v <= 0 || v >= 100) return;
            closed = true;
            f.dlg.close();  // answered No: the run goes on
          });
  ConfirmOptions options;
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);
  QVERIFY(closed);
  QCOMPARE(f.boxes.Texts(), QStringList{"Bearbeitung wirklich abbrechen ?"});
  QVERIFY(f.dlg.isVisible());
  QVERIFY(f.Entries().isEmpty());
  QCOMPARE(Read(f.out.filePath("gross.txt")), kSzText.repeated(40000));
}

void ZarvendiDlgTest::cancelQuestionHoldsTheRunAndKeepsTheTargets() {
  Fixture f;
  const QString gross = f.Source("gross.txt", kMacText.repeated(200000));  // about 7 MB
  const QString zwei = f.Source("zwei.txt", kMacText);
  const QByteArray oldGross = "alter Inhalt von gross.txt\n";
  const QByteArray oldZwei = "alter Inhalt von zwei.txt\n";
  Write(f.out.filePath("gross.txt"), oldGross);
  Write(f.out.filePath("zwei.txt"), oldZwei);
  f.Add({gross, zwei});
  RealBoxes real;
  auto* bar = f.dlg.ItemAs<QProgressBar>(res::IDC_PROGRESS);

  // The first target is to be overwritten (Yes). In the middle of that file Esc asks the
  // cancel question, which is watched for a while and then answered with Enter (Yes).
  QStringList opened;
  int mostOpen = 0;
  qint64 bytesEarly = -1, bytesLate = -2;
  int barEarly = -1, barLate = -2;
  ModalDriver<QMessageBox> boxes([&](QMessageBox* box) {
    opened << box->text();
    mostOpen = std::max(mostOpen, RealBoxes::Open());
    if (box->text() != kCancelQuestion) {
      box->button(opened.size() == 1 ? QMessageBox::Yes : QMessageBox::No)->click();
      return;
    }
    QTimer::singleShot(100, box, [&, box] {
      bytesEarly = FolderBytes(f.out);
      barEarly = bar->value();
      QTimer::singleShot(500, box, [&, box] {
        bytesLate = FolderBytes(f.out);
        barLate = bar->value();
        mostOpen = std::max(mostOpen, RealBoxes::Open());
        PressEnter(box);
      });
    });
  });
  bool pressed = false;
  connect(bar, &QProgressBar::valueChanged, this, [&](int v) {
    if (pressed || v <= 0 || v >= 100) return;
    pressed = true;
    // Once the worker has gone on with the file.
    QTimer::singleShot(0, &f.dlg, [&] { QTest::keyClick(&f.dlg, Qt::Key_Escape); });
  });
  ConfirmOptions options;
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 60000);

  QVERIFY(pressed);
  QCOMPARE(opened, (QStringList{Str(res::IDS_TARGET_EXISTS) + f.out.filePath("gross.txt"),
                                kCancelQuestion}));
  QCOMPARE(mostOpen, 1);
  // While the question was open the run waited: nothing was written, the bar stood still.
  QVERIFY2(barEarly > 0 && barEarly < 100, qPrintable(QString::number(barEarly)));
  QCOMPARE(barLate, barEarly);
  QCOMPARE(bytesLate, bytesEarly);
  // Enter said Yes: the run ended there, and no box is left over the idle dialog.
  QCOMPARE(RealBoxes::Open(), 0);
  QVERIFY(f.Idle());
  QCOMPARE(f.dlg.m_bCancelRequested.load(), CancelState::Cancel);
  QCOMPARE(f.Entries(), (QStringList{gross, zwei}));
  QCOMPARE(Read(f.out.filePath("zwei.txt")), oldZwei);
  // The cancelled file's target keeps its old content, and nothing else is left behind.
  QCOMPARE(Read(f.out.filePath("gross.txt")), oldGross);
  QCOMPARE(FolderNames(f.out), (QStringList{"gross.txt", "zwei.txt"}));
}

void ZarvendiDlgTest::endOfTheRunWhileTheCancelQuestionIsOpen() {
  Fixture f;
  const QString a = f.Source("a.txt", kMacText);
  f.Add({a});
  // The worker's end message is held back and arrives while the question is open.
  HoldRunEnd hold;
  f.dlg.installEventFilter(&hold);
  bool runningWhileOpen = false;
  f.boxes.onBox = [&](const BoxRequest& r) {
    if (r.text != kCancelQuestion) return;
    QCoreApplication::postEvent(&f.dlg, new WindowMessageEvent(Msg::RunFinished, 0, 0));
    QCoreApplication::sendPostedEvents(&f.dlg, WindowMessageEvent::EventType());
    runningWhileOpen = f.dlg.m_bRunning == 1 && !f.Button(res::IDOK)->isEnabled();
  };
  f.boxes.answers = {QMessageBox::No};
  ConfirmOptions options;
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(hold.held, 30000);
  QVERIFY(!f.Idle());
  QTest::keyClick(&f.dlg, Qt::Key_Escape);

  QCOMPARE(f.boxes.Texts(), QStringList{kCancelQuestion});
  // The dialog became idle only once the question was answered.
  QVERIFY(runningWhileOpen);
  QVERIFY(f.Idle());
  QVERIFY(f.dlg.isVisible());
  QCOMPARE(Read(f.out.filePath("a.txt")), kSzText);
}

void ZarvendiDlgTest::overwriteQuestionKeepsTheFileOnEnter() {
  Fixture f;
  const QString a = f.Source("a.txt", kMacText);
  Write(f.out.filePath("a.txt"), "alt");
  f.Add({a});
  RealBoxes real;
  QStringList texts;
  bool noIsDefault = false;
  ModalDriver<QMessageBox> enter([&](QMessageBox* box) {
    texts << box->text();
    noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
    PressEnter(box);
  });
  ConfirmOptions options;
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);

  QCOMPARE(texts, QStringList{Str(res::IDS_TARGET_EXISTS) + f.out.filePath("a.txt")});
  QVERIFY(noIsDefault);
  QCOMPARE(Read(f.out.filePath("a.txt")), QByteArray("alt"));
  QCOMPARE(f.Entries(), QStringList{a});
  QVERIFY(f.Idle());
}

void ZarvendiDlgTest::afterARunEnterStartsTheNextOne() {
  Fixture f;
  f.Add({f.Source("a.txt", kMacText)});
  ConfirmOptions options;
  f.Button(res::IDOK)->setFocus();
  PressEnter(&f.dlg);
  QCOMPARE(options.shown, 1);
  QVERIFY(f.dlg.focusWidget() != f.Button(res::IDOK));  // Start is off during the run
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);
  QCOMPARE(f.dlg.focusWidget(), f.Button(res::IDOK));

  // Enter starts the next run; it neither closes the dialog nor loses the list.
  const QString b = f.Source("b.txt", kMacText.repeated(2));
  f.nextPick = {b};
  f.dlg.OnAddFiles();
  PressEnter(&f.dlg);
  QCOMPARE(options.shown, 2);
  QVERIFY(f.dlg.isVisible());
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);
  QCOMPARE(Read(f.out.filePath("b.txt")), kSzText.repeated(2));
  QVERIFY(f.Entries().isEmpty());
  QCOMPARE(f.dlg.focusWidget(), f.Button(res::IDOK));
  QVERIFY(f.boxes.boxes.empty());
}

void ZarvendiDlgTest::entryWithoutSeparatorIsMarkedWithMessage105() {
  Fixture f;
  f.Add({"ohne-ordner.txt"});
  ConfirmOptions options;
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);
  QVERIFY(f.boxes.boxes.empty());
  QCOMPARE(f.Entries(), QStringList{"ohne-ordner.txt"});
  QCOMPARE(CZarvendiDlg::EntryReason(f.List()->item(0)), Str(res::IDS_ENTRY_WITHOUT_FOLDER));
  QTRY_VERIFY(f.dlg.Summary() && f.dlg.Summary()->isVisible());
  f.dlg.Summary()->accept();
  QVERIFY(f.Idle());
}

void ZarvendiDlgTest::escapeClosesTheIdleDialog() {
  Fixture f;
  QTimer::singleShot(0, &f.dlg, [&] { QTest::keyClick(&f.dlg, Qt::Key_Escape); });
  QCOMPARE(f.dlg.exec(), res::IDCANCEL);
  QVERIFY(f.boxes.boxes.empty());
}

void ZarvendiDlgTest::droppedFilesAndFoldersAreAddedAsHinzufuegenAddsThem() {
  Fixture f;
  QWidget* area = f.List()->viewport();
  const QString a = f.Source("a.txt", "a");
  const QString b = f.Source("b.txt", "b");
  QVERIFY(QDir(f.in.path()).mkpath("Stapel/Unterordner"));
  const QString y = f.Source("Stapel/y.txt", "y");
  const QString x = f.Source("Stapel/x.txt", "x");
  f.Source("Stapel/.versteckt", "h");
  f.Source("Stapel/Unterordner/z.txt", "z");

  // Several files: added in their order, their folder remembered as it is.
  QVERIFY(Drop(area, {QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}));
  QCOMPARE(f.Entries(), (QStringList{a, b}));
  QCOMPARE(f.Count(), QStringLiteral("2"));
  QCOMPARE(f.dlg.m_strSourceFolder, f.in.path());
  // A folder: the files directly inside it by name, no hidden ones, nothing from below.
  QVERIFY(Drop(area, {QUrl::fromLocalFile(f.in.filePath("Stapel"))}));
  QCOMPARE(f.Entries(), (QStringList{a, b, x, y}));
  QCOMPARE(f.dlg.m_strSourceFolder, f.in.filePath("Stapel"));
  // One file: its folder with the separator, as after one file picked; listed already, it
  // is not listed again.
  QVERIFY(Drop(area, {QUrl::fromLocalFile(a)}));
  QCOMPARE(f.dlg.m_strSourceFolder, f.in.path() + u'/');
  QCOMPARE(f.Count(), QStringLiteral("4"));
  // Each entry carries its whole path as tooltip.
  QCOMPARE(f.List()->item(2)->toolTip(), x);

  // What is no local file is refused, and nothing is taken during a run.
  QVERIFY(!Drop(area, {QUrl(QStringLiteral("https://zarvendi.example.org/a.txt"))}));
  f.dlg.m_bRunning = 1;
  QVERIFY(!Drop(area, {QUrl::fromLocalFile(b)}));
  f.dlg.m_bRunning = 0;
  QCOMPARE(f.List()->count(), 4);
}

void ZarvendiDlgTest::deleteKeyRemovesTheMarkedEntries() {
  Fixture f;
  f.Add({"/q/a.txt", "/q/b.txt", "/q/c.txt"});
  f.List()->setFocus();
  QTest::keyClick(f.List(), Qt::Key_Delete);  // nothing marked: nothing goes
  QCOMPARE(f.List()->count(), 3);
  f.List()->item(0)->setSelected(true);
  f.List()->item(2)->setSelected(true);
  QTest::keyClick(f.List(), Qt::Key_Delete);
  QCOMPARE(f.Entries(), QStringList{"/q/b.txt"});
  QCOMPARE(f.Count(), QStringLiteral("1"));
  // With a modifier it is not the list's Delete.
  f.List()->item(0)->setSelected(true);
  QTest::keyClick(f.List(), Qt::Key_Delete, Qt::ShiftModifier);
  QCOMPARE(f.List()->count(), 1);
}

void ZarvendiDlgTest::resizingGrowsTheListAndKeepsTheButtonsAtTheirEdges() {
  Fixture f;
  const QSize least = f.dlg.size();
  QCOMPARE(f.dlg.minimumSize(), least);
  const auto geometry = [&](int id) { return f.dlg.Item(id)->geometry(); };
  const QRect list = geometry(res::IDC_LIST);
  const QRect add = geometry(res::IDC_ADD);
  const QRect browse = geometry(res::IDC_BROWSE);
  const QRect target = geometry(res::IDC_TARGET);
  const QRect bar = geometry(res::IDC_PROGRESS);
  const QRect start = geometry(res::IDOK);
  const QRect status = f.dlg.StatusLine()->geometry();
  const QRect menu = f.dlg.MenuButton()->geometry();

  f.dlg.resize(least + QSize(120, 80));
  QCOMPARE(geometry(res::IDC_LIST), list.adjusted(0, 0, 120, 80));
  QCOMPARE(geometry(res::IDC_ADD), add.translated(120, 0));
  QCOMPARE(geometry(res::IDC_BROWSE), browse.translated(120, 80));
  QCOMPARE(geometry(res::IDC_TARGET), target.adjusted(0, 80, 120, 80));
  QCOMPARE(geometry(res::IDC_PROGRESS), bar.adjusted(0, 80, 120, 80));
  QCOMPARE(geometry(res::IDOK), start.translated(60, 80));  // the row stays centred
  QCOMPARE(f.dlg.StatusLine()->geometry(), status.adjusted(0, 80, 120, 80));
  QCOMPARE(f.dlg.MenuButton()->geometry(), menu.translated(120, 80));

  // Back to the least size, everything is where it was; it goes no smaller.
  f.dlg.resize(least - QSize(50, 50));
  QCOMPARE(f.dlg.size(), least);
  QCOMPARE(geometry(res::IDC_LIST), list);
  QCOMPARE(geometry(res::IDOK), start);
  // Nothing overlaps at the least size: the status line lies between the target row and the
  // bar, the bar above the buttons, the menu button right of "Ende".
  QVERIFY(status.top() >= browse.bottom() && status.bottom() < bar.top());
  QVERIFY(bar.bottom() < start.top());
  QVERIFY(menu.left() > geometry(res::IDCANCEL).right());
  QVERIFY(QRect(QPoint(), least).contains(menu));
}

void ZarvendiDlgTest::pathsKeepTheirFileNameVisible_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<int>("width");  // in average characters
  QTest::addColumn<QString>("end");
  const QString deep = QStringLiteral(
      "/home/anna/Dokumente/Texte für das Vereinsarchiv/Jahrgang 1998/Rundbriefe/Brief.txt");
  QTest::newRow("fits") << QStringLiteral("/a/Brief.txt") << 40 << QStringLiteral("/a/Brief.txt");
  QTest::newRow("deep folders") << deep << 30 << QStringLiteral("/Brief.txt");
  QTest::newRow("deep folder") << QStringLiteral("/home/anna/Texte für das Vereinsarchiv/Windows")
                               << 25 << QStringLiteral("/Windows");
  QTest::newRow("name wider than all")
      << QStringLiteral("/a/") + QString(60, u'x') + ".txt" << 20 << QStringLiteral("x.txt");
  QTest::newRow("no folder") << QString(60, u'y') + ".txt" << 20 << QStringLiteral("y.txt");
}

void ZarvendiDlgTest::pathsKeepTheirFileNameVisible() {
  QFETCH(QString, path);
  QFETCH(int, width);
  QFETCH(QString, end);
  const QFontMetrics fm(QApplication::font());
  const int pixels = width * fm.averageCharWidth();
  const QString shown = PathElider::Elide(path, fm, pixels);
  QVERIFY2(shown.endsWith(end), qPrintable(shown));
  QVERIFY2(fm.horizontalAdvance(shown) <= pixels, qPrintable(shown));
  if (fm.horizontalAdvance(path) > pixels) {
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    // The beginning stays as long as there is room for it.
    if (path.count(u'/') > 2) QVERIFY2(shown.startsWith(path.left(3)), qPrintable(shown));
  } else {
    QCOMPARE(shown, path);
  }
}

void ZarvendiDlgTest::targetLabelShowsTheFileNameAndTheWholePathAsTooltip() {
  Fixture f;
  const QString deep =
      f.out.path() +
      QStringLiteral("/Texte für das Vereinsarchiv des Heimatvereins/Jahrgang 1998/Endordner");
  f.dlg.SetFolderPicker([&](QWidget*, QString& folder, const QString&) {
    folder = deep;
    return true;
  });
  QTest::mouseClick(f.Button(res::IDC_BROWSE), Qt::LeftButton);
  auto* label = qobject_cast<ElidedPathLabel*>(f.dlg.Item(res::IDC_TARGET));
  QVERIFY(label);
  // Read as a control the label gives the whole path: the run converts into it.
  QCOMPARE(f.dlg.ItemText(res::IDC_TARGET), deep);
  QVERIFY2(label->ShownText().endsWith(QStringLiteral("/Endordner")),
           qPrintable(label->ShownText()));
  QVERIFY(label->ShownText() != deep);
  QVERIFY(label->fontMetrics().horizontalAdvance(label->ShownText()) <=
          label->contentsRect().width());
  QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(label, &help);
  QTRY_COMPARE(QToolTip::text(), deep);
  // Wide enough, the whole path shows.
  f.dlg.resize(f.dlg.size() + QSize(label->fontMetrics().horizontalAdvance(deep), 0));
  QCOMPARE(label->ShownText(), deep);
  QToolTip::hideText();
}

void ZarvendiDlgTest::statusLineShowsTheFileAndThePhase_data() {
  QTest::addColumn<int>("sourceButton");
  QTest::addColumn<QStringList>("shown");
  QTest::newRow("Autodetect: detection, then conversion")
      << res::IDC_SOURCE_AUTODETECT
      << QStringList{"",
                     "Datei 1 von 2: Erkennung (gross.txt)",
                     "Datei 1 von 2: Umwandlung (gross.txt)",
                     "Datei 2 von 2: Erkennung (klein.txt)",
                     "Datei 2 von 2: Umwandlung (klein.txt)",
                     "2 Dateien umgewandelt."};
  QTest::newRow("Mac-OS: conversion only")
      << res::IDC_SOURCE_MAC
      << QStringList{"", "Datei 1 von 2: Umwandlung (gross.txt)",
                     "Datei 2 von 2: Umwandlung (klein.txt)", "2 Dateien umgewandelt."};
}

void ZarvendiDlgTest::statusLineShowsTheFileAndThePhase() {
  QFETCH(int, sourceButton);
  QFETCH(QStringList, shown);
  Fixture f;
  // The first file is large enough for the bar to move inside each pass.
  f.Add({f.Source("gross.txt", kMacText.repeated(20000)), f.Source("klein.txt", kMacText)});
  QStringList seen;
  connect(&f.dlg, &CZarvendiDlg::StatusShown, this, [&](const QString& t) { seen << t; });
  ChooseOptions options(sourceButton, res::IDC_TARGET_SZ);  // target "sz"
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);
  QCOMPARE(seen, shown);
  QCOMPARE(Read(f.out.filePath("klein.txt")), kSzText);
}

void ZarvendiDlgTest::summaryAfterARunOffersTheTargetFolder() {
  Fixture f;
  QList<QUrl> opened;
  f.dlg.SetFolderOpener([&](const QUrl& u) {
    opened << u;
    return true;
  });
  QVERIFY(f.dlg.StatusText().isEmpty());
  QVERIFY(!(f.dlg.StatusLine()->focusPolicy() & Qt::TabFocus));  // no link yet
  f.Add({f.Source("eins.txt", kMacText)});
  ConfirmOptions options;
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);
  QCOMPARE(f.dlg.StatusText(), QStringLiteral("1 Datei umgewandelt."));
  QLabel* line = f.dlg.StatusLine();
  QVERIFY(line->text().contains(QStringLiteral("Zielverzeichnis öffnen</a>")));
  // The link is reached with Tab after "Ende" and opens the run's target folder.
  QVERIFY(line->focusPolicy() & Qt::TabFocus);
  QVERIFY(line->textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
  emit line->linkActivated(QStringLiteral("open"));
  QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(f.out.path())});
}

void ZarvendiDlgTest::summaryAfterACancelAndAfterAFailure() {
  Fixture f;
  const QString big = f.Source("gross.txt", kMacText.repeated(40000));
  const QString small = f.Source("klein.txt", kMacText);
  f.Add({small, big});
  // Cancelled in the middle of the second file: one of two converted.
  bool pressed = false;
  connect(f.dlg.ItemAs<QProgressBar>(res::IDC_PROGRESS), &QProgressBar::valueChanged, this,
          [&](int v) {
            if (pressed || v <= 0 || v >= 100 || f.List()->count() != 1) return;
            pressed = true;
            QTest::mouseClick(f.Button(res::IDCANCEL), Qt::LeftButton);
          });
  f.boxes.answers = {QMessageBox::Yes};
  {
    ConfirmOptions options;
    QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);
  }
  QVERIFY(pressed);
  QCOMPARE(f.dlg.StatusText(),
           QStringLiteral("Bearbeitung abgebrochen, 1 von 2 Dateien umgewandelt."));
  QVERIFY(f.dlg.StatusLine()->text().contains(QStringLiteral("</a>")));

  // The next run finds its target taken: answered No, the file is skipped.
  Write(f.out.filePath("gross.txt"), "alt");
  {
    ConfirmOptions options;
    QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);
  }
  QCOMPARE(f.dlg.StatusText(), QStringLiteral("0 umgewandelt, 1 übersprungen, 0 fehlgeschlagen."));
  QCOMPARE(Read(f.out.filePath("gross.txt")), QByteArray("alt"));
  // A change of the list takes the last run's summary and link away.
  QTRY_VERIFY(f.dlg.Summary());
  f.dlg.Summary()->accept();
  f.List()->item(0)->setSelected(true);
  f.dlg.OnRemoveSelected();
  QVERIFY(f.dlg.StatusText().isEmpty());
  QVERIFY(!f.dlg.StatusLine()->text().contains(QStringLiteral("</a>")));
}

void ZarvendiDlgTest::f1OpensTheAboutBox() {
  Fixture f;
  int abouts = 0;
  f.dlg.SetAboutBox([&](QWidget*) { ++abouts; });
  QVERIFY(QTest::qWaitForWindowActive(&f.dlg));
  // From the list, as from any other control of the dialog; one shortcut, not two.
  f.List()->setFocus();
  QTest::keyClick(f.List(), Qt::Key_F1);
  QCOMPARE(abouts, 1);
  f.Button(res::IDC_ADD)->setFocus();
  QTest::keyClick(f.Button(res::IDC_ADD), Qt::Key_F1);
  QCOMPARE(abouts, 2);
}

void ZarvendiDlgTest::countShowsTheFilesGivenBeforeTheDialogOpens() {
  QTemporaryDir in;
  QStringList files;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    files << in.filePath(name);
    Write(files.last(), "x");
  }
  // As "zarvendi --open" does: the files are added before the dialog is first shown.
  CZarvendiDlg dlg;
  dlg.AddPaths(files);
  dlg.show();
  QCOMPARE(dlg.ItemText(res::IDC_COUNT), QStringLiteral("3"));
}

void ZarvendiDlgTest::theSameFileAddedThreeWaysIsListedOnce() {
  Fixture f;
  const QString a = f.Source("a.txt", "a");
  const QString b = f.Source("b.txt", "b");
  // Another name of the same file: a hard link, compared as the same-file check compares.
  QDir(f.in.path()).mkdir("anders");
  const QString link = f.in.filePath("anders/a-link.txt");
  QCOMPARE(::link(QFile::encodeName(a).constData(), QFile::encodeName(link).constData()), 0);
  f.Add({a});                                                     // the picker
  QVERIFY(Drop(f.List()->viewport(), {QUrl::fromLocalFile(a)}));  // a drop
  f.dlg.AddPaths({a, f.in.path(), link});                         // --open with its folder
  QCOMPARE(f.Entries(), (QStringList{a, b}));
  QCOMPARE(f.Count(), QStringLiteral("2"));
}

void ZarvendiDlgTest::contextMenuRemovesEntries() {
  Fixture f;
  const QStringList paths = {f.Source("a.txt", "a"), f.Source("b.txt", "b"),
                             f.Source("c.txt", "c")};
  f.Add(paths);
  auto* menu = f.dlg.MenuButton()->menu();
  QAction* remove = menu->findChild<QAction*>(QStringLiteral("removeEntries"));
  QAction* all = menu->findChild<QAction*>(QStringLiteral("removeAll"));
  QVERIFY(remove && all);
  QCOMPARE(remove->text(), QStringLiteral("&Entfernen"));
  QCOMPARE(all->text(), QStringLiteral("&Alle entfernen"));
  f.List()->item(1)->setSelected(true);
  remove->trigger();
  QCOMPARE(f.Entries(), (QStringList{paths[0], paths[2]}));
  QCOMPARE(f.Count(), QStringLiteral("2"));
  all->trigger();
  QVERIFY(f.Entries().isEmpty());
  QCOMPARE(f.Count(), QStringLiteral("0"));
}

void ZarvendiDlgTest::previewListsTheChangedWordsAndTakesOneOut() {
  Fixture f;
  f.dlg.m_nSourceIndex = 5;  // "ss"
  f.dlg.m_nTargetIndex = 1;  // Windows
  f.Add({f.Source("brief.txt", "Die Strasse\nist gross und Muellers Aerger auch.\n"),
         f.Source("cafe.txt", "Caf\xC3\xA9 an der Strasse\n")});
  QStringList lines;
  QString found;
  QString counted;
  QString keptAfter;
  ModalDriver<PreviewDlg> look([&](PreviewDlg* d) {
    QTRY_VERIFY(d->Done());
    QTreeWidgetItem* file = d->Tree()->topLevelItem(0);
    found = file->text(1) + u'|' + d->Tree()->topLevelItem(1)->text(1);
    counted = file->text(2);
    for (int i = 0; i < file->childCount(); ++i) lines << file->child(i)->text(0);
    // "Strasse" is taken out; the preview is made again without it.
    d->Tree()->setCurrentItem(file->child(0));
    QVERIFY(d->KeepButton()->isEnabled());
    QTest::mouseClick(d->KeepButton(), Qt::LeftButton);
    QTRY_VERIFY(d->Done());
    keptAfter = d->Tree()->topLevelItem(0)->child(0)->text(0);
    d->accept();
  });
  QTest::mouseClick(f.Button(res::IDC_PREVIEW), Qt::LeftButton);
  QCOMPARE(look.shown, 1);
  // The form, and the encoding of a transliteration where its characters tell it.
  QCOMPARE(found, QStringLiteral("Standard (ss)|Standard (ss), UTF-8"));
  QCOMPARE(lines, (QStringList{QStringLiteral("Zeile 1: Strasse \u2192 Stra\u00DFe"),
                               QStringLiteral("Zeile 2: gross \u2192 gro\u00DF"),
                               QStringLiteral("Zeile 2: Muellers \u2192 M\u00FCllers"),
                               QStringLiteral("Zeile 2: Aerger \u2192 \u00C4rger")}));
  QCOMPARE(counted, QStringLiteral("4 Buchstaben in 4 Wörtern"));
  QCOMPARE(keptAfter, QStringLiteral("Zeile 2: gross \u2192 gro\u00DF"));
  // The word joined the keep-word list of the restore options; nothing was written.
  QCOMPARE(f.dlg.m_keepWords, QStringLiteral("Strasse\n"));
  QVERIFY(FolderNames(f.out).isEmpty());
}

void ZarvendiDlgTest::previewShowsWhatTheRepairDoesAndLeaves_data() {
  QTest::addColumn<bool>("repair");
  QTest::addColumn<QString>("found");
  QTest::addColumn<QStringList>("rows");
  QTest::addColumn<QString>("counted");
  const QString arrow = QStringLiteral(" \u2192 ");
  QTest::newRow("repair on")
      << true << QStringLiteral("UTF-8, verstümmelt: utf8>windows")
      << QStringList{QStringLiteral("Zeile 1: GrÃ¼ÃŸe") + arrow +
                         QStringLiteral("Grüße (repariert)"),
                     QStringLiteral("Zeile 1: MÃ¼nchen,") + arrow +
                         QStringLiteral("München, (repariert)"),
                     QStringLiteral("Zeile 2: schÃ¶ne") + arrow +
                         QStringLiteral("schöne (repariert)"),
                     QStringLiteral("Zeile 2: TÃ¼r,") + arrow + QStringLiteral("Tür, (repariert)"),
                     QStringLiteral("Zeile 2: Ã„rger") + arrow +
                         QStringLiteral("Ärger (repariert)"),
                     QStringLiteral("Zeile 3: MÃ¼ller") + arrow +
                         QStringLiteral("Müller (repariert)"),
                     QStringLiteral("Zeile 3, Spalte 6: nicht reparierbar, bleibt wie es ist")}
      << QStringLiteral("7 Buchstaben in 0 Wörtern, 6 Wörter repariert, 1 Stellen nicht");
  // Without repair the damaged characters are characters like any other: Windows-1252 has
  // them all, and none is one of the seven letters. Repaired, the seven letters are written
  // in other bytes (counted), as the same characters (no word listed).
  QTest::newRow("repair off") << false << QStringLiteral("UTF-8") << QStringList{}
                              << QStringLiteral("0 Buchstaben in 0 Wörtern");
}

void ZarvendiDlgTest::previewShowsWhatTheRepairDoesAndLeaves() {
  QFETCH(bool, repair);
  QFETCH(QString, found);
  QFETCH(QStringList, rows);
  QFETCH(QString, counted);
  Fixture f;
  f.dlg.m_nSourceIndex = 0;  // detected
  f.dlg.m_nTargetIndex = 1;  // Windows
  f.dlg.m_repair = repair;
  f.Add({f.Source("kaputt.txt", kDamaged), f.Source("heil.txt", kUtf8Text)});
  QStringList forms;
  QStringList counts;
  QList<QStringList> children;
  bool anyKeepable = false;
  ModalDriver<PreviewDlg> look([&](PreviewDlg* d) {
    QTRY_VERIFY(d->Done());
    for (int i = 0; i < d->Tree()->topLevelItemCount(); ++i) {
      QTreeWidgetItem* file = d->Tree()->topLevelItem(i);
      forms << file->text(1);
      counts << file->text(2);
      QStringList lines;
      for (int k = 0; k < file->childCount(); ++k) {
        lines << file->child(k)->text(0);
        // A repaired word is no word of a restoration that could be kept.
        d->Tree()->setCurrentItem(file->child(k));
        anyKeepable = anyKeepable || d->KeepButton()->isEnabled();
      }
      children << lines;
    }
    d->accept();
  });
  QTest::mouseClick(f.Button(res::IDC_PREVIEW), Qt::LeftButton);
  QCOMPARE(look.shown, 1);
  QCOMPARE(forms, (QStringList{found, QStringLiteral("UTF-8")}));  // the good file: no damage
  QCOMPARE(children.size(), 2);
  QCOMPARE(children[0], rows);
  QVERIFY(!anyKeepable);
  QCOMPARE(counts[0], counted);
  // The good file: "ü" and "ß" in other bytes, no word changed as characters.
  QCOMPARE(counts[1], QStringLiteral("2 Buchstaben in 0 Wörtern"));
  QVERIFY(children[1].isEmpty());
  QVERIFY(FolderNames(f.out).isEmpty());
}

void ZarvendiDlgTest::previewOfALargeFileLooksForDamageInAllOfIt() {
  Fixture f;
  f.dlg.m_nSourceIndex = 0;  // detected
  f.dlg.m_nTargetIndex = 1;  // Windows
  f.dlg.m_repair = true;
  // Good UTF-8 beyond the preview's bound, the damaged lines only after it.
  const QByteArray good =
      "Gr\xC3\xBC\xC3\x9F"
      "e aus M\xC3\xBC"
      "nchen\n";
  const int goodLines = static_cast<int>(PreviewDlg::kPreviewBytes / good.size()) + 1000;
  f.Add({f.Source("gross.txt", good.repeated(goodLines) + kDamaged)});
  QString found;
  QString counted;
  QStringList rows;
  ModalDriver<PreviewDlg> look([&](PreviewDlg* d) {
    QTRY_VERIFY_WITH_TIMEOUT(d->Done(), 30000);
    QTreeWidgetItem* file = d->Tree()->topLevelItem(0);
    found = file->text(1);
    counted = file->text(2);
    for (int k = 0; k < file->childCount(); ++k) rows << file->child(k)->text(0);
    d->accept();
  });
  QTest::mouseClick(f.Button(res::IDC_PREVIEW), Qt::LeftButton);
  QCOMPARE(look.shown, 1);
  QCOMPARE(found, QStringLiteral("UTF-8, verstümmelt: utf8>windows"));
  QCOMPARE(rows.size(), 7);
  QCOMPARE(rows.first(),
           QStringLiteral("Zeile %1: GrÃ¼ÃŸe \u2192 Grüße (repariert)").arg(goodLines + 1));
  QCOMPARE(rows.last(), QStringLiteral("Zeile %1, Spalte 6: nicht reparierbar, bleibt wie es ist")
                            .arg(goodLines + 3));
  QVERIFY2(counted.endsWith(
               QStringLiteral(", 6 Wörter repariert, 1 Stellen nicht (nur die ersten 4 MB)")),
           qPrintable(counted));
}

void ZarvendiDlgTest::runReportsThePlacesItsRepairLeft() {
  Fixture f;
  f.dlg.m_nSourceIndex = 0;  // detected
  f.dlg.m_nTargetIndex = 1;  // Windows
  f.dlg.m_repair = true;
  const QString one = f.Source("eine.txt", kDamaged);
  const QString four = f.Source("vier.txt", kDamagedSpots);
  const QString good = f.Source("heil.txt", kUtf8Text);
  f.Add({one, four, good});
  ConfirmOptions options;
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);
  QVERIFY(f.dlg.m_repair);  // the options dialog kept the choice
  // Every file converted and gone from the list, the damaged ones repaired; the status line
  // says what it says after any run that converted every file.
  QVERIFY(f.Entries().isEmpty());
  QCOMPARE(Read(f.out.filePath("eine.txt")), kRepairedWindows);
  QCOMPARE(Read(f.out.filePath("heil.txt")), QByteArray("Gr\xFC\xDF"
                                                        "e, Caf\xE9 \xBD\n"));
  QCOMPARE(f.dlg.StatusText(), QStringLiteral("3 Dateien umgewandelt."));
  QVERIFY(f.boxes.boxes.empty());
  // The summary opens for the places left, and names the first few of them.
  QTRY_VERIFY(f.dlg.Summary() && f.dlg.Summary()->isVisible());
  RunSummaryDlg* summary = f.dlg.Summary();
  QVERIFY(summary->Heading().isEmpty());
  QCOMPARE(summary->Counts(), QStringLiteral("Umgewandelt: 3\nÜbersprungen: 0\nFehlgeschlagen: 0"));
  QCOMPARE(summary->Repairs(),
           one +
               QStringLiteral("\n    Umgewandelt, 1 Stelle nicht repariert (Zeile 3, Spalte 6)\n") +
               four +
               QStringLiteral("\n    Umgewandelt, 4 Stellen nicht repariert (Zeile 3, Spalte 6; "
                              "Zeile 3, Spalte 11; Zeile 3, Spalte 16; \u2026)"));
  QVERIFY(summary->Files().isEmpty());
  summary->accept();

  // With a file skipped as well: each box names its own files.
  const QString two = f.Source("zwei.txt", kDamaged);
  const QString archive = f.Source("archiv.txt", QByteArray("PK\x03\x04\0\0 Archiv", 14));
  f.Add({archive, two});
  {
    ConfirmOptions again;
    QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);
  }
  QCOMPARE(f.Entries(), QStringList{archive});
  QTRY_VERIFY(f.dlg.Summary() && f.dlg.Summary()->isVisible());
  summary = f.dlg.Summary();
  QCOMPARE(summary->Files(),
           archive + QStringLiteral("\n    Übersprungen: eine Binärdatei, kein Text."));
  QCOMPARE(summary->Repairs(),
           two + QStringLiteral("\n    Umgewandelt, 1 Stelle nicht repariert (Zeile 3, Spalte 6)"));
  summary->accept();

  // A run whose repair leaves nothing opens no summary.
  f.List()->clear();
  f.Add({f.Source("noch.txt", kUtf8Text)});
  {
    ConfirmOptions again;
    QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);
  }
  QCOMPARE(f.dlg.StatusText(), QStringLiteral("1 Datei umgewandelt."));
  QTRY_VERIFY(!f.dlg.Summary());
}

void ZarvendiDlgTest::mixedLinesArePreviewedAsTheRepairingRunConvertsThem() {
  Fixture f;
  f.dlg.m_nSourceIndex = 0;  // detected
  f.dlg.m_nTargetIndex = 3;  // "sz"
  f.dlg.m_repair = true;
  // A UTF-8 line, then a Windows-1252 line.
  const QString mixed = f.Source("gemischt.txt",
                                 "Gr\xC3\xBC\xC3\x9F"
                                 "e aus M\xC3\xBC"
                                 "nchen\nM\xE4rz und \xD6l\n");
  f.Add({mixed});
  QString found;
  QStringList rows;
  auto preview = [&] {
    found.clear();
    rows.clear();
    ModalDriver<PreviewDlg> look([&](PreviewDlg* d) {
      QTRY_VERIFY(d->Done());
      QTreeWidgetItem* file = d->Tree()->topLevelItem(0);
      found = file->text(1);
      for (int k = 0; k < file->childCount(); ++k) rows << file->child(k)->text(0);
      d->accept();
    });
    QTest::mouseClick(f.Button(res::IDC_PREVIEW), Qt::LeftButton);
    QCOMPARE(look.shown, 1);
  };
  preview();
  QCOMPARE(found, QStringLiteral("UTF-8, einzelne Zeilen in Windows"));
  QCOMPARE(rows, (QStringList{QStringLiteral("Zeile 1: Grüße \u2192 Gruesze"),
                              QStringLiteral("Zeile 1: München \u2192 Muenchen"),
                              QStringLiteral("Zeile 2: März \u2192 Maerz"),
                              QStringLiteral("Zeile 2: Öl \u2192 Oel")}));
  // The run writes what the preview showed.
  {
    ConfirmOptions options;
    QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);
  }
  QCOMPARE(Read(f.out.filePath("gemischt.txt")),
           QByteArray("Gruesze aus Muenchen\nMaerz und Oel\n"));
  QVERIFY(!f.dlg.Summary());
  // Without repair the run refuses such a text, and so does the preview.
  f.dlg.m_repair = false;
  f.Add({mixed});
  preview();
  QCOMPARE(found, QStringLiteral("UTF-8 und 8 Bit gemischt, ab Zeile 2"));
  QVERIFY(rows.isEmpty());
}

void ZarvendiDlgTest::targetFolderThatCannotBeWrittenIsWarnedOf() {
  Fixture f;
  // A path below a file is no folder for anybody, root included.
  const QString file = f.Source("datei.txt", "x");
  f.dlg.SetFolderPicker([&](QWidget*, QString& folder, const QString&) {
    folder = file + "/unten";
    return true;
  });
  f.dlg.OnBrowseTarget();
  QCOMPARE(f.boxes.boxes.size(), std::size_t{1});
  QCOMPARE(f.boxes.boxes[0].icon, QMessageBox::Warning);
  QVERIFY(f.boxes.boxes[0].text.startsWith(
      QStringLiteral("In das Zielverzeichnis kann nicht geschrieben werden:\n") + file));
  QVERIFY(f.boxes.boxes[0].text.endsWith(QString::fromLocal8Bit(std::strerror(ENOTDIR))));
  // A folder that can be written: no word.
  f.dlg.SetFolderPicker([&](QWidget*, QString& folder, const QString&) {
    folder = f.out.path();
    return true;
  });
  f.dlg.OnBrowseTarget();
  QCOMPARE(f.boxes.boxes.size(), std::size_t{1});
}

QTEST_MAIN(ZarvendiDlgTest)
#include "ZarvendiDlgTest.moc"
