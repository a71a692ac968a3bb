// The builder: controls by number with their template geometry and texts, radio groups and
// check boxes, mnemonic targets and tab order.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "res/ControlIds.h"
#include "res/DialogTemplates.h"
#include "ui/DialogBuilder.h"

using namespace zv;

class DialogBuilderTest : public QObject {
  Q_OBJECT

 private slots:
  void controlsAreFoundByNumberWithTemplateGeometryAndText_data();
  void controlsAreFoundByNumberWithTemplateGeometryAndText();
  void dialogUnitsFollowTheFont();
  void singleLineTextsFit_data();
  void singleLineTextsFit();
  void radioGroupsFollowGroupStarts();
  void mnemonicsMoveTheFocusToTheNextControl();
  void tabOrderFollowsTheTemplate();
  void stylesOfTheMainDialog();
};

void DialogBuilderTest::controlsAreFoundByNumberWithTemplateGeometryAndText_data() {
  QTest::addColumn<int>("templateId");
  QTest::newRow("main dialog 102") << res::IDD_ZARVENDI_DIALOG;
  QTest::newRow("options 129") << res::IDD_OPTIONS;
  QTest::newRow("about box 100") << res::IDD_ABOUTBOX;
  QTest::newRow("link page 130") << res::IDD_HLINK_PAGE;
}

// Template entries and widgets are compared pairwise by index, which holds the builder to creating
// them in template order.
void DialogBuilderTest::controlsAreFoundByNumberWithTemplateGeometryAndText() {
  QFETCH(int, templateId);
  const res::DialogTemplate* t = res::FindDialogTemplate(templateId);
  QVERIFY(t);
  QDialog host;
  DialogBuilder b(*t, &host);
  QCOMPARE(host.size(), b.ClientSize());
  QCOMPARE(host.windowTitle(), QString::fromUtf8(t->caption.data(), t->caption.size()));
  // Has to hold before the loop, which uses one index for both lists; a mismatch leaves the test
  // here.
  QCOMPARE(b.Controls().size(), t->controls.size());
  for (std::size_t i = 0; i < t->controls.size(); ++i) {
    const auto& c = t->controls[i];
    QWidget* w = b.Controls()[i];
    const QString text = QString::fromUtf8(c.text.data(), c.text.size());
    // Controls with IDC_STATIC have no number of their own, so a lookup could find a different
    // one; they are checked by index alone. The others also carry an object name made of ctl and
    // their number.
    if (c.id != res::IDC_STATIC) {
      QCOMPARE(b.Control(c.id), w);
      QCOMPARE(host.findChild<QWidget*>(QStringLiteral("ctl%1").arg(c.id)), w);
    }
    // A drop-down list's template height is that of its open list; closed, it takes its own.
    const QRect place = b.ToPixels(c.x, c.y, c.w, c.h);
    if (c.kind == res::ControlKind::ComboBox) {
      QCOMPARE(w->geometry().topLeft(), place.topLeft());
      QCOMPARE(w->width(), place.width());
    } else {
      QCOMPARE(w->geometry(), place);
    }
    QCOMPARE(DialogBuilder::TemplateText(w), text);
    QString shown;
    if (auto* l = qobject_cast<QLabel*>(w)) shown = l->text();
    if (auto* btn = qobject_cast<QAbstractButton*>(w)) shown = btn->text();
    // A caption may be shown on two lines, so a line break counts as the space it replaced;
    // TemplateText still gives the text without the break.
    if (!shown.isEmpty()) QCOMPARE(shown.replace(u'\n', u' '), text);
  }
}

void DialogBuilderTest::dialogUnitsFollowTheFont() {
  const res::DialogTemplate* t = res::FindDialogTemplate(res::IDD_ZARVENDI_DIALOG);
  for (int points : {8, 12, 16}) {
    QFont f = QApplication::font();
    f.setPointSize(points);
    const QSizeF base = DialogBuilder::BaseUnits(f);
    const QFontMetricsF fm(f);
    QVERIFY(qAbs(base.height() - fm.height()) < 0.01);
    // The base width is the mean over the 52 letters: a row of letters 364 pixels wide gives 7.
    // The tolerance allows for rounding in floating point.
    const qreal avg = fm.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyz"
                                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZ")) /
                      52.0;
    QVERIFY(qAbs(base.width() - avg) < 0.01);
  }
  // 8 vertical units are one line; 4 horizontal units at least one average character, more
  // only where a text would not fit otherwise.
  QDialog host;
  DialogBuilder b(*t, &host);
  const QSizeF font = DialogBuilder::BaseUnits(host.font());
  const QSizeF used = b.UsedBaseUnits();
  QCOMPARE(used.height(), font.height());
  QVERIFY(used.width() >= font.width() - 0.01);
  // The builder may widen the horizontal unit for long texts, but by a factor of at most 1.6: a
  // font average of 7 may become 11.2. The height is not stretched.
  QVERIFY(used.width() <= font.width() * 1.6 + 0.01);
  // 400 / 4 and 800 / 8 are 100 base units each way. The large size exposes a base rounded too
  // early: 7.4 by 15 must give 740 by 1500, not 700 by 1500.
  QCOMPARE(b.ToPixels(0, 0, 400, 800).size(),
           QSize(qRound(used.width() * 100), qRound(used.height() * 100)));
}

void DialogBuilderTest::singleLineTextsFit_data() {
  QTest::addColumn<int>("templateId");
  QTest::addColumn<int>("points");
  for (int points : {8, 10, 12}) {
    QTest::addRow("102 at %d pt", points) << res::IDD_ZARVENDI_DIALOG << points;
    QTest::addRow("129 at %d pt", points) << res::IDD_OPTIONS << points;
    QTest::addRow("100 at %d pt", points) << res::IDD_ABOUTBOX << points;
  }
}

void DialogBuilderTest::singleLineTextsFit() {
  QFETCH(int, templateId);
  QFETCH(int, points);
  // A copy, so that the font size set next does not reach the shared template used by other tests.
  // It has to be set before the builder reads it.
  res::DialogTemplate t = *res::FindDialogTemplate(templateId);
  t.fontPoints = points;
  QDialog host;
  DialogBuilder b(t, &host);
  const QFontMetrics fm(host.font());
  for (QWidget* w : b.Controls()) {
    QString text;
    if (auto* l = qobject_cast<QLabel*>(w))
      text = l->text();
    else if (auto* btn = qobject_cast<QAbstractButton*>(w))
      text = btn->text();
    // Texts that may take more than one line are left out: those with a line break and controls
    // higher than two lines, above 32 pixels for a 16 pixel line.
    if (text.isEmpty() || text.contains(u'\n') || w->height() > 2 * fm.height()) continue;
    // The mark in front of the mnemonic letter is not drawn and would make the text measure too
    // wide.
    text.remove(u'&');
    QVERIFY2(fm.horizontalAdvance(text) <= w->width(), qPrintable(text));
    // A label may break at a space even if the width seems enough, so the height it needs at this
    // width is checked too, with one pixel for rounding.
    if (auto* l = qobject_cast<QLabel*>(w))
      QVERIFY2(l->heightForWidth(w->width()) <= w->height() + 1, qPrintable(text));
  }
}

void DialogBuilderTest::radioGroupsFollowGroupStarts() {
  QDialog host;
  DialogBuilder b(*res::FindDialogTemplate(res::IDD_OPTIONS), &host);
  QButtonGroup* source = b.RadioGroup(res::IDC_SOURCE_AUTODETECT);
  QButtonGroup* target = b.RadioGroup(res::IDC_TARGET_DOS);
  QVERIFY(source && target && source != target);
  // UTF-8 is the last button of each group, so the older buttons keep their indexes.
  const int sourceOrder[] = {
      res::IDC_SOURCE_AUTODETECT, res::IDC_SOURCE_DOS, res::IDC_SOURCE_WINDOWS, res::IDC_SOURCE_MAC,
      res::IDC_SOURCE_SZ,         res::IDC_SOURCE_SS,  res::IDC_SOURCE_UTF8};
  const int targetOrder[] = {res::IDC_TARGET_DOS, res::IDC_TARGET_WINDOWS, res::IDC_TARGET_MAC,
                             res::IDC_TARGET_SZ,  res::IDC_TARGET_SS,      res::IDC_TARGET_UTF8};
  QCOMPARE(source->buttons().size(), 7);
  QCOMPARE(target->buttons().size(), 6);
  // An index equals the position in the list above. A button missing from the group has id -1 and
  // fails, and with the counts checked before, no further button can hide in it.
  for (int i = 0; i < 7; ++i)
    QCOMPARE(source->id(qobject_cast<QAbstractButton*>(b.Control(sourceOrder[i]))), i);
  for (int i = 0; i < 6; ++i)
    QCOMPARE(target->id(qobject_cast<QAbstractButton*>(b.Control(targetOrder[i]))), i);

  // Exclusive inside a group, independent across the groups.
  host.show();
  QTest::mouseClick(qobject_cast<QAbstractButton*>(b.Control(res::IDC_SOURCE_MAC)), Qt::LeftButton);
  QTest::mouseClick(qobject_cast<QAbstractButton*>(b.Control(res::IDC_TARGET_SZ)), Qt::LeftButton);
  QTest::mouseClick(qobject_cast<QAbstractButton*>(b.Control(res::IDC_SOURCE_WINDOWS)),
                    Qt::LeftButton);
  // Windows, index 2, replaced Mac, index 3, in the source group. The click on SZ, index 3 of the
  // target group, still stands although a source button was clicked after it.
  QCOMPARE(source->checkedId(), 2);
  QCOMPARE(target->checkedId(), 3);
  QVERIFY(!qobject_cast<QAbstractButton*>(b.Control(res::IDC_SOURCE_MAC))->isChecked());

  // The check boxes after the target group stand alone: in no group, each a tab stop.
  for (int id : {res::IDC_CAPITALS, res::IDC_SWISS}) {
    auto* box = qobject_cast<QCheckBox*>(b.Control(id));
    QVERIFY(box);
    QVERIFY(!source->buttons().contains(box) && !target->buttons().contains(box));
    QCOMPARE(box->focusPolicy(), Qt::StrongFocus);
  }
  QTest::mouseClick(qobject_cast<QAbstractButton*>(b.Control(res::IDC_CAPITALS)), Qt::LeftButton);
  QTest::mouseClick(qobject_cast<QAbstractButton*>(b.Control(res::IDC_SWISS)), Qt::LeftButton);
  QVERIFY(qobject_cast<QAbstractButton*>(b.Control(res::IDC_CAPITALS))->isChecked());
  QVERIFY(qobject_cast<QAbstractButton*>(b.Control(res::IDC_SWISS))->isChecked());
  QCOMPARE(target->checkedId(), 3);
}

void DialogBuilderTest::mnemonicsMoveTheFocusToTheNextControl() {
  {
    QDialog host;
    DialogBuilder b(*res::FindDialogTemplate(res::IDD_ZARVENDI_DIALOG), &host);
    auto* label = qobject_cast<QLabel*>(b.Controls()[0]);
    // The buddy is where the label's mnemonic sends the focus, here the list that it heads.
    QCOMPARE(label->buddy(), b.Control(res::IDC_LIST));
  }
  QDialog host;
  DialogBuilder b(*res::FindDialogTemplate(res::IDD_OPTIONS), &host);
  host.show();
  QVERIFY(QTest::qWaitForWindowActive(&host));
  // A button other than the first is checked, so landing on the group's first button would fail.
  qobject_cast<QAbstractButton*>(b.Control(res::IDC_TARGET_SS))->setChecked(true);
  // Alt+I ("Z&iel") lands on the checked button of the target group.
  QTest::keyClick(&host, Qt::Key_I, Qt::AltModifier);
  QTRY_COMPARE(QApplication::focusWidget(), b.Control(res::IDC_TARGET_SS));
  // Alt+Q ("&Quelle") on the first source button while none is checked.
  QTest::keyClick(&host, Qt::Key_Q, Qt::AltModifier);
  QTRY_COMPARE(QApplication::focusWidget(), b.Control(res::IDC_SOURCE_AUTODETECT));
}

void DialogBuilderTest::tabOrderFollowsTheTemplate() {
  QDialog host;
  DialogBuilder b(*res::FindDialogTemplate(res::IDD_ZARVENDI_DIALOG), &host);
  // The visible controls that take focus, in template order.
  const int order[] = {res::IDC_LIST,   res::IDC_ADD, res::IDC_PREVIEW, res::IDC_REMOVE,
                       res::IDC_BROWSE, res::IDOK,    res::IDCANCEL};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    QWidget* w = b.Control(order[i])->nextInFocusChain();
    // The chain also holds labels and other widgets without Tab focus, and the hidden IDC_OPTIONS,
    // which Tab passes over; those are skipped. It is a ring, so the search ends at the latest
    // back at a control that takes focus.
    while (!(w->focusPolicy() & Qt::TabFocus) || w == b.Control(res::IDC_OPTIONS))
      w = w->nextInFocusChain();
    // Names are compared instead of pointers so that a failure shows which control came.
    QCOMPARE(w->objectName(), b.Control(order[i + 1])->objectName());
  }
}

void DialogBuilderTest::stylesOfTheMainDialog() {
  QDialog host;
  DialogBuilder b(*res::FindDialogTemplate(res::IDD_ZARVENDI_DIALOG), &host);
  // Showing the dialog also shows the children that were not hidden on purpose, so a control still
  // hidden afterwards was hidden by the builder.
  host.show();
  QVERIFY(b.Control(res::IDC_OPTIONS)->isHidden());
  QVERIFY(!b.Control(res::IDC_OPTIONS)->isEnabled());
  QVERIFY(qobject_cast<QPushButton*>(b.Control(res::IDOK))->isDefault());
  QVERIFY(!qobject_cast<QPushButton*>(b.Control(res::IDCANCEL))->isDefault());
  QCOMPARE(qobject_cast<QListWidget*>(b.Control(res::IDC_LIST))->selectionMode(),
           QAbstractItemView::ExtendedSelection);
  auto* bar = qobject_cast<QProgressBar*>(b.Control(res::IDC_PROGRESS));
  // The range makes a position equal to a percentage.
  QCOMPARE(bar->minimum(), 0);
  QCOMPARE(bar->maximum(), 100);
  QCOMPARE(bar->value(), 0);
  // The two-line caption of "Markierte &löschen" really takes two lines.
  QVERIFY(qobject_cast<QPushButton*>(b.Control(res::IDC_REMOVE))->text().contains(u'\n'));
}

QTEST_MAIN(DialogBuilderTest)
#include "DialogBuilderTest.moc"
