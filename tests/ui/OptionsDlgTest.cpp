// The options dialog driven through its buttons: texts, index mapping in both directions,
// empty groups and Cancel, the two check boxes, mnemonics, and the keyboard's way through the
// two groups and the boxes.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QtTest>

#include "res/ControlIds.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DialogBuilder.h"
#include "ui/OptionsDlg.h"

using namespace zv;
using zv::test::ModalDriver;

namespace {

// Radio buttons, check boxes, OK and Cancel all derive from QAbstractButton, so this one lookup
// serves them all; the lists and the word list are fetched with their own types. The result is
// used without a null test, so an id has to belong to such a control.
QAbstractButton* Button(COptionsDlg* d, int id) { return d->ItemAs<QAbstractButton>(id); }

// Shows the dialog with the two indexes, lets act() work on it, and returns exec()'s result.
int Run(COptionsDlg& dlg, std::int32_t source, std::int32_t target,
        const std::function<void(COptionsDlg*)>& act) {
  // Only the two indexes are set here. A test that needs other fields, such as m_capitals or
  // m_keepWords, sets them on dlg before calling Run(), because the dialog opens inside exec().
  dlg.m_nSourceIndex = source;
  dlg.m_nTargetIndex = target;
  // The driver has to exist before exec(), which blocks until the dialog ends. For the same reason
  // act() must finish by closing the dialog with OK, Cancel or reject().
  ModalDriver<COptionsDlg> driver(act);
  const int result = dlg.exec();
  // A dialog that was not shown exactly once gives -100, so a test comparing the result with IDOK
  // or IDCANCEL fails even if act() never ran.
  return driver.shown == 1 ? result : -100;
}

// The order is the mapping under test: a button's position here is the value of m_nSourceIndex
// that stands for it, so kSource[0] is Autodetect and kSource[5] is "ss".
const int kSource[] = {res::IDC_SOURCE_AUTODETECT, res::IDC_SOURCE_DOS, res::IDC_SOURCE_WINDOWS,
                       res::IDC_SOURCE_MAC,        res::IDC_SOURCE_SZ,  res::IDC_SOURCE_SS,
                       res::IDC_SOURCE_UTF8};
// The same mapping for m_nTargetIndex. The target has no Autodetect, so each representation sits
// one lower than in kSource: Mac-OS is 3 as source and 2 as target, UTF-8 is 6 and 5.
const int kTarget[] = {res::IDC_TARGET_DOS, res::IDC_TARGET_WINDOWS, res::IDC_TARGET_MAC,
                       res::IDC_TARGET_SZ,  res::IDC_TARGET_SS,      res::IDC_TARGET_UTF8};
constexpr int kCapitals = res::IDC_CAPITALS;
constexpr int kSwiss = res::IDC_SWISS;
constexpr int kSourceEncoding = res::IDC_SOURCE_ENCODING;
constexpr int kTargetEncoding = res::IDC_TARGET_ENCODING;

// The object names of the controls with the numbers ids, sorted.
QStringList Names(std::initializer_list<int> ids) {
  QStringList names;
  for (int id : ids) names << QStringLiteral("ctl%1").arg(id);
  // The order is that of text, not of numbers: "ctl1010" comes before "ctl999". The owners found
  // in the dialog are sorted the same way, so a comparison does not depend on the order in which
  // the controls were created.
  names.sort();
  return names;
}

// The mnemonic letter of every control that has one, with the names of its owners.
QMap<QString, QStringList> Mnemonics(QWidget* dlg) {
  QMap<QString, QStringList> owners;
  // The search goes through the whole widget tree, so controls nested in the group boxes are found
  // too. A widget that is neither a button nor a group box leaves text empty and is skipped below.
  for (QWidget* w : dlg->findChildren<QWidget*>()) {
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
    // The letter after a single "&" counts: "Schweizer &Text (kein ß)" gives Alt+T. A text without
    // one, such as "OK", gives an empty sequence.
    const QKeySequence key = QKeySequence::mnemonic(text);
    if (key.isEmpty()) continue;
    // toString() uses the portable form by default, so the prefix is "Alt+" whatever the language
    // of the system, and "Alt+T" becomes the key "T". Controls sharing a letter are collected
    // under the same key.
    owners[key.toString().remove(QStringLiteral("Alt+"))] << w->objectName();
  }
  for (QStringList& names : owners) names.sort();
  return owners;
}

}  // namespace

// No state is shared between the tests: each builds its own dialog. Qt Test pairs a slot with the
// one of the same name plus "_data" and runs it once for each row, so every row starts with a
// fresh dialog too. The tests of texts and mnemonics work on the dialog directly; the others go
// through Run() and check the fields after exec() has returned.
class OptionsDlgTest : public QObject {
  Q_OBJECT

 private slots:
  void textsOfBothGroups();
  void encodingsOverwriteAndKeepWords();
  void alt_U_belongsToTheUtf8ButtonsOnly();
  void mnemonicsOfTheWholeDialog();
  void repairBoxShowsAndReturnsItsState();
  void checkBoxesShowAndReturnTheirState_data();
  void checkBoxesShowAndReturnTheirState();
  void openingSelectsTheButtonsOfTheIndexes_data();
  void openingSelectsTheButtonsOfTheIndexes();
  void okGivesThePositionOfTheChosenButton_data();
  void okGivesThePositionOfTheChosenButton();
  void outOfRangeIndexLeavesGroupEmptyAndOkGivesMinusOne_data();
  void outOfRangeIndexLeavesGroupEmptyAndOkGivesMinusOne();
  void cancelKeepsTheCallersValues_data();
  void cancelKeepsTheCallersValues();
  void tabEntersEachGroupOnItsCheckedButton_data();
  void tabEntersEachGroupOnItsCheckedButton();
};

void OptionsDlgTest::textsOfBothGroups() {
  COptionsDlg dlg;
  QCOMPARE(dlg.windowTitle(), QStringLiteral("Zarvendi: Optionen"));
  // Listed in the order of kSource, and the target texts in that of kTarget, because the loops
  // below compare by position. A new button has to go into both the array and the list, and the
  // loop limits 7 and 6 have to follow.
  const QStringList source = {"&Autodetect",
                              "Ä, ä ..., ß (&DOS-Zeichensatz)",
                              "Ä, ä ..., ß (&Windows-Zeichensatz)",
                              "Ä, ä ..., ß (&Mac-OS-Zeichensatz)",
                              "Ae, ae ..., s&z (systemunabhängig)",
                              "Ae, ae ..., s&s (systemunabhängig, ss mit Einschränkungen)",
                              "Ä, ä ..., ß (&UTF-8)"};
  const QStringList target = {
      "Ä, ä ..., ß (&DOS-Zeichensatz)",     "Ä, ä ..., ß (&Windows-Zeichensatz)",
      "Ä, ä ..., ß (&Mac-OS-Zeichensatz)",  "Ae, ae ..., s&z (systemunabhängig)",
      "Ae, ae ..., s&s (systemunabhängig)", "Ä, ä ..., ß (&UTF-8)"};
  // A button's text may be broken over two lines; the break is turned into a space, so the test
  // fixes the wording but not where it wraps.
  for (int i = 0; i < 7; ++i)
    QCOMPARE(Button(&dlg, kSource[i])->text().replace(u'\n', u' '), source[i]);
  for (int i = 0; i < 6; ++i)
    QCOMPARE(Button(&dlg, kTarget[i])->text().replace(u'\n', u' '), target[i]);
  // findChildren() follows the order in which the children were added, so boxes[0] is the source
  // group only as long as the dialog creates it first.
  const auto boxes = dlg.findChildren<QGroupBox*>();
  QCOMPARE(boxes.size(), 2);
  QCOMPARE(boxes[0]->title(), QStringLiteral("&Quelle"));
  QCOMPARE(boxes[1]->title(), QStringLiteral("Z&iel"));
  QVERIFY(qobject_cast<QCheckBox*>(Button(&dlg, kCapitals)));
  QVERIFY(qobject_cast<QCheckBox*>(Button(&dlg, kSwiss)));
  QCOMPARE(Button(&dlg, kCapitals)->text(), QStringLiteral("&Großbuchstaben wiederherstellen"));
  QCOMPARE(Button(&dlg, kSwiss)->text(), QStringLiteral("Schweizer &Text (kein ß)"));
  QVERIFY(qobject_cast<QCheckBox*>(Button(&dlg, res::IDC_REPAIR)));
  QCOMPARE(Button(&dlg, res::IDC_REPAIR)->text(),
           QStringLiteral("Verstümmelte Umlaute re&parieren"));
  QCOMPARE(Button(&dlg, res::IDOK)->text(), QStringLiteral("OK"));
  QCOMPARE(Button(&dlg, res::IDCANCEL)->text(), QStringLiteral("Abbrechen"));

  // Below both groups and above the buttons, inside the dialog.
  for (int id : {kCapitals, kSwiss, res::IDC_REPAIR}) {
    // The dialog is not shown in this test, so the controls must have their places once it is
    // constructed. geometry() counts from a widget's parent, so comparing it with dlg.rect() makes
    // sense only for controls placed directly in the dialog.
    const QRect box = Button(&dlg, id)->geometry();
    QVERIFY(dlg.rect().contains(box));
    // QRect::bottom() is the last row inside the rectangle, not the one below: a group at y 10
    // with height 100 gives 109, so a check box may start at 109 or lower.
    for (QGroupBox* g : boxes) QVERIFY(box.top() >= g->geometry().bottom());
    QVERIFY(box.bottom() < Button(&dlg, res::IDOK)->geometry().top());
  }
  QVERIFY(Button(&dlg, kCapitals)->geometry().bottom() < Button(&dlg, kSwiss)->geometry().top());
  QVERIFY(Button(&dlg, kSwiss)->geometry().bottom() <
          Button(&dlg, res::IDC_REPAIR)->geometry().top());
}

void OptionsDlgTest::alt_U_belongsToTheUtf8ButtonsOnly() {
  COptionsDlg dlg;
  const QKeySequence altU(Qt::ALT | Qt::Key_U);
  QStringList owners;
  for (QWidget* w : dlg.findChildren<QWidget*>()) {
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
    if (QKeySequence::mnemonic(text) == altU) owners << w->objectName();
  }
  owners.sort();
  QCOMPARE(owners, Names({res::IDC_SOURCE_UTF8, res::IDC_TARGET_UTF8}));

  // Like the other letters that both groups share, it takes the focus to one of its buttons
  // without choosing it.
  dlg.show();
  // Qt delivers mnemonics only in the active window; without this wait the key could arrive too
  // early and do nothing.
  QVERIFY(QTest::qWaitForWindowActive(&dlg));
  QTest::keyClick(&dlg, Qt::Key_U, Qt::AltModifier);
  // With two owners the shortcut is ambiguous: Qt then only moves the focus to one of them instead
  // of clicking it. Which one comes first is left open, so either is accepted.
  QTRY_VERIFY(QApplication::focusWidget() == Button(&dlg, res::IDC_SOURCE_UTF8) ||
              QApplication::focusWidget() == Button(&dlg, res::IDC_TARGET_UTF8));
  QVERIFY(!Button(&dlg, res::IDC_SOURCE_UTF8)->isChecked() &&
          !Button(&dlg, res::IDC_TARGET_UTF8)->isChecked());
}

void OptionsDlgTest::mnemonicsOfTheWholeDialog() {
  COptionsDlg dlg;
  // Both groups share the letters of their representations; every other letter has one owner.
  const QMap<QString, QStringList> expected = {
      {"Q", {"ctlStatic0"}},
      {"A", Names({res::IDC_SOURCE_AUTODETECT})},
      {"D", Names({res::IDC_SOURCE_DOS, res::IDC_TARGET_DOS})},
      {"W", Names({res::IDC_SOURCE_WINDOWS, res::IDC_TARGET_WINDOWS})},
      {"M", Names({res::IDC_SOURCE_MAC, res::IDC_TARGET_MAC})},
      {"Z", Names({res::IDC_SOURCE_SZ, res::IDC_TARGET_SZ})},
      {"S", Names({res::IDC_SOURCE_SS, res::IDC_TARGET_SS})},
      {"U", Names({res::IDC_SOURCE_UTF8, res::IDC_TARGET_UTF8})},
      {"I", {"ctlStatic8"}},
      {"G", Names({res::IDC_CAPITALS})},
      {"T", Names({res::IDC_SWISS})},
      {"P", Names({res::IDC_REPAIR})}};
  // The whole map is compared, so a control that gets a new letter, or one already taken, fails
  // here until the expected map is changed. "OK" and "Abbrechen" carry no mnemonic and therefore
  // have no entry.
  QCOMPARE(Mnemonics(&dlg), expected);

  // A check box's own letter switches it, as a click does, and the focus goes to it.
  dlg.show();
  QVERIFY(QTest::qWaitForWindowActive(&dlg));
  QTest::keyClick(&dlg, Qt::Key_G, Qt::AltModifier);
  // A mnemonic with one owner triggers an animated click, which presses the button and releases it
  // a moment later. The state changes only on release, so it has to be polled; a plain QVERIFY
  // here would be too early.
  QTRY_VERIFY(Button(&dlg, kCapitals)->isChecked());
  QCOMPARE(QApplication::focusWidget(), Button(&dlg, kCapitals));
  QVERIFY(!Button(&dlg, kSwiss)->isChecked());
  QTest::keyClick(&dlg, Qt::Key_T, Qt::AltModifier);
  QTRY_VERIFY(Button(&dlg, kSwiss)->isChecked());
  // The second Alt+G must switch capitals off again and leave the Swiss box, switched on in
  // between, as it is.
  QTest::keyClick(&dlg, Qt::Key_G, Qt::AltModifier);
  QTRY_VERIFY(!Button(&dlg, kCapitals)->isChecked());
  QVERIFY(Button(&dlg, kSwiss)->isChecked());
}

void OptionsDlgTest::checkBoxesShowAndReturnTheirState_data() {
  QTest::addColumn<bool>("capitals");
  QTest::addColumn<bool>("swiss");
  // The boxes to click, in this order, before OK. Each click toggles its box, so the expected
  // state is the opening state flipped once per click.
  QTest::addColumn<QList<int>>("clicks");
  QTest::addColumn<bool>("capitalsAfter");
  QTest::addColumn<bool>("swissAfter");
  QTest::newRow("both off, untouched") << false << false << QList<int>{} << false << false;
  QTest::newRow("both on, untouched") << true << true << QList<int>{} << true << true;
  QTest::newRow("capitals switched on") << false << false << QList<int>{kCapitals} << true << false;
  QTest::newRow("swiss switched on") << false << false << QList<int>{kSwiss} << false << true;
  QTest::newRow("both switched over")
      << true << false << QList<int>{kCapitals, kSwiss} << false << true;
  // Two clicks cancel each other: capitals goes off, on, off, while the untouched Swiss box stays
  // on.
  QTest::newRow("capitals twice") << false << true << QList<int>{kCapitals, kCapitals} << false
                                  << true;
}

void OptionsDlgTest::checkBoxesShowAndReturnTheirState() {
  QFETCH(bool, capitals);
  QFETCH(bool, swiss);
  QFETCH(QList<int>, clicks);
  QFETCH(bool, capitalsAfter);
  QFETCH(bool, swissAfter);
  COptionsDlg dlg;
  dlg.m_capitals = capitals;
  dlg.m_swiss = swiss;
  // Starting from the opposite of what is expected makes the comparison fail if the lambda never
  // reads the boxes.
  bool shownCapitals = !capitals;
  bool shownSwiss = !swiss;
  QList<int> checkedRadios;
  // Indexes 5 and 1 select "ss" as source and Windows as target; the checks at the end expect
  // exactly these two after the clicks on the boxes.
  const int result = Run(dlg, 5, 1, [&](COptionsDlg* d) {
    shownCapitals = Button(d, kCapitals)->isChecked();
    shownSwiss = Button(d, kSwiss)->isChecked();
    // The clicks come after the opening state has been read and before the radio buttons are, so
    // checkedRadios shows what the clicks did to the groups.
    for (int id : clicks) QTest::mouseClick(Button(d, id), Qt::LeftButton);
    // The boxes belong to no radio group: the choices of both groups stay.
    for (int id : kSource)
      if (Button(d, id)->isChecked()) checkedRadios << id;
    for (int id : kTarget)
      if (Button(d, id)->isChecked()) checkedRadios << id;
    QTest::mouseClick(Button(d, res::IDOK), Qt::LeftButton);
  });
  QCOMPARE(result, res::IDOK);
  QCOMPARE(shownCapitals, capitals);
  QCOMPARE(shownSwiss, swiss);
  QCOMPARE(dlg.m_capitals, capitalsAfter);
  QCOMPARE(dlg.m_swiss, swissAfter);
  QCOMPARE(checkedRadios, (QList<int>{res::IDC_SOURCE_SS, res::IDC_TARGET_WINDOWS}));
  QCOMPARE(dlg.m_nSourceIndex, 5);
  QCOMPARE(dlg.m_nTargetIndex, 1);
}

void OptionsDlgTest::openingSelectsTheButtonsOfTheIndexes_data() {
  QTest::addColumn<int>("source");
  QTest::addColumn<int>("target");
  // The same number means different things on the two sides: here 0 is Autodetect as source, while
  // in the last row 0 is DOS as target.
  QTest::newRow("defaults: Autodetect, Windows") << 0 << 1;
  QTest::newRow("Mac-OS, Mac-OS") << 3 << 2;
  QTest::newRow("ss, ss") << 5 << 4;
  QTest::newRow("DOS, sz") << 1 << 3;
  QTest::newRow("UTF-8, UTF-8") << 6 << 5;
  QTest::newRow("UTF-8, DOS") << 6 << 0;
}

void OptionsDlgTest::openingSelectsTheButtonsOfTheIndexes() {
  QFETCH(int, source);
  QFETCH(int, target);
  COptionsDlg dlg;
  QList<int> checked;
  const int result = Run(dlg, source, target, [&](COptionsDlg* d) {
    for (int id : kSource)
      if (Button(d, id)->isChecked()) checked << id;
    for (int id : kTarget)
      if (Button(d, id)->isChecked()) checked << id;
    Button(d, res::IDOK)->click();
  });
  QCOMPARE(result, res::IDOK);
  // The list holds every checked button of both groups, so this also fails if a group has none or
  // more than one checked.
  QCOMPARE(checked, (QList<int>{kSource[source], kTarget[target]}));
  // OK without a change must give back the indexes that went in, so opening and confirming the
  // dialog alters nothing.
  QCOMPARE(dlg.m_nSourceIndex, source);
  QCOMPARE(dlg.m_nTargetIndex, target);
}

void OptionsDlgTest::okGivesThePositionOfTheChosenButton_data() {
  // The first two columns are the buttons to click, the last two the indexes expected for them
  // after OK.
  QTest::addColumn<int>("sourceButton");
  QTest::addColumn<int>("targetButton");
  QTest::addColumn<int>("source");
  QTest::addColumn<int>("target");
  QTest::newRow("Mac-OS both sides") << res::IDC_SOURCE_MAC << res::IDC_TARGET_MAC << 3 << 2;
  QTest::newRow("sz both sides") << res::IDC_SOURCE_SZ << res::IDC_TARGET_SZ << 4 << 3;
  QTest::newRow("ss both sides") << res::IDC_SOURCE_SS << res::IDC_TARGET_SS << 5 << 4;
  QTest::newRow("DOS both sides") << res::IDC_SOURCE_DOS << res::IDC_TARGET_DOS << 1 << 0;
  // The row's name puts the target first: the source is Autodetect, index 0, and the target
  // Windows, index 1.
  QTest::newRow("Windows, Autodetect")
      << res::IDC_SOURCE_AUTODETECT << res::IDC_TARGET_WINDOWS << 0 << 1;
  QTest::newRow("UTF-8 both sides") << res::IDC_SOURCE_UTF8 << res::IDC_TARGET_UTF8 << 6 << 5;
}

void OptionsDlgTest::okGivesThePositionOfTheChosenButton() {
  QFETCH(int, sourceButton);
  QFETCH(int, targetButton);
  QFETCH(int, source);
  QFETCH(int, target);
  COptionsDlg dlg;
  // The dialog opens on Windows as source (2) and DOS as target (0). No row expects source 2, so a
  // source click without effect shows up in each of them; for the target, the DOS row alone
  // expects the opening value.
  const int result = Run(dlg, 2, 0, [&](COptionsDlg* d) {
    QTest::mouseClick(Button(d, sourceButton), Qt::LeftButton);
    QTest::mouseClick(Button(d, targetButton), Qt::LeftButton);
    QTest::mouseClick(Button(d, res::IDOK), Qt::LeftButton);
  });
  QCOMPARE(result, res::IDOK);
  QCOMPARE(dlg.m_nSourceIndex, source);
  QCOMPARE(dlg.m_nTargetIndex, target);
}

void OptionsDlgTest::outOfRangeIndexLeavesGroupEmptyAndOkGivesMinusOne_data() {
  QTest::addColumn<int>("source");
  QTest::addColumn<int>("target");
  // The first index past the end differs between the groups: 7 for the seven source buttons, 6 for
  // the six target buttons. So 6 is still UTF-8 as source but selects nothing as target.
  QTest::newRow("past the UTF-8 button, none") << 7 << -1;
  QTest::newRow("none, past the UTF-8 button") << -1 << 6;
}

void OptionsDlgTest::outOfRangeIndexLeavesGroupEmptyAndOkGivesMinusOne() {
  QFETCH(int, source);
  QFETCH(int, target);
  COptionsDlg dlg;
  int checkedSource = 0;
  int checkedTarget = 0;
  const int result = Run(dlg, source, target, [&](COptionsDlg* d) {
    // isChecked() adds 0 or 1, so the sum is the number of checked buttons in the group.
    for (int id : kSource) checkedSource += Button(d, id)->isChecked();
    for (int id : kTarget) checkedTarget += Button(d, id)->isChecked();
    QTest::keyClick(d, Qt::Key_Return);  // the default button
  });
  QCOMPARE(result, res::IDOK);
  QCOMPARE(checkedSource, 0);
  QCOMPARE(checkedTarget, 0);
  // An index out of range is not handed back as it was: 7 comes in and -1 goes out, because the
  // value is read from the buttons. A caller that accepts OK therefore has to cope with -1.
  QCOMPARE(dlg.m_nSourceIndex, -1);
  QCOMPARE(dlg.m_nTargetIndex, -1);
}

void OptionsDlgTest::cancelKeepsTheCallersValues_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Abbrechen") << "button";
  QTest::newRow("Esc") << "escape";
  QTest::newRow("close box") << "close";
}

void OptionsDlgTest::cancelKeepsTheCallersValues() {
  QFETCH(QString, how);
  COptionsDlg dlg;
  // The boxes start in opposite states and each is clicked once, so a Cancel that stored them
  // would give false and true instead of true and false. The indexes would likewise become 5 and 4
  // instead of 0 and 1.
  dlg.m_capitals = true;
  dlg.m_swiss = false;
  const int result = Run(dlg, 0, 1, [&](COptionsDlg* d) {
    QTest::mouseClick(Button(d, res::IDC_SOURCE_SS), Qt::LeftButton);
    QTest::mouseClick(Button(d, res::IDC_TARGET_SS), Qt::LeftButton);
    QTest::mouseClick(Button(d, kCapitals), Qt::LeftButton);
    QTest::mouseClick(Button(d, kSwiss), Qt::LeftButton);
    // The strings are the values of the "how" column; anything other than "button" and "escape"
    // takes the last branch, the close box.
    if (how == "button")
      QTest::mouseClick(Button(d, res::IDCANCEL), Qt::LeftButton);
    else if (how == "escape")
      QTest::keyClick(d, Qt::Key_Escape);
    else
      d->close();
  });
  // Esc and the close box must give the same result as the button, so a caller needs to test for
  // one value only.
  QCOMPARE(result, res::IDCANCEL);
  QCOMPARE(dlg.m_nSourceIndex, 0);
  QCOMPARE(dlg.m_nTargetIndex, 1);
  QCOMPARE(dlg.m_capitals, true);
  QCOMPARE(dlg.m_swiss, false);
}

// The repair box shows the state it is given and returns the one the user leaves, without
// touching the other boxes.
void OptionsDlgTest::repairBoxShowsAndReturnsItsState() {
  for (const bool given : {false, true}) {
    COptionsDlg dlg;
    dlg.m_repair = given;
    bool shown = !given;
    // Starts as true so that the check for false below proves the box was read, after the click on
    // the repair box.
    bool capitals = true;
    const int result = Run(dlg, 6, 5, [&](COptionsDlg* d) {
      shown = Button(d, res::IDC_REPAIR)->isChecked();
      QTest::mouseClick(Button(d, res::IDC_REPAIR), Qt::LeftButton);
      capitals = Button(d, kCapitals)->isChecked();
      QTest::mouseClick(Button(d, res::IDOK), Qt::LeftButton);
    });
    QCOMPARE(result, res::IDOK);
    QCOMPARE(shown, given);
    // One click was made, so the field must hold the opposite of the value given, in both passes
    // of the loop.
    QCOMPARE(dlg.m_repair, !given);
    QCOMPARE(capitals, false);
    QCOMPARE(dlg.m_capitals, false);
  }
}

void OptionsDlgTest::tabEntersEachGroupOnItsCheckedButton_data() {
  QTest::addColumn<int>("source");
  QTest::addColumn<int>("target");
  QTest::addColumn<QList<int>>("stops");  // the tab stops from the source group on
  // After the groups the three check boxes, the three lists and the word list, then the
  // buttons.
  const auto stops = [](int source, int target) {
    // The list ends with the source button again: twelve stops make a full circle, so a control
    // added to the tab order anywhere in it shifts the rest and fails the comparison.
    return QList<int>{source,
                      target,
                      kCapitals,
                      kSwiss,
                      res::IDC_REPAIR,
                      kSourceEncoding,
                      kTargetEncoding,
                      res::IDC_OVERWRITE,
                      res::IDC_KEEP_WORDS,
                      res::IDOK,
                      res::IDCANCEL,
                      source};
  };
  QTest::newRow("first buttons") << 0 << 0
                                 << stops(res::IDC_SOURCE_AUTODETECT, res::IDC_TARGET_DOS);
  // The indexes 3 and 4 are kSource[3] and kTarget[4]; the stops name the same two buttons,
  // because Tab must enter a group on its checked button, not its first.
  QTest::newRow("middle buttons") << 3 << 4 << stops(res::IDC_SOURCE_MAC, res::IDC_TARGET_SS);
  QTest::newRow("last buttons") << 6 << 5 << stops(res::IDC_SOURCE_UTF8, res::IDC_TARGET_UTF8);
  // A group without a choice is entered on its first button.
  QTest::newRow("empty groups") << -1 << 9
                                << stops(res::IDC_SOURCE_AUTODETECT, res::IDC_TARGET_DOS);
}

void OptionsDlgTest::tabEntersEachGroupOnItsCheckedButton() {
  QFETCH(int, source);
  QFETCH(int, target);
  QFETCH(QList<int>, stops);
  COptionsDlg dlg;
  QList<int> seen;
  QList<int> backwards;
  int afterArrow = 0;
  bool afterArrowChecked = false;
  int backAgain = 0;
  bool active = false;
  Run(dlg, source, target, [&](COptionsDlg* d) {
    // Without the focus there is no way through the dialog to follow.
    active = QTest::qWaitForWindowActive(d);
    // The dialog must be ended here too, or exec() would not return. The failure itself is
    // reported after Run(), since a QVERIFY inside the lambda would leave only the lambda.
    if (!active) {
      d->reject();
      return;
    }
    d->Item(stops.front())->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < stops.size(); ++i) {
      seen << QApplication::focusWidget()->property("ctlId").toInt();
      // One Tab fewer than there are stops, so the focus ends on the source button again. On the
      // way it crosses the word list, where a QPlainTextEdit by default inserts a tab character;
      // the stop after it shows that Tab moves on instead.
      if (i + 1 < stops.size()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // The way back starts from the source button, so five steps of Shift+Tab wrap around to Cancel
    // and go up as far as the target encoding.
    for (int i = 0; i < 5; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
      backwards << QApplication::focusWidget()->property("ctlId").toInt();
    }
    // An arrow key moves within the group and chooses; Tab then leaves from the new choice,
    // and Shift+Tab comes back to it.
    d->Item(stops[1])->setFocus(Qt::TabFocusReason);
    // Down from a group's first button, up from the others.
    QTest::keyClick(QApplication::focusWidget(),
                    stops[1] == res::IDC_TARGET_DOS ? Qt::Key_Down : Qt::Key_Up);
    // The test does not fix which button the arrow reaches; it remembers the one found and asks
    // only that it is checked and that Shift+Tab returns to it.
    afterArrow = QApplication::focusWidget()->property("ctlId").toInt();
    afterArrowChecked = d->ItemAs<QAbstractButton>(afterArrow)->isChecked();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    backAgain = QApplication::focusWidget()->property("ctlId").toInt();
    d->reject();
  });
  QVERIFY(active);
  QCOMPARE(seen, stops);
  QCOMPARE(backwards, (QList<int>{res::IDCANCEL, res::IDOK, res::IDC_KEEP_WORDS, res::IDC_OVERWRITE,
                                  kTargetEncoding}));
  // (From a group without a choice an arrow only moves the focus, as Qt's groups do.)
  if (target >= 0 && target < 6) {
    QVERIFY(afterArrowChecked);
    QCOMPARE(backAgain, afterArrow);
  }
}

void OptionsDlgTest::encodingsOverwriteAndKeepWords() {
  COptionsDlg dlg;
  // The indexes count from the top of each list: source encoding 3 is "Mac-OS", target encoding 0
  // is "wie Quelle", and overwrite 1 is "Überschreiben".
  dlg.m_sourceEncoding = 3;
  dlg.m_targetEncoding = 0;
  dlg.m_overwrite = 1;
  dlg.m_keepWords = QStringLiteral("Strasse\n");
  QStringList shown;
  QStringList boxes;
  // Has to be in place before the first click on OK, whose refusal opens a message box; Texts()
  // then gives what the box said.
  zv::test::ScriptedBoxes scripted;
  const int result = Run(dlg, 5, 1, [&](COptionsDlg* d) {
    for (int id : {kSourceEncoding, kTargetEncoding, int(res::IDC_OVERWRITE)}) {
      auto* combo = d->ItemAs<QComboBox>(id);
      QStringList items;
      for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
      // Each list adds two entries, the selected text and all its items joined with "|". With the
      // word list's text that makes the seven strings expected below.
      shown << combo->currentText() << items.join(u'|');
    }
    auto* words = d->ItemAs<QPlainTextEdit>(res::IDC_KEEP_WORDS);
    shown << words->toPlainText();
    // A line that is not one word is refused with its number; the dialog stays open.
    words->setPlainText(QStringLiteral("Strasse\nzwei Worte\n"));
    QTest::mouseClick(Button(d, res::IDOK), Qt::LeftButton);
    boxes = scripted.Texts();
    // If this fails, QVERIFY leaves only the lambda, but the dialog is then already closed and
    // exec() can return.
    QVERIFY(d->isVisible());
    words->setPlainText(QStringLiteral("Strasse\nMasse\n"));
    d->ItemAs<QComboBox>(kTargetEncoding)->setCurrentIndex(4);
    d->ItemAs<QComboBox>(res::IDC_OVERWRITE)->setCurrentIndex(2);
    // The same dialog now accepts OK: every line is one word, and the line break at the end does
    // not count as an empty line that would be refused.
    QTest::mouseClick(Button(d, res::IDOK), Qt::LeftButton);
  });
  QCOMPARE(result, res::IDOK);
  QCOMPARE(shown, (QStringList{"Mac-OS", "Automatisch|DOS|Windows|Mac-OS|UTF-8", "wie Quelle",
                               "wie Quelle|DOS|Windows|Mac-OS|UTF-8", "Überschreiben",
                               "Nachfragen|Überschreiben|Überspringen", "Strasse\n"}));
  // Copied before the second OK, so this covers the refused attempt alone and expects exactly one
  // box from it.
  QCOMPARE(boxes,
           QStringList{QStringLiteral(
               "Zeile 2 der beibehaltenen Wörter enthält nicht genau ein Wort (nur Buchstaben).")});
  // The source encoding was not touched and must come back as given, while the other three fields
  // carry the values set after the refusal.
  QCOMPARE(dlg.m_sourceEncoding, 3);
  QCOMPARE(dlg.m_targetEncoding, 4);
  QCOMPARE(dlg.m_overwrite, 2);
  QCOMPARE(dlg.m_keepWords, QStringLiteral("Strasse\nMasse\n"));
}

// Supplies main() with the QApplication that the widgets need. The .moc file is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(OptionsDlgTest)
#include "OptionsDlgTest.moc"
