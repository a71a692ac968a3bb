/*
 * Turns the engine's requests into message boxes and widget messages. The box methods all go
 * through Show, which uses the run's cancel flag when one is set. Window messages are carried to
 * the GUI thread: SendToWindow waits there for a reply, PostToWindow returns at once. The handle
 * is looked up only on arrival, so a window that has gone by then is skipped.
 */
#include "ui/GuiHost.h"

#include <QApplication>
#include <QProgressBar>
#include <QThread>

#include "ui/AppMessageBox.h"
#include "ui/MessageReason.h"
#include "ui/WindowMessageEvent.h"
#include "ui/WindowTable.h"

namespace zv {
namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A sent message, carried out on the GUI thread.
std::int32_t Deliver(WindowHandle h, std::uint32_t msg, std::uint32_t wParam,
                     std::uint32_t lParam) {
  QPointer<QWidget> w = WindowTable::Find(h);
  if (!w) return 0;  // a destroyed window answers 0
  if (auto* bar = qobject_cast<QProgressBar*>(w.data()); bar && msg == Msg::PBM_SETPOS) {
    // Read before setValue, as the reply is the old position: a bar at 40 that is sent 55 moves to
    // 55 and answers 40.
    const int previous = bar->value();
    bar->setValue(static_cast<int>(wParam));
    return previous;
  }
  // The event can live on the stack because sendEvent returns only after it was handled; the
  // handler leaves its answer in reply.
  WindowMessageEvent e(msg, wParam, lParam);
  QCoreApplication::sendEvent(w.data(), &e);
  return e.reply;
}

}  // namespace

QMessageBox::StandardButton GuiHost::Show(const QString& text, QMessageBox::Icon icon,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton) {
  if (m_run) return AppMessageBox::ShowForRun(*m_run, m_owner, text, icon, buttons, defaultButton);
  return AppMessageBox::Show(m_owner, text, icon, buttons, defaultButton);
}

void GuiHost::ShowError(const std::string& text) {
  Show(FromUtf8(text), QMessageBox::Critical, QMessageBox::Ok, QMessageBox::NoButton);
}

void GuiHost::ShowSystemError(const std::string& text, int error) {
  Show(MessageReason::First(FromUtf8(text), error), QMessageBox::Critical, QMessageBox::Ok,
       QMessageBox::NoButton);
}

bool GuiHost::AskYesNo(const std::string& text) {
  // The engine asks only whether an existing target is to be overwritten: Enter keeps it.
  return Show(FromUtf8(text), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
              QMessageBox::No) == QMessageBox::Yes;
}

void GuiHost::ShowMessage(const std::string& text) {
  Show(FromUtf8(text), QMessageBox::Warning, QMessageBox::Ok, QMessageBox::NoButton);
}

std::int32_t GuiHost::SendToWindow(WindowHandle h, std::uint32_t msg, std::uint32_t wParam,
                                   std::uint32_t lParam) {
  // On the GUI thread the call is made directly, since a blocking queued call to one's own thread
  // would deadlock.
  if (QThread::currentThread() == qApp->thread()) return Deliver(h, msg, wParam, lParam);
  std::int32_t reply = 0;
  // Capturing by reference is sound only because this thread stays blocked until the lambda has
  // run.
  QMetaObject::invokeMethod(
      qApp, [&] { reply = Deliver(h, msg, wParam, lParam); }, Qt::BlockingQueuedConnection);
  return reply;
}

void GuiHost::PostToWindow(WindowHandle h, std::uint32_t msg, std::uint32_t wParam,
                           std::uint32_t lParam) {
  // Captured by value, since the caller's arguments are gone when the lambda runs. The event is on
  // the heap because postEvent takes ownership of it.
  QMetaObject::invokeMethod(
      qApp,
      [h, msg, wParam, lParam] {
        if (QPointer<QWidget> w = WindowTable::Find(h))
          QCoreApplication::postEvent(w.data(), new WindowMessageEvent(msg, wParam, lParam));
      },
      Qt::QueuedConnection);
}

}  // namespace zv
