// The progress bar of zarvendi-convert, drawn on standard error from a job's percentages. It
// is redrawn in place only when its percentage changes and is wiped once the input is done,
// or before any other message.
#pragma once

#include <cstdio>
#include <string>

#include "engine/ConversionEvents.h"

namespace zv::cli {

class ProgressBar final : public IConversionEvents {
 public:
  explicit ProgressBar(std::FILE* err = stderr);

  // Names the input the bar belongs to; the next percentage draws a fresh bar for it.
  void Begin(const std::string& label);
  // Wipes the bar, if one is drawn.
  void End();

  bool WantsProgress() const override { return true; }
  void Progress(std::uint32_t percent) override;
  void PassStarted() override { Progress(0); }
  void PassEnded(bool ok) override {
    if (ok) Progress(100);
  }

 private:
  std::FILE* m_err;
  std::string m_label;
  int m_shown = -1;         // percentage on screen, -1 when no bar is drawn
  std::size_t m_width = 0;  // characters of the drawn line
};

}  // namespace zv::cli
