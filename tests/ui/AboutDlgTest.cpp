// The About box: the licence text's line splitting, the version line and links, the program
// folder as current directory, and its entry in the main dialog.
#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "res/ControlIds.h"
#include "res/DialogTemplates.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/AboutDlg.h"
#include "ui/HLink.h"
#include "ui/ZarvendiDlg.h"

using namespace zv;
using zv::test::ModalDriver;

namespace {

// A failed check in here returns from this helper alone: the test is marked failed but its caller
// goes on. The file is closed by QFile's destructor, so the bytes are written out before the
// caller reads them.
void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

// Opens the About box, lets look() see it, and closes it with OK.
int OpenAbout(const std::function<void(CAboutDlg*)>& look) {
  // exec() blocks until the box is closed, and the click in this callback is what closes it, so
  // the driver has to exist before exec() is called. Its count goes back to the caller, who can
  // tell from a 1 that look() really ran.
  ModalDriver<CAboutDlg> driver([&](CAboutDlg* d) {
    look(d);
    d->ItemAs<QAbstractButton>(res::IDOK)->click();
  });
  CAboutDlg dlg;
  dlg.exec();
  return driver.shown;
}

}  // namespace

class AboutDlgTest : public QObject {
  Q_OBJECT

 private slots:
  void showTextFileSplitsLines_data();
  void showTextFileSplitsLines();
  void showTextFileWithoutFileOrWindow();
  void boxShowsVersionLinksAndLicence();
  void programFolderBecomesCurrentDirectory();
  void mainDialogOpensTheBoxFromItsMenu();
  void shiftF10AndTheMenuButtonShowTheMenu();
  void linksTakeTheFocusWithTabAndOpenWithEnterOrSpace();
};

void AboutDlgTest::showTextFileSplitsLines_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QByteArray>("shown");
  // Shared by the four rows below: whatever the line ends of the file, and with or without a last
  // one, each shown line ends in CR LF.
  const QByteArray three = "eins\r\nzwei\r\ndrei\r\n";
  QTest::newRow("LF, final LF") << QByteArray("eins\nzwei\ndrei\n") << three;
  QTest::newRow("LF, no final LF") << QByteArray("eins\nzwei\ndrei") << three;
  QTest::newRow("CRLF, final CRLF") << QByteArray("eins\r\nzwei\r\ndrei\r\n") << three;
  QTest::newRow("CRLF, no final CRLF") << QByteArray("eins\r\nzwei\r\ndrei") << three;
  QTest::newRow("empty file") << QByteArray() << QByteArray();
  QTest::newRow("only a line feed") << QByteArray("\n") << QByteArray("\r\n");
  const QByteArray a(5000, 'a');
  // A piece holds at most 2047 characters and gets a line end of its own: 5000 = 2047 + 2047 +
  // 906, so three lines come out of a file without a line feed.
  QTest::newRow("5000 characters")
      << a << a.left(2047) + "\r\n" + a.left(2047) + "\r\n" + a.left(906) + "\r\n";
  // The 2047 characters fill a piece before the line feed is reached, so the line feed is left
  // over and forms an empty line.
  QTest::newRow("2047 characters and LF: one more empty line")
      << QByteArray(2047, 'b') + "\n"
      << QByteArray(2047, 'b') + "\r\n\r\n";
  // Were the CR counted, 2046 + 1 would fill the piece and the line feed would add an empty line,
  // as in the row above.
  QTest::newRow("2046 characters and CRLF: the CR does not count")
      << QByteArray(2046, 'c') + "\r\n"
      << QByteArray(2046, 'c') + "\r\n";
  // The text up to Ctrl-Z still gets a line end, and the rest, drei included, is dropped. The
  // literal is split because the e after \x1A is a hex digit and would be read as part of the
  // escape.
  QTest::newRow("Ctrl-Z in the middle ends the text") << QByteArray(
                                                             "eins\nzw\x1A"
                                                             "ei\ndrei\n")
                                                      << QByteArray("eins\r\nzw\r\n");
  QTest::newRow("a CR without LF stays") << QByteArray("a\rb\n") << QByteArray("a\rb\r\n");
  // LoadTextFile hands these bytes on unconverted; the decoding shows in the edit. The literal is
  // split because \xDF and the e would form one escape.
  QTest::newRow("bytes of the Windows character set") << QByteArray(
                                                             "Gr\xFC\xDF"
                                                             "e\n")
                                                      << QByteArray(
                                                             "Gr\xFC\xDF"
                                                             "e\r\n");
}

void AboutDlgTest::showTextFileSplitsLines() {
  QFETCH(QByteArray, file);
  QFETCH(QByteArray, shown);
  QTemporaryDir dir;
  const QString path = dir.filePath("Lizenz.txt");
  Write(path, file);
  const auto text = CAboutDlg::LoadTextFile(path.toStdString());
  QVERIFY(text.has_value());
  QCOMPARE(QByteArray::fromStdString(*text), shown);

  QPlainTextEdit edit;
  // Old text in the edit proves that loading replaces it instead of appending.
  edit.setPlainText("vorher");
  QCOMPARE(CAboutDlg::ShowTextFile(path, &edit), 1);
  // The row with byte FC is not valid UTF-8 and is decoded as Latin-1 below; the other rows are
  // plain ASCII, where both decodings agree.
  QString expected = QString::fromUtf8(shown);
  if (file.contains('\xFC')) expected = QString::fromLatin1(shown);  // Windows-1252 = Latin-1 here
  // CR LF has to go first: replacing lone CRs before it would turn each pair into two line breaks.
  expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  expected.replace(u'\r', u'\n');  // the edit breaks the line at a lone CR as well
  QString got = edit.toPlainText();
  got.replace(QChar::ParagraphSeparator, u'\n');
  QCOMPARE(got, expected);
}

void AboutDlgTest::showTextFileWithoutFileOrWindow() {
  QTemporaryDir dir;
  QPlainTextEdit edit;
  edit.setPlainText("unverändert");
  QCOMPARE(CAboutDlg::ShowTextFile(dir.filePath("fehlt.txt"), &edit), 0);
  QCOMPARE(edit.toPlainText(), QStringLiteral("unverändert"));
  // A missing file gives no value at all, unlike the empty file above, which gives an empty text.
  QVERIFY(!CAboutDlg::LoadTextFile(dir.filePath("fehlt.txt").toStdString()));
  Write(dir.filePath("da.txt"), "x\n");
  QCOMPARE(CAboutDlg::ShowTextFile(dir.filePath("da.txt"), nullptr), 0);
}

void AboutDlgTest::boxShowsVersionLinksAndLicence() {
  QString version, web, mail, webText, mailText, licence, title;
  const int shown = OpenAbout([&](CAboutDlg* d) {
    title = d->windowTitle();
    version = d->ItemText(res::IDC_VERSION);
    web = d->m_linkWeb->GetURL();
    mail = d->m_linkMail->GetURL();
    webText = d->m_linkWeb->text();
    mailText = d->m_linkMail->text();
    licence = d->ItemText(res::IDC_LICENCE);
  });
  QCOMPARE(shown, 1);
  QCOMPARE(title, QStringLiteral("Info über Zarvendi"));
  QCOMPARE(version, QStringLiteral("Zarvendi, Version 1.6 (Build #1)"));
  QCOMPARE(web, QStringLiteral("https://zarvendi.example.org"));
  QCOMPARE(mail, QStringLiteral("mailto:kontakt@zarvendi.example.org"));
  QCOMPARE(webText, QStringLiteral("https://zarvendi.example.org"));
  QCOMPARE(mailText, QStringLiteral("kontakt@zarvendi.example.org"));
  // The build puts the licence beside this test program too.
  QVERIFY2(licence.startsWith(QStringLiteral("Zarvendi - Umlaute und ß")),
           qPrintable(licence.left(80)));
}

void AboutDlgTest::programFolderBecomesCurrentDirectory() {
  QTemporaryDir elsewhere;
  // Starting from another folder keeps the test from passing merely because it was run in the
  // program's folder.
  QVERIFY(QDir::setCurrent(elsewhere.path()));
  QCOMPARE(OpenAbout([](CAboutDlg*) {}), 1);
  // canonicalPath() of a file is its folder with symbolic links resolved, which makes both sides
  // comparable.
  const QString programFolder = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
  QCOMPARE(QDir::current().canonicalPath(), programFolder);
  // A relative name now names a file in the program's folder.
  QVERIFY(QFileInfo(QStringLiteral("Lizenz.txt")).exists());
  QCOMPARE(QFileInfo(QStringLiteral("Lizenz.txt")).canonicalPath(), programFolder);
}

// The dialog's menu: the list's two entries, a separator, the About box.
const QStringList kMenuEntries{QStringLiteral("&Entfernen"), QStringLiteral("&Alle entfernen"),
                               QString(), QStringLiteral("Inf&o über Zarvendi...")};

void AboutDlgTest::mainDialogOpensTheBoxFromItsMenu() {
  CZarvendiDlg dlg;
  dlg.show();
  ModalDriver<CAboutDlg> about(
      [](CAboutDlg* d) { d->ItemAs<QAbstractButton>(res::IDOK)->click(); });
  // The menu of the dialog (right click or the menu key) carries the entry.
  QStringList entries;
  // Queued before the event is sent, so that it runs in the event loop of the open menu. entries
  // is compared as soon as sendEvent returns and must be filled by then.
  QTimer::singleShot(0, &dlg, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    for (QAction* a : menu->actions()) entries << a->text();
    zv::test::Choose(menu, menu->findChild<QAction*>(QStringLiteral("about")));
  });
  QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), dlg.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&dlg, &e);
  QCOMPARE(entries, kMenuEntries);
  QTRY_COMPARE(about.shown, 1);
  // And the command itself, in every state of the dialog.
  dlg.m_bRunning = 1;
  // Called directly, it opens the box before returning, so the count goes from 1 to 2 without
  // polling, even while m_bRunning is 1.
  dlg.OnSysCommand(CZarvendiDlg::IDM_ABOUTBOX);
  QCOMPARE(about.shown, 2);
  dlg.m_bRunning = 0;
}

void AboutDlgTest::shiftF10AndTheMenuButtonShowTheMenu() {
  // Each way on a dialog of its own: on this platform a closed menu leaves no window active.
  int about = 0;
  QStringList entries;
  // Picks the entry named about, the last of the four, from whichever menu is open when the timer
  // fires. The dialog as context drops the timer if the dialog is destroyed first.
  const auto chooseFirst = [&](QWidget* context) {
    QTimer::singleShot(0, context, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(menu);
      // Otherwise the second dialog's entries would be appended to the first's.
      entries.clear();
      for (QAction* a : menu->actions()) entries << a->text();
      zv::test::Choose(menu, menu->findChild<QAction*>(QStringLiteral("about")));
    });
  };
  {
    // Shift+F10 wherever the focus is.
    CZarvendiDlg dlg;
    dlg.SetAboutBox([&](QWidget*) { ++about; });
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.Item(res::IDC_LIST)->setFocus();
    chooseFirst(&dlg);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
    QCOMPARE(entries, kMenuEntries);
    QTRY_COMPARE(about, 1);
  }
  {
    // The menu button at the lower right edge: the same menu, last in the tab order.
    CZarvendiDlg dlg;
    dlg.SetAboutBox([&](QWidget*) { ++about; });
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QToolButton* button = dlg.MenuButton();
    QCOMPARE(button->toolTip(), QStringLiteral("Menü"));
    dlg.Item(res::IDCANCEL)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button);
    chooseFirst(&dlg);
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(entries, kMenuEntries);
    QTRY_COMPARE(about, 2);
  }
}

void AboutDlgTest::linksTakeTheFocusWithTabAndOpenWithEnterOrSpace() {
  QList<QUrl> opened;
  CHLink::Openers openers;
  // Returning true reports success, so the shell opener, left unset here, is not tried.
  openers.shortcut = [&](const QUrl& u) {
    opened << u;
    return true;
  };
  CHLink::Openers previous = CHLink::SetOpeners(openers);
  QList<QWidget*> chain;
  QList<QWidget*> expected;
  OpenAbout([&](CAboutDlg* d) {
    QVERIFY(QTest::qWaitForWindowActive(d));
    // OK, the licence, the mail link, the web link, and round to OK again.
    expected = {d->Item(res::IDC_LICENCE), d->m_linkMail, d->m_linkWeb, d->Item(res::IDOK)};
    d->Item(res::IDOK)->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 4; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      chain << QApplication::focusWidget();
    }
    d->m_linkMail->setFocus(Qt::TabFocusReason);
    QTest::keyClick(d->m_linkMail, Qt::Key_Return);
    d->m_linkWeb->setFocus(Qt::TabFocusReason);
    QTest::keyClick(d->m_linkWeb, Qt::Key_Space);
    // Enter on a link opens the link and does not close the box.
    QVERIFY(d->isVisible());
    QCOMPARE(d->m_linkWeb->m_nState, 1);  // visited
  });
  // Put back before the comparisons, which leave the test on failure: the installed opener refers
  // to the local opened and must not outlast it.
  CHLink::SetOpeners(std::move(previous));
  QCOMPARE(chain, expected);
  QCOMPARE(opened, (QList<QUrl>{QUrl(QStringLiteral("mailto:kontakt@zarvendi.example.org")),
                                QUrl(QStringLiteral("https://zarvendi.example.org"))}));
}

QTEST_MAIN(AboutDlgTest)
#include "AboutDlgTest.moc"
