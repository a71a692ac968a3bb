/*
 * Opens message boxes on the GUI thread and hands the answer back to the thread that asked. Show
 * and ShowForRun both end in RunOnGuiThread, which turns to the installed answerer first and
 * builds a real box only when there is none. Other threads get there by a blocking queued call, so
 * the GUI thread must be running its event loop and must not itself be waiting for the caller.
 */
#include "ui/AppMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QThread>

namespace zv {
namespace {

BoxAnswerer& Answerer() {
  static BoxAnswerer answerer;
  return answerer;
}

QMessageBox::StandardButton RunOnGuiThread(BoxRequest request) {
  request.onGuiThread = QThread::currentThread() == qApp->thread();
  if (Answerer()) return Answerer()(request);
  // The owner can be destroyed while the request waits in the queue. Its QPointer is then null,
  // and the active modal window or else the active window steps in.
  QWidget* owner = request.owner ? request.owner.data() : QApplication::activeModalWidget();
  if (!owner) owner = QApplication::activeWindow();
  QMessageBox box(request.icon, QString::fromLatin1(AppMessageBox::kCaption), request.text,
                  request.buttons, owner);
  if (request.defaultButton != QMessageBox::NoButton) box.setDefaultButton(request.defaultButton);
  for (const auto& [which, text] : request.buttonTexts)
    if (QAbstractButton* b = box.button(which)) b->setText(text);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

QMessageBox::StandardButton AppMessageBox::Show(QWidget* owner, const QString& text,
                                                QMessageBox::Icon icon,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton,
                                                const ButtonTexts& texts) {
  BoxRequest request{owner, text, icon, buttons, defaultButton, false, texts};
  if (!qApp || QThread::currentThread() == qApp->thread()) return RunOnGuiThread(request);
  QMessageBox::StandardButton answer = QMessageBox::NoButton;
  // Capturing by reference works because this call returns only after the lambda has run. On the
  // GUI thread itself it would deadlock, hence the test above.
  QMetaObject::invokeMethod(
      qApp, [&] { answer = RunOnGuiThread(request); }, Qt::BlockingQueuedConnection);
  return answer;
}

QMessageBox::StandardButton AppMessageBox::ShowForRun(CancelFlag& run, QWidget* owner,
                                                      const QString& text, QMessageBox::Icon icon,
                                                      QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton defaultButton,
                                                      const ButtonTexts& texts) {
  if (!qApp || QThread::currentThread() == qApp->thread())
    return Show(owner, text, icon, buttons, defaultButton, texts);
  const bool question = buttons.testFlag(QMessageBox::No);
  const BoxRequest request{owner, text, icon, buttons, defaultButton, false, texts};
  for (;;) {
    // A pause can begin between this wait and the call below; the second reading then starts
    // another round.
    const bool cancelled = WaitUnlessCancelled(run);
    if (cancelled && question) return QMessageBox::No;
    // The cancel question opens on the GUI thread after the flag was set to Paused; read
    // there, the flag tells whether that question is open now.
    bool paused = false;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          const std::int32_t state = run.load();
          paused = state == CancelState::Paused;
          if (paused) return;
          answer =
              state == CancelState::Cancel && question ? QMessageBox::No : RunOnGuiThread(request);
        },
        Qt::BlockingQueuedConnection);
    if (!paused) return answer;
  }
}

BoxAnswerer AppMessageBox::SetAnswerer(BoxAnswerer answerer) {
  // A moved-from std::function has no defined content, so the slot is assigned anew at once.
  BoxAnswerer previous = std::move(Answerer());
  Answerer() = std::move(answerer);
  return previous;
}

}  // namespace zv
