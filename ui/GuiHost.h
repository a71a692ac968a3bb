// The engine's host in the GUI program: message boxes are the application's standard boxes
// (stop, question and exclamation icons), shown on the GUI thread whatever thread asks;
// window handles name the program's own widgets (WindowTable). A sent PBM_SETPOS moves a
// progress bar on the GUI thread and returns its previous position once it has moved.
#pragma once

#include <QPointer>
#include <QWidget>

#include "engine/EngineHost.h"

namespace zv {

class GuiHost final : public IEngineHost {
 public:
  GuiHost() = default;

  void ShowError(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  std::int32_t SendToWindow(WindowHandle h, std::uint32_t msg, std::uint32_t wParam,
                            std::uint32_t lParam) override;
  void PostToWindow(WindowHandle h, std::uint32_t msg, std::uint32_t wParam,
                    std::uint32_t lParam) override;

  // The window that owns the boxes; without one, the active modal window does.
  void SetOwner(QWidget* owner) { m_owner = owner; }

 private:
  QPointer<QWidget> m_owner;
};

}  // namespace zv
