// The hyperlink control: states and colours across the hover, opening (shortcut first, then
// the shell), the context menu and its entries, copying and the properties sheet.
#include <QAbstractButton>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "res/ControlIds.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/HLink.h"
#include "ui/HLinkSheet.h"

using namespace zv;
using zv::test::ModalDriver;

namespace {

// Records every open and answers from the script.
struct RecordingOpeners {
  // Both functions record into calls through this, so the object must stay in place while they are
  // installed. Declared ahead of the Fixture in the tests, it outlives the link.
  RecordingOpeners(bool shortcutOk, bool shellOk) {
    CHLink::Openers o;
    o.shortcut = [this, shortcutOk](const QUrl& url) {
      calls << QStringLiteral("shortcut:") + url.toString();
      return shortcutOk;
    };
    o.shell = [this, shellOk](const QString& target) {
      calls << QStringLiteral("shell:") + target;
      return shellOk;
    };
    m_previous = CHLink::SetOpeners(std::move(o));
  }
  // The setting is shared by the links of the program, so the former openers have to return before
  // the next test.
  ~RecordingOpeners() { CHLink::SetOpeners(std::move(m_previous)); }
  QStringList calls;

 private:
  CHLink::Openers m_previous;
};

struct Fixture {
  Fixture() {
    parent.resize(300, 100);
    link = new CHLink(&parent);
    link->setText("Projektseite");
    link->setGeometry(20, 20, 200, 20);
    link->SetURL("https://zarvendi.example.org/start");
    parent.show();
    // The first paint makes the control follow the pointer.
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QTRY_VERIFY(link->hasMouseTracking());
  }
  // Sent straight to the link, wherever the real pointer is. pos is in the link's coordinates and
  // may lie outside its 200 by 20 pixels, as a widget that has grabbed the mouse would see it.
  void Move(QPoint pos) {
    QMouseEvent e(QEvent::MouseMove, pos, link->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(link, &e);
  }
  void In() { Move(QPoint(10, 10)); }
  void Button(QEvent::Type type) {
    const QPoint pos(10, 10);
    // buttons() tells the state after the event, so a release names the button but has none held.
    QMouseEvent e(type, pos, link->mapToGlobal(pos), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(link, &e);
  }
  void Out() { Move(QPoint(-30, 50)); }
  // Opens the context menu (from the keyboard when keyboard is true) and lets act() work on it.
  void Menu(bool keyboard, const std::function<void(QMenu*)>& act) {
    // Queued first, because sendEvent below returns only after the menu is closed; act() runs in
    // the menu's event loop and has to close it by a choice or by close().
    QTimer::singleShot(0, link, [act] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(menu);
      act(menu);
    });
    // A menu key gives no position, which (-1, -1) stands for; the link then has to pick a place
    // itself.
    const QPoint local(40, 8);
    QContextMenuEvent e(keyboard ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse,
                        keyboard ? QPoint() : local,
                        keyboard ? QPoint(-1, -1) : link->mapToGlobal(local));
    QApplication::sendEvent(link, &e);
  }
  // Share of pixels of the control drawn in exactly colour c.
  int Pixels(QColor c) {
    const QImage img = link->grab().toImage();
    // A count, in which smoothed edge pixels of the letters are missing because their colour is
    // mixed. Hence the tests ask for more than 20 and not for an exact number.
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y).rgb() == c.rgb();
    return n;
  }

  QWidget parent;
  CHLink* link;
};

QAction* Entry(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

}  // namespace

class HLinkTest : public QObject {
  Q_OBJECT

 private slots:
  void hoverInAndOutWithItsColours();
  void clickOpensOnTheNextTurnAndVisitedShowsAfterTheHover();
  void openOrderAndSuccess_data();
  void openOrderAndSuccess();
  void contextMenuEntriesAndKeyboardPosition();
  void copyPutsTheTargetOnTheClipboard();
  void nonTextStyleKeepsDefaultPainting();
  void propertiesSheetShowsBothTexts();
};

// m_nState is 0 for normal, 1 for visited and 2 under the pointer. m_nSavedState keeps the 0 or 1
// that the hover covers, for the way back.
void HLinkTest::hoverInAndOutWithItsColours() {
  Fixture f;
  QCOMPARE(f.link->cursor().shape(), Qt::PointingHandCursor);
  QCOMPARE(f.link->m_nState, 0);
  QCOMPARE(f.link->CurrentColour(), QColor(0, 0, 255));
  QVERIFY(f.Pixels(QColor(0, 0, 255)) > 20);  // text and underline in blue
  QVERIFY(f.link->m_fontUnderline && f.link->m_fontUnderline->underline());

  f.In();
  QCOMPARE(f.link->m_nState, 2);
  QCOMPARE(f.link->m_nSavedState, 0);
  // The grab lets the link see moves beyond its edge, and so notice that the pointer left.
  QCOMPARE(QWidget::mouseGrabber(), f.link);
  QCOMPARE(f.link->CurrentColour(), QColor(255, 0, 0));
  QVERIFY(f.Pixels(QColor(255, 0, 0)) > 20);
  QCOMPARE(f.Pixels(QColor(0, 0, 255)), 0);
  // Saving again here would store 2, and leaving the link would end in the hover state.
  f.In();  // moving inside keeps the saved state
  QCOMPARE(f.link->m_nSavedState, 0);

  f.Out();
  QCOMPARE(f.link->m_nState, 0);
  QCOMPARE(QWidget::mouseGrabber(), nullptr);
  QVERIFY(f.Pixels(QColor(0, 0, 255)) > 20);

  // A visited link returns to visited after the hover, not to normal.
  f.link->m_nState = 1;
  f.In();
  QCOMPARE(f.link->m_nSavedState, 1);
  f.Out();
  QCOMPARE(f.link->m_nState, 1);
  QVERIFY(f.Pixels(QColor(128, 0, 128)) > 20);
}

void HLinkTest::clickOpensOnTheNextTurnAndVisitedShowsAfterTheHover() {
  RecordingOpeners openers(true, true);
  Fixture f;
  f.In();
  f.Button(QEvent::MouseButtonPress);
  // Opening waits for the event loop, which QTRY_COMPARE below keeps running.
  QVERIFY(openers.calls.isEmpty());  // not inside the click itself
  f.Button(QEvent::MouseButtonRelease);
  QTRY_COMPARE(openers.calls.size(), 1);
  QCOMPARE(f.link->m_nState, 2);  // still under the pointer
  // Visited goes to the saved state as long as the hover lasts; writing it to m_nState would drop
  // the red too early. Out() then moves the 1 over.
  QCOMPARE(f.link->m_nSavedState, 1);
  f.Out();
  QCOMPARE(f.link->m_nState, 1);
  QCOMPARE(f.link->CurrentColour(), QColor(128, 0, 128));
  QCOMPARE(QWidget::mouseGrabber(), nullptr);
}

void HLinkTest::openOrderAndSuccess_data() {
  QTest::addColumn<QString>("target");
  QTest::addColumn<bool>("shortcutOk");
  QTest::addColumn<bool>("shellOk");
  QTest::addColumn<QStringList>("calls");
  QTest::addColumn<bool>("opened");
  const QString url = "https://zarvendi.example.org/start";
  // shellOk is false here, so the result can come from the shortcut alone, and the shell is not
  // asked after a success.
  QTest::newRow("shortcut opens") << url << true << false << QStringList{"shortcut:" + url} << true;
  QTest::newRow("shortcut fails, shell opens")
      << url << false << true << QStringList{"shortcut:" + url, "shell:" + url} << true;
  QTest::newRow("both fail") << url << false << false
                             << QStringList{"shortcut:" + url, "shell:" + url} << false;
  // A bare host name: the shortcut gets the guessed protocol, the shell the text as it is.
  QTest::newRow("bare host name") << "zarvendi.example.org" << false << true
                                  << QStringList{"shortcut:http://zarvendi.example.org",
                                                 "shell:zarvendi.example.org"}
                                  << true;
  QTest::newRow("mail address") << "mailto:kontakt@zarvendi.example.org" << true << true
                                << QStringList{"shortcut:mailto:kontakt@zarvendi.example.org"}
                                << true;
  // The shortcut would report success, yet it must not be asked; the result is the shell's
  // failure.
  QTest::newRow("empty target goes to the shell only")
      << "" << true << false << QStringList{"shell:"} << false;
}

void HLinkTest::openOrderAndSuccess() {
  QFETCH(QString, target);
  QFETCH(bool, shortcutOk);
  QFETCH(bool, shellOk);
  QFETCH(QStringList, calls);
  QFETCH(bool, opened);
  RecordingOpeners openers(shortcutOk, shellOk);
  Fixture f;
  f.link->SetURL(target);
  QCOMPARE(f.link->OpenLink(), opened);
  QCOMPARE(openers.calls, calls);
  QVERIFY(!QApplication::overrideCursor());  // the wait cursor is gone again
  openers.calls.clear();
  f.link->OnOpenLink();
  // No hover is active, so a success goes into m_nState at once.
  QCOMPARE(f.link->m_nState, opened ? 1 : 0);  // a failed open changes nothing
}

void HLinkTest::contextMenuEntriesAndKeyboardPosition() {
  RecordingOpeners openers(true, false);
  Fixture f;
  f.In();
  QStringList entries;
  QPoint at;
  // These start with values the checks below reject, so a menu that did not open cannot pass.
  Qt::CursorShape cursorDuringMenu = Qt::PointingHandCursor;
  int stateDuringMenu = -1;
  bool grabbed = true;
  f.Menu(true, [&](QMenu* menu) {
    for (QAction* a : menu->actions()) entries << a->text();
    at = menu->pos();
    cursorDuringMenu = f.link->cursor().shape();
    stateDuringMenu = f.link->m_nState;
    grabbed = QWidget::mouseGrabber() == f.link;
    zv::test::Choose(menu, Entry(menu, "&Öffnen"));
  });
  QCOMPARE(entries, (QStringList{"&Öffnen", "Verknüpfung &kopieren", "&Eigenschaften"}));
  // Opened by keyboard, the menu sits 5 pixels in from the link's corner, at (25, 25) in the
  // parent.
  QCOMPARE(at, f.link->mapToGlobal(QPoint(5, 5)));
  QCOMPARE(stateDuringMenu, 0);  // the hover ended when the menu opened
  QVERIFY(!grabbed);
  QVERIFY(cursorDuringMenu != Qt::PointingHandCursor);
  QCOMPARE(f.link->cursor().shape(), Qt::PointingHandCursor);
  QCOMPARE(f.link->m_bMenuActive, 0);
  // No polling here, unlike after a click: the chosen entry opens the link before Menu() returns.
  QCOMPARE(openers.calls, QStringList{"shortcut:https://zarvendi.example.org/start"});
  QCOMPARE(f.link->m_nState, 1);

  // From the mouse the menu opens where it was asked for.
  f.Menu(false, [&](QMenu* menu) {
    at = menu->pos();
    menu->close();
  });
  QCOMPARE(at, f.link->mapToGlobal(QPoint(40, 8)));
  QCOMPARE(openers.calls.size(), 1);
}

void HLinkTest::copyPutsTheTargetOnTheClipboard() {
  Fixture f;
  QGuiApplication::clipboard()->setText("vorher");
  f.Menu(true, [](QMenu* menu) { zv::test::Choose(menu, Entry(menu, "Verknüpfung &kopieren")); });
  QCOMPARE(QGuiApplication::clipboard()->text(),
           QStringLiteral("https://zarvendi.example.org/start"));
}

void HLinkTest::nonTextStyleKeepsDefaultPainting() {
  // Like Fixture::Pixels, for links without a parent that are not shown; grab() paints them, which
  // is what the checks on the font and mouse tracking rely on.
  const auto pixels = [](QWidget* w, QColor c) {
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y).rgb() == c.rgb();
    return n;
  };
  CHLink framed;
  framed.setText("Projektseite");
  framed.setFrameStyle(QFrame::Box | QFrame::Plain);
  framed.resize(200, 24);
  QVERIFY(!framed.IsTextStyle());
  QCOMPARE(pixels(&framed, QColor(0, 0, 255)), 0);
  QVERIFY(!framed.m_fontUnderline);  // no link font made
  QVERIFY(framed.hasMouseTracking());

  CHLink picture;
  QPixmap icon(16, 16);
  icon.fill(Qt::green);
  picture.setPixmap(icon);
  picture.resize(32, 32);
  QVERIFY(!picture.IsTextStyle());
  // At least the 256 pixels of the icon; a scaled screen gives more.
  QVERIFY(pixels(&picture, QColor(Qt::green)) >= 16 * 16);
  QVERIFY(!picture.m_fontUnderline);

  // The counterpart with neither frame nor picture: link font and blue text show that the checks
  // above can tell the difference.
  CHLink text;
  text.setText("Projektseite");
  text.resize(200, 24);
  QVERIFY(text.IsTextStyle());
  QVERIFY(pixels(&text, QColor(0, 0, 255)) > 20);
  QVERIFY(text.m_fontUnderline && text.m_fontUnderline->underline());
}

void HLinkTest::propertiesSheetShowsBothTexts() {
  Fixture f;
  // 329 characters in all, long enough for a shortened address in the sheet to be noticed.
  const QString longUrl = "https://zarvendi.example.org/" + QString(300, u'x');
  f.link->SetURL(longUrl);
  for (const char* button : {"OK", "Abbrechen"}) {
    QString title, tab, text, url;
    QStringList buttons;
    bool wraps = true;
    ModalDriver<CHLinkSheet> sheet([&](CHLinkSheet* s) {
      title = s->windowTitle();
      // Empty unless there is exactly one tab, which makes the comparison below fail.
      tab = s->Tabs()->count() == 1 ? s->Tabs()->tabText(0) : QString();
      text = s->m_page.ItemAs<QPlainTextEdit>(res::IDC_TEXT)->toPlainText();
      url = s->m_page.ItemAs<QLineEdit>(res::IDC_URL)->text();
      wraps =
          s->m_page.ItemAs<QPlainTextEdit>(res::IDC_TEXT)->lineWrapMode() != QPlainTextEdit::NoWrap;
      for (QAbstractButton* b : s->Buttons()->buttons()) buttons << b->text();
      // A second loop, so that the texts are complete before a click closes the sheet.
      for (QAbstractButton* b : s->Buttons()->buttons())
        if (b->text() == QLatin1String(button)) b->click();
    });
    // The driver already stands, since the sheet is modal and Menu() returns only after it has
    // closed.
    f.Menu(false, [](QMenu* menu) { zv::test::Choose(menu, Entry(menu, "&Eigenschaften")); });
    QCOMPARE(sheet.shown, 1);
    QCOMPARE(title, QStringLiteral("Eigenschaften"));
    QCOMPARE(tab, QStringLiteral("General"));
    QCOMPARE(text, QStringLiteral("Projektseite"));
    QCOMPARE(url, longUrl);
    QVERIFY(!wraps);
    QCOMPARE(buttons, (QStringList{"OK", "Abbrechen"}));
    // The sheet changes nothing in the link.
    QCOMPARE(f.link->text(), QStringLiteral("Projektseite"));
    QCOMPARE(f.link->GetURL(), longUrl);
    // Showing the properties is no visit.
    QCOMPARE(f.link->m_nState, 0);
  }
}

// Builds the QApplication and runs the slots. The class is declared in a .cpp file, so its moc
// output has to be included after it.
QTEST_MAIN(HLinkTest)
#include "HLinkTest.moc"
