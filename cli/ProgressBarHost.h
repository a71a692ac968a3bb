// The host of zarvendi-convert. The engine's boxes (German texts, made for the dialog and the
// batch run) are not shown: the host keeps the last one of each thread, and the program
// writes its own one-line English message from the endpoints' errno and the job's failure.
// One window, kBarWindow, is a progress bar drawn on standard error from the job's PBM_SETPOS
// messages. The bar is redrawn in place only when its percentage changes and is wiped once
// the input is done, so error lines and the next input start on a clean line.
#pragma once

#include <cstdio>
#include <string>

#include "platform/ConsoleHost.h"

namespace zv::cli {

class ProgressBarHost final : public ConsoleHost {
 public:
  static constexpr WindowHandle kBarWindow = 1;

  explicit ProgressBarHost(std::FILE* err = stderr);

  // Names the input the bar belongs to; the next PBM_SETPOS draws a fresh bar for it.
  void Begin(const std::string& label);
  // Wipes the bar, if one is drawn.
  void End();

  // The engine's last box on this thread, and forgets it ("" when there was none).
  static std::string TakeEngineText();

  void ShowError(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  std::int32_t SendToWindow(WindowHandle h, std::uint32_t msg, std::uint32_t wParam,
                            std::uint32_t lParam) override;

 private:
  void Draw(std::uint32_t percent);

  std::FILE* m_err;
  std::string m_label;
  int m_shown = -1;       // percentage on screen, -1 when no bar is drawn
  std::size_t m_width = 0;  // characters of the drawn line
};

}  // namespace zv::cli
