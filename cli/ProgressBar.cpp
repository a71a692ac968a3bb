/*
 * Draws one line of text over itself with carriage returns; m_shown and m_width remember what has
 * to be redrawn or wiped.
 */
#include "cli/ProgressBar.h"

#include <algorithm>

namespace zv::cli {

namespace {
constexpr std::size_t kBarCells = 30;
constexpr std::size_t kLabelMax = 40;
}  // namespace

ProgressBar::ProgressBar(std::FILE* err) : m_err(err) {}

// Ending the old bar resets m_shown, so the next percentage is drawn even if it equals the last. A
// label of 50 characters becomes "..." and its last 37.
void ProgressBar::Begin(const std::string& label) {
  End();
  // Long names keep their end, which tells files apart best.
  m_label =
      label.size() <= kLabelMax ? label : "..." + label.substr(label.size() - (kLabelMax - 3));
}

void ProgressBar::End() {
  if (m_shown < 0) return;
  std::fprintf(m_err, "\r%*s\r", static_cast<int>(m_width), "");
  std::fflush(m_err);
  m_shown = -1;
  m_width = 0;
}

void ProgressBar::Progress(std::uint32_t percent) {
  percent = std::min<std::uint32_t>(percent, 100);
  if (static_cast<int>(percent) == m_shown) return;
  // Rounds down: 50 gives 15 cells and 99 gives 29, so the bar is full only at 100.
  const std::size_t filled = percent * kBarCells / 100;
  std::string line = "\r" + m_label + " [";
  line.append(filled, '#');
  line.append(kBarCells - filled, '.');
  char tail[16];
  std::snprintf(tail, sizeof tail, "] %3u %%", percent);
  line += tail;
  std::fputs(line.c_str(), m_err);
  std::fflush(m_err);
  m_shown = static_cast<int>(percent);
  m_width = std::max(m_width, line.size() - 1);
}

}  // namespace zv::cli
