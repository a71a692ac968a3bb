#include "ui/HLink.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QStyle>

#include "res/Menus.h"
#include "res/StringTable.h"
#include "ui/HLinkSheet.h"

namespace zv {
namespace {

CHLink::Openers& CurrentOpeners() {
  static CHLink::Openers openers = CHLink::DefaultOpeners();
  return openers;
}

QString FromRes(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

CHLink::Openers CHLink::DefaultOpeners() {
  Openers o;
  o.shortcut = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  // The target is one argument of its own; no shell sees it.
  o.shell = [](const QString& target) {
    return QProcess::startDetached(QStringLiteral("xdg-open"), {target});
  };
  return o;
}

CHLink::Openers CHLink::SetOpeners(Openers openers) {
  Openers previous = std::move(CurrentOpeners());
  CurrentOpeners() = std::move(openers);
  return previous;
}

CHLink::CHLink(QWidget* parent) : QLabel(parent), m_hLinkCursor(Qt::PointingHandCursor) {
  setCursor(m_hLinkCursor);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  setFocusPolicy(Qt::StrongFocus);
}

bool CHLink::IsTextStyle() const {
  return pixmap().isNull() && !movie() && picture().isNull() && frameShape() == QFrame::NoFrame &&
         !property("zvNoPrefix").toBool();
}

QColor CHLink::CurrentColour() const {
  switch (m_nState) {
    case 1: return m_crVisited;
    case 2: return m_crHover;
    default: return m_crNormal;
  }
}

void CHLink::paintEvent(QPaintEvent* e) {
  // From the first paint on the control follows the pointer without a button pressed.
  if (!hasMouseTracking()) setMouseTracking(true);
  if (!IsTextStyle()) {
    QLabel::paintEvent(e);
    return;
  }
  if (!m_fontUnderline) {
    QFont f = font();
    f.setUnderline(true);
    m_fontUnderline = f;
  }
  // Drawn on the parent's background.
  QPainter p(this);
  p.setFont(*m_fontUnderline);
  p.setPen(CurrentColour());
  int flags = static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment()));
  if (wordWrap()) flags |= Qt::TextWordWrap;
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  p.drawText(area, flags, text());
  if (hasFocus()) {
    // A dotted frame around the text itself, in the highlight colour. The style's own focus
    // frame is not used: some styles draw none for a label, and the focus would be invisible.
    const QRect frame = p.boundingRect(area, flags, text()).adjusted(-1, 0, 1, 0) & rect();
    p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    p.drawRect(frame.adjusted(0, 0, -1, -1));
  }
}

void CHLink::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (e->modifiers() & ~Qt::KeypadModifier) break;
      OnCommand(res::ID_POPUP_OPEN);
      e->accept();
      return;
    default: break;
  }
  QLabel::keyPressEvent(e);
}

void CHLink::StartHover() {
  if (m_nState == 2) return;
  m_nSavedState = m_nState;
  m_nState = 2;
  update();
}

void CHLink::EndHover() {
  if (m_nState != 2) return;
  m_nState = m_nSavedState;
  update();
}

void CHLink::mouseMoveEvent(QMouseEvent* e) {
  const bool inside = rect().contains(e->position().toPoint());
  if (inside && m_nState != 2) {
    // Holding the pointer, the control also sees the move that leaves it.
    grabMouse();
    StartHover();
  } else if (!inside && m_nState == 2) {
    EndHover();
    releaseMouse();
  }
  QLabel::mouseMoveEvent(e);
}

void CHLink::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    // Opened once the click is over, on the next turn of the event loop.
    QMetaObject::invokeMethod(
        this, [this] { OnCommand(res::ID_POPUP_OPEN); }, Qt::QueuedConnection);
    e->accept();
    return;
  }
  QLabel::mousePressEvent(e);
}

void CHLink::contextMenuEvent(QContextMenuEvent* e) {
  EndHover();
  releaseMouse();
  QPoint at = e->globalPos();
  if (e->reason() == QContextMenuEvent::Keyboard) at = mapToGlobal(QPoint(5, 5));

  const res::MenuTemplate* menuRes = res::FindMenu(res::IDR_HLINK_POPUP);
  if (!menuRes) return;
  QMenu menu(this);
  menu.setObjectName(FromRes(menuRes->popupName));
  for (const res::MenuItem& item : menuRes->items) {
    QAction* a = menu.addAction(FromRes(item.text));
    a->setData(item.id);
  }
  m_bMenuActive = 1;
  unsetCursor();  // the menu keeps the default pointer
  QAction* chosen = menu.exec(at);
  m_bMenuActive = 0;
  setCursor(m_hLinkCursor);
  e->accept();
  if (chosen) OnCommand(chosen->data().toInt());
}

void CHLink::OnCommand(int id) {
  switch (id) {
    case res::ID_POPUP_OPEN: OnOpenLink(); break;
    case res::ID_POPUP_COPYSHORTCUT: OnCopyLink(); break;
    case res::ID_POPUP_PROPERTIES: OnLinkProperties(); break;
    default: break;
  }
}

void CHLink::OnOpenLink() {
  if (!OpenLink()) return;
  // Visited from now on; during the hover the colour shows when the hover ends.
  if (m_nState == 2)
    m_nSavedState = 1;
  else
    m_nState = 1;
}

bool CHLink::OpenLink() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const Openers& openers = CurrentOpeners();
  bool ok = false;
  const QUrl url = QUrl::fromUserInput(m_strURL);  // guesses the protocol of a bare host name
  if (url.isValid() && !url.isEmpty() && openers.shortcut) ok = openers.shortcut(url);
  if (!ok && openers.shell) ok = openers.shell(m_strURL);
  QApplication::restoreOverrideCursor();
  return ok;
}

void CHLink::OnCopyLink() {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(m_strURL);
}

void CHLink::OnLinkProperties() {
  CHLinkSheet sheet(res::IDS_PROPERTIES, parentWidget(), 0);
  sheet.m_page.m_pLink = this;
  sheet.exec();
}

}  // namespace zv
