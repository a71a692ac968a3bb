// The main dialog driven through its controls: the file list, the target folder, Start with
// the options dialog, whole runs over real files on the worker thread, cancelling and closing.
#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/PosixEndpointFile.h"
#include "res/StringTable.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/OptionsDlg.h"
#include "ui/ZarvendiDlg.h"

using namespace zv;
using zv::test::InstalledGuiHost;
using zv::test::ModalDriver;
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
const QByteArray kMacText = "M\x8A" "dchen gr\x9F\xA7" "en \x85" "fen, \x80" "rger: \x9F" "ber\n";
const QByteArray kSzText = "Maedchen grueszen Oefen, Aerger: ueber\n";

// "Grüße, Café ½" in UTF-8 and in code page 850, the DOS table of UTF-8 conversions.
const QByteArray kUtf8Text = "Gr\xC3\xBC\xC3\x9F" "e, Caf\xC3\xA9 \xC2\xBD\n";
const QByteArray kDosText = "Gr\x81\xE1" "e, Caf\x82 \xAB\n";

struct Fixture {
  Fixture() {
    PosixEndpointFile::Install();
    dlg.m_strTargetFolder = out.path();
    dlg.m_strSourceFolder = in.path();
    dlg.m_nSourceIndex = 3;  // Mac-OS
    dlg.m_nTargetIndex = 3;  // "sz"
    dlg.SetFilePicker([this](QWidget*, const QString& start, const QString& filter) {
      pickerStarts << start;
      pickerFilters << filter;
      return nextPick;
    });
    dlg.show();
  }
  QListWidget* List() { return dlg.ItemAs<QListWidget>(CZarvendiDlg::IDC_LIST); }
  QAbstractButton* Button(int id) { return dlg.ItemAs<QAbstractButton>(id); }
  QString Count() { return dlg.ItemText(CZarvendiDlg::IDC_COUNT); }
  QStringList Entries() {
    QStringList e;
    for (int i = 0; i < List()->count(); ++i) e << List()->item(i)->text();
    return e;
  }
  void Add(const QStringList& paths) {
    nextPick = paths;
    QTest::mouseClick(Button(CZarvendiDlg::IDC_ADD), Qt::LeftButton);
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

// Chooses a source and a target button in every options dialog that opens, then OK.
struct ChooseOptions : ModalDriver<COptionsDlg> {
  ChooseOptions(int sourceButton, int targetButton)
      : ModalDriver<COptionsDlg>([=](COptionsDlg* d) {
          QTest::mouseClick(d->ItemAs<QAbstractButton>(sourceButton), Qt::LeftButton);
          QTest::mouseClick(d->ItemAs<QAbstractButton>(targetButton), Qt::LeftButton);
          d->ItemAs<QAbstractButton>(res::IDOK)->click();
        }) {}
};

// Presses OK in every options dialog that opens.
struct ConfirmOptions : ModalDriver<COptionsDlg> {
  ConfirmOptions()
      : ModalDriver<COptionsDlg>([](COptionsDlg* d) { d->ItemAs<QAbstractButton>(res::IDOK)->click(); }) {}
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
  void characterTheTargetLacksEndsTheRunAsAFailure();
  void existingTargetAnsweredNoStopsWithThatEntryFirst();
  void confirmedCancelDuringALargeFile();
  void closeBoxDuringARunAsksTheCancelQuestion();
  void entryWithoutSeparatorShowsMessage105();
  void escapeClosesTheIdleDialog();
};

void ZarvendiDlgTest::initialState() {
  Fixture f;
  QCOMPARE(f.dlg.windowTitle(), QStringLiteral("Zarvendi"));
  QCOMPARE(f.Count(), QStringLiteral("0"));
  QCOMPARE(f.dlg.ItemText(CZarvendiDlg::IDC_TARGET), f.out.path());
  QCOMPARE(f.dlg.ItemAs<QProgressBar>(CZarvendiDlg::IDC_PROGRESS)->value(), 0);
  QVERIFY(f.Idle());
  QVERIFY(f.dlg.Item(CZarvendiDlg::IDC_OPTIONS)->isHidden());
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

  // The next pick starts there; files already listed are listed again, after the others.
  const QString folder = f.dlg.m_strSourceFolder;
  f.Add(paths.mid(0, 1));
  QCOMPARE(f.pickerStarts.last(), folder);
  QCOMPARE(f.Entries(), paths + paths.mid(0, 1));
  QCOMPARE(f.Count(), QString::number(paths.size() + 1));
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
  QTest::mouseClick(f.Button(CZarvendiDlg::IDC_REMOVE), Qt::LeftButton);
  QCOMPARE(f.Entries().size(), 5);
  QCOMPARE(f.Count(), QStringLiteral("5"));
  // Three entries, selected out of order.
  f.List()->item(3)->setSelected(true);
  f.List()->item(0)->setSelected(true);
  f.List()->item(4)->setSelected(true);
  QTest::mouseClick(f.Button(CZarvendiDlg::IDC_REMOVE), Qt::LeftButton);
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
  QTest::mouseClick(f.Button(CZarvendiDlg::IDC_BROWSE), Qt::LeftButton);
  QCOMPARE(offered, QStringList{f.out.path()});
  QCOMPARE(f.dlg.m_strTargetFolder, answer);
  QCOMPARE(f.dlg.ItemText(CZarvendiDlg::IDC_TARGET), answer);
  ok = false;  // cancelled: unchanged and shown again
  f.dlg.SetItemText(CZarvendiDlg::IDC_TARGET, "stale");
  QTest::mouseClick(f.Button(CZarvendiDlg::IDC_BROWSE), Qt::LeftButton);
  QCOMPARE(offered.last(), answer);
  QCOMPARE(f.dlg.m_strTargetFolder, answer);
  QCOMPARE(f.dlg.ItemText(CZarvendiDlg::IDC_TARGET), answer);
}

void ZarvendiDlgTest::optionsButtonAndCancelledOptionsAtStart() {
  Fixture f;
  // The hidden options button changes the indexes only on OK.
  {
    ModalDriver<COptionsDlg> choose([](COptionsDlg* d) {
      d->ItemAs<QAbstractButton>(1002)->click();
      d->ItemAs<QAbstractButton>(1004)->click();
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
    d->ItemAs<QAbstractButton>(1001)->click();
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
  connect(f.dlg.ItemAs<QProgressBar>(CZarvendiDlg::IDC_PROGRESS), &QProgressBar::valueChanged,
          this, [&](int v) { positions << v; });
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
  QCOMPARE(f.dlg.ItemAs<QProgressBar>(CZarvendiDlg::IDC_PROGRESS)->value(), 0);
  QVERIFY(f.Idle());
  QVERIFY(f.boxes.boxes.empty());
  // The bar was moved by the converter: each file ends at 100, the end of the run resets it.
  QCOMPARE(positions.count(100), 3);
  QCOMPARE(positions.last(), 0);
}

void ZarvendiDlgTest::utf8RunsFromTheOptionButtons_data() {
  QTest::addColumn<int>("sourceButton");
  QTest::addColumn<int>("targetButton");
  QTest::addColumn<int>("sourceIndex");
  QTest::addColumn<int>("targetIndex");
  QTest::addColumn<QByteArray>("in");
  QTest::addColumn<QByteArray>("out");
  QTest::newRow("UTF-8 to DOS") << 1011 << 1004 << 6 << 0 << kUtf8Text << kDosText;
  QTest::newRow("DOS to UTF-8") << 1000 << 1012 << 1 << 5 << kDosText << kUtf8Text;
  QTest::newRow("detected UTF-8 to DOS") << 1008 << 1004 << 0 << 0 << kUtf8Text << kDosText;
  QTest::newRow("UTF-8 to sz") << 1011 << 1006 << 6 << 3 << kUtf8Text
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

void ZarvendiDlgTest::characterTheTargetLacksEndsTheRunAsAFailure() {
  Fixture f;
  // The euro sign is not in code page 850; it stands in line 2, column 10.
  const QString euro = f.Source("euro.txt", kUtf8Text + "Preis: 5 \xE2\x82\xAC\n");
  const QString good = f.Source("gut.txt", kUtf8Text);
  f.Add({euro, good});
  ChooseOptions options(1011, 1004);
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);

  // The engine's box, on the GUI thread, is the only one; the run stops at that entry.
  QCOMPARE(f.boxes.boxes.size(), std::size_t{1});
  const QString text = f.boxes.boxes[0].text;
  QVERIFY2(text.contains(QStringLiteral("Zeile 2")) && text.contains(QStringLiteral("Spalte 10")),
           qPrintable(text));
  QCOMPARE(text, Str(res::IDS_CHAR_UNMAPPABLE)
                     .replace(QStringLiteral("%1"), QStringLiteral("U+20AC"))
                     .replace(QStringLiteral("%2"), QStringLiteral("2"))
                     .replace(QStringLiteral("%3"), QStringLiteral("10")) +
                     euro);
  QCOMPARE(f.boxes.boxes[0].icon, QMessageBox::Critical);
  QVERIFY(f.boxes.boxes[0].onGuiThread);
  QCOMPARE(f.Entries(), (QStringList{euro, good}));
  QCOMPARE(f.Count(), QStringLiteral("2"));
  // As after a cancel or a read error, the target keeps what was converted before the stop.
  QCOMPARE(Read(f.out.filePath("euro.txt")), kDosText + "Preis: 5 ");
  QVERIFY(!QFile::exists(f.out.filePath("gut.txt")));
  QCOMPARE(f.dlg.ItemAs<QProgressBar>(CZarvendiDlg::IDC_PROGRESS)->value(), 0);
  QVERIFY(f.Idle());
}

void ZarvendiDlgTest::existingTargetAnsweredNoStopsWithThatEntryFirst() {
  Fixture f;
  f.dlg.m_strTargetFolder = f.out.path() + u'/';  // a trailing separator is used as it is
  f.dlg.SetItemText(CZarvendiDlg::IDC_TARGET, f.dlg.m_strTargetFolder);
  const QStringList paths = {f.Source("a.txt", kMacText), f.Source("b.txt", kMacText),
                             f.Source("c.txt", kMacText)};
  Write(f.out.filePath("b.txt"), "old");
  f.Add(paths);
  f.boxes.answers = {QMessageBox::No};
  ConfirmOptions options;
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);

  QCOMPARE(f.boxes.Texts(), QStringList{Str(res::IDS_TARGET_EXISTS) + f.out.filePath("b.txt")});
  QCOMPARE(f.boxes.boxes[0].icon, QMessageBox::Question);
  QVERIFY(f.boxes.boxes[0].onGuiThread);
  QCOMPARE(f.Entries(), paths.mid(1));
  QCOMPARE(f.Count(), QStringLiteral("2"));
  QCOMPARE(Read(f.out.filePath("a.txt")), kSzText);
  QCOMPARE(Read(f.out.filePath("b.txt")), QByteArray("old"));
  QVERIFY(!QFile::exists(f.out.filePath("c.txt")));
  QVERIFY(f.Idle());
}

void ZarvendiDlgTest::confirmedCancelDuringALargeFile() {
  Fixture f;
  const QString big = f.Source("gross.txt", kMacText.repeated(40000));  // about 1.5 MB
  const QString small = f.Source("klein.txt", kMacText);
  f.Add({big, small});
  // While the worker waits for the bar to move in the middle of the big file, the user
  // presses "Abbruch", confirms, and presses it once more.
  bool pressed = false;
  connect(f.dlg.ItemAs<QProgressBar>(CZarvendiDlg::IDC_PROGRESS), &QProgressBar::valueChanged,
          this, [&](int v) {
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
  QVERIFY(Read(f.out.filePath("gross.txt")).size() < kSzText.size() * 40000);
  QVERIFY(!QFile::exists(f.out.filePath("klein.txt")));
  QVERIFY(f.Idle());
  QCOMPARE(f.dlg.m_bCancelRequested.load(), 1);  // kept until the next Start
  QVERIFY(f.dlg.isVisible());
}

void ZarvendiDlgTest::closeBoxDuringARunAsksTheCancelQuestion() {
  Fixture f;
  const QString big = f.Source("gross.txt", kMacText.repeated(40000));
  f.Add({big});
  bool closed = false;
  connect(f.dlg.ItemAs<QProgressBar>(CZarvendiDlg::IDC_PROGRESS), &QProgressBar::valueChanged,
          this, [&](int v) {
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

void ZarvendiDlgTest::entryWithoutSeparatorShowsMessage105() {
  Fixture f;
  f.Add({"ohne-ordner.txt"});
  ConfirmOptions options;
  QTest::mouseClick(f.Button(res::IDOK), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(f.dlg.m_bRunning == 0, 30000);
  QCOMPARE(f.boxes.Texts(), QStringList{Str(res::IDS_ENTRY_WITHOUT_FOLDER)});
  QCOMPARE(f.boxes.boxes[0].icon, QMessageBox::Critical);
  QCOMPARE(f.Entries(), QStringList{"ohne-ordner.txt"});
  QVERIFY(f.Idle());
}

void ZarvendiDlgTest::escapeClosesTheIdleDialog() {
  Fixture f;
  QTimer::singleShot(0, &f.dlg, [&] { QTest::keyClick(&f.dlg, Qt::Key_Escape); });
  QCOMPARE(f.dlg.exec(), res::IDCANCEL);
  QVERIFY(f.boxes.boxes.empty());
}

QTEST_MAIN(ZarvendiDlgTest)
#include "ZarvendiDlgTest.moc"
