// The application's standard message box: caption "Zarvendi", owned by the given window (or
// the active modal window). Callable from any thread: from another thread the box runs on
// the GUI thread and the caller waits for the answer. Tests replace the box by an answerer.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>

#include "engine/CancelFlag.h"

namespace zv {

struct BoxRequest {
  QPointer<QWidget> owner;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  bool onGuiThread = false;  // set by Show: where the box was raised
  // Buttons whose text is not the platform's own (German, with mnemonics).
  QList<QPair<QMessageBox::StandardButton, QString>> buttonTexts;
};

using ButtonTexts = QList<QPair<QMessageBox::StandardButton, QString>>;

using BoxAnswerer = std::function<QMessageBox::StandardButton(const BoxRequest&)>;

class AppMessageBox {
 public:
  static QMessageBox::StandardButton Show(
      QWidget* owner, const QString& text, QMessageBox::Icon icon,
      QMessageBox::StandardButtons buttons = QMessageBox::Ok,
      QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
      const ButtonTexts& texts = {});
  // A box for a conversion run from its worker thread, where run is the run's cancel flag.
  // While the flag says Paused (the user is being asked whether to stop the run) no box
  // opens: the caller waits, and the flag is read again on the GUI thread right before the
  // box opens, so it never opens on top of that question. Once the flag says Cancel a
  // question (a box with No) is not asked and gets No; other boxes still open. On the GUI
  // thread the box opens at once.
  static QMessageBox::StandardButton ShowForRun(
      CancelFlag& run, QWidget* owner, const QString& text, QMessageBox::Icon icon,
      QMessageBox::StandardButtons buttons = QMessageBox::Ok,
      QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
      const ButtonTexts& texts = {});
  // Replaces the real box (pass an empty function to restore it); returns the previous one.
  static BoxAnswerer SetAnswerer(BoxAnswerer answerer);

  static constexpr const char* kCaption = "Zarvendi";
};

}  // namespace zv
