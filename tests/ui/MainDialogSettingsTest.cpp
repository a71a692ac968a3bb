// The interactive start end to end: the application object loads the settings (the four
// choices, the window's size and the two check boxes of the options dialog) into the main
// dialog and stores what the dialog gives back,
// in the user's settings file; "zarvendi --open" starts it with files in its list.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "app/ZarvendiApp.h"
#include "res/ControlIds.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/MainDialogRun.h"
#include "ui/OptionsDlg.h"
#include "ui/ZarvendiDlg.h"

using namespace zv;
using zv::test::ModalDriver;

namespace {

// Every button of the options dialog, the radio buttons of both groups and the check boxes.
// clang-format off
constexpr int kOptionButtons[] = {
    res::IDC_SOURCE_AUTODETECT, res::IDC_SOURCE_DOS, res::IDC_SOURCE_WINDOWS, res::IDC_SOURCE_MAC,
    res::IDC_SOURCE_SZ,         res::IDC_SOURCE_SS,  res::IDC_SOURCE_UTF8,    res::IDC_TARGET_DOS,
    res::IDC_TARGET_WINDOWS,    res::IDC_TARGET_MAC, res::IDC_TARGET_SZ,      res::IDC_TARGET_SS,
    res::IDC_TARGET_UTF8,       res::IDC_CAPITALS,   res::IDC_SWISS};

// The socket on which later starts reach this test's dialogs.
QString InstanceName() { return QStringLiteral("zarvendi-test-%1").arg(QCoreApplication::applicationPid()); }

// What a start showed.
struct Shown {
  QString targetLabel;
  QString pickerStart;
  QList<int> checkedOptions;
  QSize size;
  QStringList entries;
};
// clang-format on

// One interactive start; act() works in the open dialog and then closes it with "&Ende".
Shown Start(const QString& serviceFolder, const std::function<void(CZarvendiDlg&)>& act,
            const QStringList& args = {}) {
  Shown shown;
  CZarvendiApp app;
  app.SetServiceFolder(serviceFolder.toStdString());
  app.SetDialogRun([&](DialogSettings& s, const std::vector<std::string>& files) {
    RunMainDialog(
        s, files,
        [&](CZarvendiDlg& dlg) {
          QTimer::singleShot(0, &dlg, [&] {
            shown.targetLabel = dlg.ItemText(res::IDC_TARGET);
            shown.size = dlg.size();
            auto* list = dlg.ItemAs<QListWidget>(res::IDC_LIST);
            for (int i = 0; i < list->count(); ++i) shown.entries << list->item(i)->text();
            dlg.SetFilePicker([&](QWidget*, const QString& start, const QString&) {
              shown.pickerStart = start;
              return QStringList{};
            });
            dlg.ItemAs<QAbstractButton>(res::IDC_ADD)->click();
            {
              // The options dialog shows the remembered indexes and check boxes.
              ModalDriver<COptionsDlg> look([&](COptionsDlg* d) {
                for (int id : kOptionButtons)
                  if (d->ItemAs<QAbstractButton>(id)->isChecked()) shown.checkedOptions << id;
                d->ItemAs<QAbstractButton>(res::IDCANCEL)->click();
              });
              dlg.OnOptions();
            }
            act(dlg);
            dlg.ItemAs<QAbstractButton>(res::IDCANCEL)->click();
          });
        },
        InstanceName());
    return true;
  });
  QList<QByteArray> bytes{"zarvendi"};
  for (const QString& a : args) bytes << QFile::encodeName(a);
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  app.Run(static_cast<int>(bytes.size()), argv.data());
  return shown;
}

}  // namespace

class MainDialogSettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void firstAndSecondStart();
  void utf8ChoicesAreStoredAsTheLastIndexes();
  void windowSizeIsRememberedAcrossStarts();
  void checkBoxesAreRememberedAcrossStarts();
  void openStartsWithTheFilesInTheList();
  void secondStartAddsToTheFirstWindow();
  void listAndRunChoicesAreKeptAcrossStarts();

 private:
  QTemporaryDir m_home;
};

void MainDialogSettingsTest::initTestCase() {
  QVERIFY(m_home.isValid());
  // Before the first QSettings of the process: the user's files go to the temporary home.
  qputenv("HOME", m_home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (m_home.path() + "/data").toUtf8());
}

void MainDialogSettingsTest::firstAndSecondStart() {
  const QString services = m_home.path() + "/services";
  const QString file = m_home.path() + "/config/Pelkor/Zarvendi.conf";
  QVERIFY(!QFile::exists(file));

  // First start: the defaults; the user picks folders and types, then ends the dialog.
  QVERIFY(QDir().mkpath(m_home.path() + "/Ziel"));  // the picker offers folders that exist
  const Shown first = Start(services, [&](CZarvendiDlg& dlg) {
    dlg.SetFolderPicker([&](QWidget*, QString& folder, const QString&) {
      folder = m_home.path() + "/Ziel";
      return true;
    });
    dlg.ItemAs<QAbstractButton>(res::IDC_BROWSE)->click();
    dlg.SetFilePicker([&](QWidget*, const QString&, const QString&) {
      return QStringList{m_home.path() + "/Quelle/brief.txt"};
    });
    dlg.ItemAs<QAbstractButton>(res::IDC_ADD)->click();
    ModalDriver<COptionsDlg> choose([](COptionsDlg* d) {
      d->ItemAs<QAbstractButton>(res::IDC_SOURCE_MAC)->click();  // source Mac-OS: 3
      d->ItemAs<QAbstractButton>(res::IDC_TARGET_SS)->click();   // target "ss": 4
      d->ItemAs<QAbstractButton>(res::IDOK)->click();
    });
    dlg.OnOptions();
  });
  QCOMPARE(first.targetLabel, QDir::homePath());
  QCOMPARE(first.pickerStart, QDir::homePath());
  QCOMPARE(first.checkedOptions, (QList<int>{res::IDC_SOURCE_AUTODETECT, res::IDC_TARGET_WINDOWS}));

  QVERIFY(QFile::exists(file));
  QSettings stored(file, QSettings::NativeFormat);
  QCOMPARE(stored.value("Settings/cstrSrcPath").toString(), m_home.path() + "/Quelle/");
  QCOMPARE(stored.value("Settings/cstrDestPath").toString(), m_home.path() + "/Ziel");
  QCOMPARE(stored.value("Settings/iSourceType").toInt(), 3);
  QCOMPARE(stored.value("Settings/iDestinationType").toInt(), 4);
  QVERIFY(!stored.value("szProgPath").toString().isEmpty());
  QVERIFY(!stored.contains("Settings/szProgPath"));
  QCOMPARE(QFileInfo(stored.value("szProgPath").toString()).canonicalFilePath(),
           QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());

  // Second start: the remembered folders and indexes are back.
  const Shown second = Start(services, [](CZarvendiDlg&) {});
  QCOMPARE(second.targetLabel, m_home.path() + "/Ziel");
  QCOMPARE(second.pickerStart, m_home.path() + "/Quelle/");
  QCOMPARE(second.checkedOptions, (QList<int>{res::IDC_SOURCE_MAC, res::IDC_TARGET_SS}));
}

void MainDialogSettingsTest::utf8ChoicesAreStoredAsTheLastIndexes() {
  const QString services = m_home.path() + "/services";
  const QString file = m_home.path() + "/config/Pelkor/Zarvendi.conf";
  Start(services, [](CZarvendiDlg& dlg) {
    ModalDriver<COptionsDlg> choose([](COptionsDlg* d) {
      d->ItemAs<QAbstractButton>(res::IDC_SOURCE_UTF8)->click();  // source UTF-8: 6
      d->ItemAs<QAbstractButton>(res::IDC_TARGET_UTF8)->click();  // target UTF-8: 5
      d->ItemAs<QAbstractButton>(res::IDOK)->click();
    });
    dlg.OnOptions();
  });
  {
    QSettings stored(file, QSettings::NativeFormat);
    QCOMPARE(stored.value("Settings/iSourceType").toInt(), 6);
    QCOMPARE(stored.value("Settings/iDestinationType").toInt(), 5);
  }
  QCOMPARE(Start(services, [](CZarvendiDlg&) {}).checkedOptions,
           (QList<int>{res::IDC_SOURCE_UTF8, res::IDC_TARGET_UTF8}));

  // Indexes stored before UTF-8 existed keep their buttons: 5 is still "ss" as source and 4
  // "ss" as target.
  {
    QSettings stored(file, QSettings::NativeFormat);
    stored.setValue("Settings/iSourceType", 5);
    stored.setValue("Settings/iDestinationType", 4);
  }
  QCOMPARE(Start(services, [](CZarvendiDlg&) {}).checkedOptions,
           (QList<int>{res::IDC_SOURCE_SS, res::IDC_TARGET_SS}));
}

void MainDialogSettingsTest::windowSizeIsRememberedAcrossStarts() {
  const QString services = m_home.path() + "/services";
  const QString file = m_home.path() + "/config/Pelkor/Zarvendi.conf";
  QSize least;
  QSize chosen;
  Start(services, [&](CZarvendiDlg& dlg) {
    least = dlg.minimumSize();
    chosen = least + QSize(173, 91);
    dlg.resize(chosen);
  });
  QVERIFY(!least.isEmpty());
  {
    QSettings stored(file, QSettings::NativeFormat);
    QCOMPARE(stored.value("Settings/nWindowWidth").toInt(), chosen.width());
    QCOMPARE(stored.value("Settings/nWindowHeight").toInt(), chosen.height());
  }
  QCOMPARE(Start(services, [](CZarvendiDlg&) {}).size, chosen);

  // A stored size below the dialog's own (an older file, a hand edit) gives the dialog's own.
  {
    QSettings stored(file, QSettings::NativeFormat);
    stored.setValue("Settings/nWindowWidth", 20);
    stored.setValue("Settings/nWindowHeight", least.height() + 40);
  }
  QCOMPARE(Start(services, [](CZarvendiDlg&) {}).size, QSize(least.width(), least.height() + 40));
}

void MainDialogSettingsTest::checkBoxesAreRememberedAcrossStarts() {
  const QString services = m_home.path() + "/services";
  const QString file = m_home.path() + "/config/Pelkor/Zarvendi.conf";
  // Clicks the boxes given in the options dialog, then OK.
  const auto click = [](QList<int> ids) {
    return [ids](CZarvendiDlg& dlg) {
      ModalDriver<COptionsDlg> choose([&](COptionsDlg* d) {
        for (int id : ids) d->ItemAs<QAbstractButton>(id)->click();
        d->ItemAs<QAbstractButton>(res::IDOK)->click();
      });
      dlg.OnOptions();
    };
  };
  const auto stored = [&] {
    QSettings s(file, QSettings::NativeFormat);
    return QStringList{s.value("Settings/bCapitals").toString(),
                       s.value("Settings/bSwiss").toString()};
  };

  Start(services, click({res::IDC_SOURCE_SS, res::IDC_TARGET_SS}));
  Start(services, click({res::IDC_CAPITALS}));
  QCOMPARE(stored(), (QStringList{"1", "0"}));
  // The next start shows capitals on; the user turns it off and Swiss text on.
  const Shown second = Start(services, click({res::IDC_CAPITALS, res::IDC_SWISS}));
  QCOMPARE(second.checkedOptions,
           (QList<int>{res::IDC_SOURCE_SS, res::IDC_TARGET_SS, res::IDC_CAPITALS}));
  QCOMPARE(stored(), (QStringList{"0", "1"}));
  QCOMPARE(Start(services, [](CZarvendiDlg&) {}).checkedOptions,
           (QList<int>{res::IDC_SOURCE_SS, res::IDC_TARGET_SS, res::IDC_SWISS}));

  // A file from before the check boxes: both off, and written from then on.
  {
    QSettings s(file, QSettings::NativeFormat);
    s.setValue("Settings/bCapitals", 1);
    s.remove("Settings/bSwiss");
  }
  QCOMPARE(Start(services, [](CZarvendiDlg&) {}).checkedOptions,
           (QList<int>{res::IDC_SOURCE_SS, res::IDC_TARGET_SS, res::IDC_CAPITALS}));
  {
    QSettings s(file, QSettings::NativeFormat);
    s.remove("Settings/bCapitals");
    s.remove("Settings/bSwiss");
  }
  QCOMPARE(Start(services, [](CZarvendiDlg&) {}).checkedOptions,
           (QList<int>{res::IDC_SOURCE_SS, res::IDC_TARGET_SS}));
  QCOMPARE(stored(), (QStringList{"0", "0"}));
}

void MainDialogSettingsTest::openStartsWithTheFilesInTheList() {
  const QString services = m_home.path() + "/services";
  QDir(m_home.path()).mkpath("offen/Ordner/Unterordner");
  for (const char* name : {"offen/brief.txt", "offen/Ordner/b.txt", "offen/Ordner/a.txt",
                           "offen/Ordner/.versteckt", "offen/Ordner/Unterordner/c.txt"}) {
    QFile f(m_home.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
  }
  // A relative name is taken from the current folder.
  QVERIFY(QDir::setCurrent(m_home.filePath("offen")));
  const Shown shown = Start(services, [](CZarvendiDlg&) {},
                            {"--open", "brief.txt", m_home.filePath("offen/Ordner")});
  QCOMPARE(shown.entries,
           (QStringList{m_home.filePath("offen/brief.txt"), m_home.filePath("offen/Ordner/a.txt"),
                        m_home.filePath("offen/Ordner/b.txt")}));
  // The folder of the files is remembered as "Hinzufügen" remembers it.
  QSettings stored(m_home.path() + "/config/Pelkor/Zarvendi.conf", QSettings::NativeFormat);
  QCOMPARE(stored.value("Settings/cstrSrcPath").toString(), m_home.filePath("offen"));
}

void MainDialogSettingsTest::secondStartAddsToTheFirstWindow() {
  const QString services = m_home.path() + "/services";
  QDir(m_home.path()).mkpath("zweiter");
  const QString file = m_home.filePath("zweiter/brief.txt");
  QFile(file).open(QIODevice::WriteOnly);
  // Nobody listens yet: a start keeps its files and opens its own dialog.
  QVERIFY(!HandFilesToRunningDialog({file.toStdString()}, InstanceName()));
  bool handedOver = false;
  QStringList listed;
  Start(services, [&](CZarvendiDlg& dlg) {
    dlg.OnRemoveAll();  // the list an earlier start kept
    // The second start runs elsewhere and waits for the answer of this one.
    QThread* second = QThread::create(
        [&] { handedOver = HandFilesToRunningDialog({file.toStdString()}, InstanceName()); });
    second->start();
    QTRY_VERIFY(second->isFinished());
    delete second;
    for (int i = 0; i < dlg.ItemAs<QListWidget>(res::IDC_LIST)->count(); ++i)
      listed << dlg.ItemAs<QListWidget>(res::IDC_LIST)->item(i)->text();
    dlg.OnRemoveAll();
  });
  QVERIFY(handedOver);
  QCOMPARE(listed, QStringList{file});
}

void MainDialogSettingsTest::listAndRunChoicesAreKeptAcrossStarts() {
  const QString services = m_home.path() + "/services";
  const QString conf = m_home.path() + "/config/Pelkor/Zarvendi.conf";
  QDir(m_home.path()).mkpath("behalten");
  const QStringList files = {m_home.filePath("behalten/a.txt"), m_home.filePath("behalten/b.txt")};
  for (const QString& f : files) QFile(f).open(QIODevice::WriteOnly);
  Start(services, [&](CZarvendiDlg& dlg) {
    dlg.AddPaths(files);
    ModalDriver<COptionsDlg> choose([](COptionsDlg* d) {
      d->ItemAs<QComboBox>(res::IDC_SOURCE_ENCODING)->setCurrentIndex(4);  // UTF-8
      d->ItemAs<QComboBox>(res::IDC_TARGET_ENCODING)->setCurrentIndex(1);  // DOS
      d->ItemAs<QComboBox>(res::IDC_OVERWRITE)->setCurrentIndex(2);        // skip
      d->ItemAs<QPlainTextEdit>(res::IDC_KEEP_WORDS)->setPlainText("Strasse\nMasse\n");
      d->ItemAs<QAbstractButton>(res::IDOK)->click();
    });
    dlg.OnOptions();
  });
  {
    QSettings stored(conf, QSettings::NativeFormat);
    QCOMPARE(stored.value("Settings/iSourceEncoding").toInt(), 4);
    QCOMPARE(stored.value("Settings/iTargetEncoding").toInt(), 1);
    QCOMPARE(stored.value("Settings/iOverwrite").toInt(), 2);
    QCOMPARE(stored.value("Settings/szKeepWords").toString(), QStringLiteral("Strasse\nMasse\n"));
  }
  // The next start has the list and the choices back; a file gone meanwhile is left out.
  QFile::remove(files[1]);
  int sourceEncoding = -1;
  QString words;
  const Shown next = Start(services, [&](CZarvendiDlg& dlg) {
    ModalDriver<COptionsDlg> look([&](COptionsDlg* d) {
      sourceEncoding = d->ItemAs<QComboBox>(res::IDC_SOURCE_ENCODING)->currentIndex();
      words = d->ItemAs<QPlainTextEdit>(res::IDC_KEEP_WORDS)->toPlainText();
      d->reject();
    });
    dlg.OnOptions();
    dlg.OnRemoveAll();
  });
  QCOMPARE(next.entries, QStringList{files[0]});
  QCOMPARE(sourceEncoding, 4);
  QCOMPARE(words, QStringLiteral("Strasse\nMasse\n"));
}

QTEST_MAIN(MainDialogSettingsTest)
#include "MainDialogSettingsTest.moc"
