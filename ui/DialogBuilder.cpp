/*
 * Turns a dialog template into Qt widgets on a host window. The constructor works in passes whose
 * order matters: it sets the font and the base units, creates the controls through Make while
 * collecting radio buttons into groups, links tab order and mnemonics, and at last gives each
 * radio group a single tab stop. Positions go through ToPixels, so m_base must be final before the
 * first control is made. The linking pass looks ahead in m_controls and therefore needs the
 * complete list.
 */
#include "ui/DialogBuilder.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "ui/AppIcons.h"

namespace zv {
namespace {

using res::ControlKind;
namespace St = res::Style;

// Holds a control's text as the template has it, since the text on the widget may carry inserted
// line breaks.
constexpr const char* kTemplateTextProperty = "zvTemplateText";
// Upper limit for the widening: a text that would need more than 1.6 times the width does not
// stretch the dialog any further.
constexpr qreal kMaxWidening = 1.6;

// A group box whose mnemonic moves the focus to the control after it in tab order (the
// checked radio button of the group it frames), as a dialog does; the box holds no children.
class MnemonicGroupBox final : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;
  // Set by the linking pass in DialogBuilder's constructor; while null, QGroupBox handles the
  // mnemonic itself.
  QWidget* target = nullptr;
  // Set only when target is one of this group's buttons.
  QButtonGroup* group = nullptr;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Shortcut && target) {
      QWidget* w = target;
      // The checked button is looked up at the key press, so the focus follows the current choice
      // rather than the group's first button.
      if (group && group->checkedButton()) w = group->checkedButton();
      w->setFocus(Qt::ShortcutFocusReason);
      return true;
    }
    return QGroupBox::event(e);
  }
};

// A push button with a dotted frame inside its edge while it has the focus: some styles
// draw the default button alike with and without the focus, so the focus would not show.
class FocusPushButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPushButton::paintEvent(e);
    if (!hasFocus()) return;
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
    // A button 35 pixels high gets an inset of 5, one of 20 pixels the minimum of 3. The further
    // pixel taken off at the right and bottom makes up for drawRect, whose outline reaches one
    // pixel past the given size.
    const int inset = qMax(3, height() / 7);
    p.drawRect(rect().adjusted(inset, inset, -inset - 1, -inset - 1));
  }
};

// The text as shown, without mnemonic markers.
QString Visible(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Skips the marker and takes the next character as it is: "&Open" gives "Open", "A && B" gives
    // "A & B". A lone marker at the very end stays.
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// Breaks text at blanks into lines no wider than width.
QString Wrap(const QString& text, const QFontMetricsF& fm, qreal width) {
  const QStringList words = text.split(u' ');
  QString out;
  QString line;
  for (const QString& word : words) {
    const QString candidate = line.isEmpty() ? word : line + u' ' + word;
    // A word that is too wide by itself is not split: with line empty there is nothing to break
    // before, so it gets a line of its own. Markers are left out of the measurement.
    if (!line.isEmpty() && fm.horizontalAdvance(Visible(candidate)) > width) {
      out += line + u'\n';
      line = word;
    } else {
      line = candidate;
    }
  }
  return out + line;
}

Qt::Alignment StaticAlignment(std::uint32_t style) {
  Qt::Alignment a = Qt::AlignLeft;
  // With both styles set, right alignment wins because it is tested last.
  if (style & St::AlignCenter) a = Qt::AlignHCenter;
  if (style & St::AlignRight) a = Qt::AlignRight;
  return a | ((style & St::VCenter) ? Qt::AlignVCenter : Qt::AlignTop);
}

bool TakesFocus(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) != 0; }

// The width in pixels that the single-line text of control c needs, or 0 when it has none or
// may take several lines.
qreal NeededWidth(const res::ControlTemplate& c, const QFontMetricsF& fm, const QStyle* style) {
  const QString text =
      Visible(QString::fromUtf8(c.text.data(), static_cast<qsizetype>(c.text.size())));
  if (text.isEmpty() || (c.style & St::Multiline)) return 0;
  const qreal w = fm.horizontalAdvance(text);
  switch (c.kind) {
    // A static control higher than 12 template units has room for several lines and can wrap, so
    // it makes no demand on the width.
    case ControlKind::Static: return c.h <= 12 ? w + 1 : 0;
    case ControlKind::PushButton:
    // The style's margin counts on both sides, with 4 pixels to spare.
    case ControlKind::DefPushButton: return w + 2 * style->pixelMetric(QStyle::PM_ButtonMargin) + 4;
    case ControlKind::AutoRadio:
      return w + style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
             style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) + 4;
    case ControlKind::AutoCheckBox:
      return w + style->pixelMetric(QStyle::PM_IndicatorWidth) +
             style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) + 4;
    case ControlKind::GroupBox: return w + 16;
    default: return 0;
  }
}

}  // namespace

QSizeF DialogBuilder::BaseUnits(const QFont& font) {
  const QFontMetricsF fm(font);
  static const QString kAlphabet =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The average advance of the 52 letters and the font height. ToPixels takes a quarter of the
  // first as the horizontal unit and an eighth of the second as the vertical one.
  return {fm.horizontalAdvance(kAlphabet) / 52.0, fm.height()};
}

QFont DialogBuilder::TemplateFont(const res::DialogTemplate& t) {
  QFont font = QApplication::font();
  const QString family =
      QString::fromUtf8(t.fontName.data(), static_cast<qsizetype>(t.fontName.size()));
  // A family that is not installed leaves the application font's family in place; likewise a point
  // size of 0 or less leaves its size.
  if (QFontDatabase::hasFamily(family)) font.setFamily(family);
  if (t.fontPoints > 0) font.setPointSize(t.fontPoints);
  return font;
}

QRect DialogBuilder::ToPixels(int x, int y, int w, int h) const {
  const auto px = [&](int v) { return static_cast<int>(std::lround(v * m_base.width() / 4.0)); };
  const auto py = [&](int v) { return static_cast<int>(std::lround(v * m_base.height() / 8.0)); };
  // Both edges are rounded and the size is their difference, so controls that touch in the
  // template touch on screen. With a base width of 7, x 1 and w 1 run from pixel 2 to 4, and the
  // neighbour at x 2 starts at 4. Rounding widths separately could leave gaps or overlaps.
  const int left = px(x);
  const int top = py(y);
  return {left, top, px(x + w) - left, py(y + h) - top};
}

QSize DialogBuilder::ClientSize() const {
  return ToPixels(0, 0, m_template->w, m_template->h).size();
}

QString DialogBuilder::TemplateText(const QWidget* control) {
  // A null control, or one that was not built here, gives an empty string.
  return control ? control->property(kTemplateTextProperty).toString() : QString();
}

DialogBuilder::DialogBuilder(const res::DialogTemplate& t, QWidget* host,
                             const LabelFactory& makeLabel)
    : m_template(&t) {
  const QFont font = TemplateFont(t);
  // Set before any control exists: Make measures wrapped texts with the host's font.
  host->setFont(font);
  m_base = BaseUnits(font);
  // A font that runs wider than the one the template was laid out with widens the horizontal
  // unit until every single-line text fits; the layout keeps its proportions.
  const QFontMetricsF fm(font);
  qreal factor = 1.0;
  for (const auto& c : t.controls) {
    // Example: 50 units at a base width of 6 give 75 pixels of room; a text needing 90 raises the
    // factor to 1.2 and the base width to 7.2. Controls without width are passed over, which also
    // avoids a division by zero.
    const qreal room = c.w * m_base.width() / 4.0;
    if (room > 0) factor = std::max(factor, NeededWidth(c, fm, host->style()) / room);
  }
  m_base.setWidth(m_base.width() * std::min(factor, kMaxWidening));
  host->setWindowTitle(
      QString::fromUtf8(t.caption.data(), static_cast<qsizetype>(t.caption.size())));
  host->setFixedSize(ClientSize());

  QButtonGroup* group = nullptr;
  int groupFirstId = 0;
  int index = 0;
  for (const auto& c : t.controls) {
    QWidget* w = Make(c, host, makeLabel);
    // Controls with IDC_STATIC share that id, so their object names use the position in the
    // template instead.
    w->setObjectName(c.id == res::IDC_STATIC ? QStringLiteral("ctlStatic%1").arg(index)
                                             : QStringLiteral("ctl%1").arg(c.id));
    w->setProperty("ctlId", c.id);
    // When an id occurs more than once, lookups by id get the first control.
    if (!m_byId.contains(c.id)) m_byId.insert(c.id, w);
    m_controls.push_back(w);
    ++index;

    // Radio groups run from a control with the group style to the next one that has it.
    if (c.style & St::Group) group = nullptr;
    if (auto* radio = qobject_cast<QRadioButton*>(w)) {
      if (!group) {
        group = new QButtonGroup(host);
        // A group is filed under the id of its first radio button, not that of the control that
        // carried the group style.
        groupFirstId = c.id;
        m_groups.insert(groupFirstId, group);
      }
      // The button group alone keeps its radios exclusive. They are all children of host, so a
      // common parent could not tell one group from another.
      radio->setAutoExclusive(false);
      // The count is read before the button joins, so buttons are numbered 0, 1, 2 in template
      // order within their group.
      group->addButton(radio, static_cast<int>(group->buttons().size()));
    }
  }

  // Tab order, mnemonic targets of labels and group boxes: the next control that takes focus.
  QWidget* previous = nullptr;
  for (std::size_t i = 0; i < m_controls.size(); ++i) {
    QWidget* w = m_controls[i];
    // This has to run before the tab stops are set below: radios that lose their Tab focus there
    // would be missing from the chain.
    if (TakesFocus(w)) {
      if (previous) QWidget::setTabOrder(previous, w);
      previous = w;
    }
    QWidget* next = nullptr;
    // The search starts after the control itself and does not wrap round, so next stays null when
    // nothing focusable follows.
    for (std::size_t j = i + 1; j < m_controls.size() && !next; ++j)
      if (TakesFocus(m_controls[j])) next = m_controls[j];
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (next && !(t.controls[i].style & St::NoPrefix) && label->text().contains(u'&'))
        label->setBuddy(next);
    } else if (auto* box = dynamic_cast<MnemonicGroupBox*>(w)) {
      box->target = next;
      // When next is no button, the cast gives null, which no group contains, and the box keeps
      // its plain target.
      for (auto* g : std::as_const(m_groups))
        if (next && g->buttons().contains(qobject_cast<QAbstractButton*>(next))) box->group = g;
    }
  }

  // Tab enters a radio group on its checked button (on its first one while none is checked);
  // the arrow keys move within the group.
  for (QButtonGroup* g : std::as_const(m_groups)) {
    // Runs again at every toggle, whether by the user or by code, to move the stop to the button
    // now checked. The others keep click focus and drop out of the Tab sequence.
    const auto tabStop = [g] {
      const QList<QAbstractButton*> buttons = g->buttons();
      QAbstractButton* stop = g->checkedButton();
      if (!stop && !buttons.isEmpty()) stop = buttons.front();
      for (QAbstractButton* b : buttons)
        b->setFocusPolicy(b == stop ? Qt::StrongFocus : Qt::ClickFocus);
    };
    QObject::connect(g, &QButtonGroup::buttonToggled, g, tabStop);
    // The first call sets the stop before anything has been toggled.
    tabStop();
  }
}

QWidget* DialogBuilder::Make(const res::ControlTemplate& c, QWidget* host,
                             const LabelFactory& makeLabel) {
  const QString text = QString::fromUtf8(c.text.data(), static_cast<qsizetype>(c.text.size()));
  const QRect r = ToPixels(c.x, c.y, c.w, c.h);
  QWidget* w = nullptr;
  bool ownFocus = false;  // a label made by the factory keeps the focus policy it chose
  switch (c.kind) {
    case ControlKind::Static: {
      // The factory may be empty or return null for an id; both lead to a plain QLabel.
      QLabel* label = makeLabel ? makeLabel(c.id, host) : nullptr;
      ownFocus = label != nullptr;
      if (!label) label = new QLabel(host);
      label->setText(text);
      label->setTextFormat(Qt::PlainText);
      label->setProperty("zvNoPrefix", (c.style & St::NoPrefix) != 0);
      label->setAlignment(StaticAlignment(c.style));
      label->setWordWrap(true);
      if (c.style & St::Sunken) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      w = label;
      break;
    }
    case ControlKind::Icon: {
      auto* label = new QLabel(host);
      // An icon control's text is its resource number in decimal digits; text that is not a number
      // becomes 0.
      const QIcon icon = AppIcons::Icon(text.toInt());
      // The icon is drawn at 32 pixels or more: a 20 by 20 area still gets 32, one of 48 by 60
      // gets 48.
      const int side = qMin(r.width(), r.height()) < 32 ? 32 : qMin(r.width(), r.height());
      label->setPixmap(icon.pixmap(side, side));
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      w = label;
      break;
    }
    case ControlKind::EtchedLine: {
      auto* line = new QFrame(host);
      line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
      w = line;
      break;
    }
    case ControlKind::GroupBox:
      w = new MnemonicGroupBox(text, host);
      // Keeps the box out of the tab order and from being chosen as next by a label or box before
      // it.
      w->setFocusPolicy(Qt::NoFocus);
      break;
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
      auto* button = new FocusPushButton(host);
      QString shown = text;
      if (c.style & St::Multiline) {
        const int margin = 2 * host->style()->pixelMetric(QStyle::PM_ButtonMargin);
        // Push buttons do not wrap text themselves, so the line breaks are put in here for the
        // width left between the margins.
        shown = Wrap(text, QFontMetricsF(host->font()), r.width() - margin);
      }
      button->setText(shown);
      if (c.kind == ControlKind::DefPushButton) button->setDefault(true);
      w = button;
      break;
    }
    case ControlKind::AutoRadio: {
      auto* radio = new QRadioButton(host);
      QString shown = text;
      if (c.style & St::Multiline) {
        QStyle* s = host->style();
        const int indicator = s->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                              s->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) + 4;
        // As for push buttons, but the indicator and its spacing take their share of the width
        // first.
        shown = Wrap(text, QFontMetricsF(host->font()), r.width() - indicator);
      }
      radio->setText(shown);
      w = radio;
      break;
    }
    case ControlKind::AutoCheckBox: w = new QCheckBox(text, host); break;
    case ControlKind::ListBox: {
      auto* list = new QListWidget(host);
      list->setSelectionMode((c.style & St::ExtendedSel) ? QAbstractItemView::ExtendedSelection
                                                         : QAbstractItemView::SingleSelection);
      list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      list->setHorizontalScrollBarPolicy((c.style & St::HScroll) ? Qt::ScrollBarAsNeeded
                                                                 : Qt::ScrollBarAlwaysOff);
      list->setTextElideMode(Qt::ElideNone);
      w = list;
      break;
    }
    case ControlKind::Edit: {
      if (c.style & St::Multiline) {
        auto* edit = new QPlainTextEdit(host);
        edit->setReadOnly(c.style & St::ReadOnly);
        edit->setVerticalScrollBarPolicy((c.style & St::VScroll) ? Qt::ScrollBarAlwaysOn
                                                                 : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy((c.style & St::HScroll) ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAlwaysOff);
        // A field that scrolls sideways keeps its lines whole; otherwise they wrap at the widget's
        // width.
        edit->setLineWrapMode((c.style & St::AutoHScroll) ? QPlainTextEdit::NoWrap
                                                          : QPlainTextEdit::WidgetWidth);
        if (!(c.style & St::Border)) edit->setFrameStyle(QFrame::NoFrame);
        edit->setPlainText(text);
        w = edit;
      } else {
        auto* edit = new QLineEdit(text, host);
        edit->setReadOnly(c.style & St::ReadOnly);
        edit->setFrame(c.style & St::Border);
        w = edit;
      }
      // Without the tab stop style the field can still be clicked into, but Tab passes it by and
      // no label's mnemonic leads to it.
      if (!(c.style & St::TabStop)) w->setFocusPolicy(Qt::ClickFocus);
      break;
    }
    case ControlKind::ComboBox: {
      auto* combo = new QComboBox(host);
      // The items are separated by '|'; an empty text still gives one empty item.
      combo->addItems(text.split(u'|'));
      w = combo;
      // The template's height is that of the open list; the closed box takes its own.
      w->setGeometry(r.x(), r.y(), r.width(), combo->sizeHint().height());
      w->setProperty(kTemplateTextProperty, text);
      // Leaves before the shared steps below, whose setGeometry would stretch the closed box to
      // the height of the open list.
      return w;
    }
    case ControlKind::Progress: {
      auto* bar = new QProgressBar(host);
      bar->setRange(0, 100);
      bar->setValue(0);
      bar->setTextVisible(false);
      w = bar;
      break;
    }
  }
  if ((c.kind == ControlKind::Static && !ownFocus) || c.kind == ControlKind::Icon ||
      c.kind == ControlKind::EtchedLine || c.kind == ControlKind::Progress)
    w->setFocusPolicy(Qt::NoFocus);
  w->setGeometry(r);
  w->setProperty(kTemplateTextProperty, text);
  if (c.style & St::Disabled) w->setEnabled(false);
  // Hiding a child explicitly keeps it hidden when the host is shown later.
  if (c.style & St::Hidden) w->setVisible(false);
  return w;
}

}  // namespace zv
