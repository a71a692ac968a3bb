// The engine's host in the GUI program: message boxes are the application's standard boxes
// (stop, question and exclamation icons), shown on the GUI thread whatever thread asks;
// window handles name the program's own widgets (WindowTable). A sent PBM_SETPOS moves a
// progress bar on the GUI thread and returns its previous position once it has moved.
// The engine's one question, whether to overwrite an existing target, has No as its default
// button: Enter keeps the file.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "engine/CancelFlag.h"
#include "platform/EngineHost.h"

namespace zv {

class GuiHost final : public IEngineHost {
 public:
  GuiHost() = default;

  void ShowError(const std::string& text) override;
  // The system's reason is read first.
  void ShowSystemError(const std::string& text, int error) override;
  bool AskYesNo(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  std::int32_t SendToWindow(WindowHandle h, std::uint32_t msg, std::uint32_t wParam,
                            std::uint32_t lParam) override;
  void PostToWindow(WindowHandle h, std::uint32_t msg, std::uint32_t wParam,
                    std::uint32_t lParam) override;

  // The window that owns the boxes; without one, the active modal window does.
  void SetOwner(QWidget* owner) { m_owner = owner; }
  // The cancel flag of the runs whose engine asks through this host (nullptr: none). Boxes
  // asked for from a worker thread then wait while the flag says Paused, and no question is
  // asked once it says Cancel (AppMessageBox::ShowForRun).
  void SetRunFlag(CancelFlag* flag) { m_run = flag; }

 private:
  QMessageBox::StandardButton Show(const QString& text, QMessageBox::Icon icon,
                                   QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton);

  QPointer<QWidget> m_owner;
  CancelFlag* m_run = nullptr;
};

}  // namespace zv
