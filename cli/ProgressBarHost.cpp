/*
 * Turns the engine's window messages into a console progress bar and its boxes into a stored text.
 * SendToWindow picks out the bar's position messages and hands the rest to ConsoleHost. ShowError
 * and ShowMessage share one slot per thread, where a later text replaces an earlier one.
 */
#include "cli/ProgressBarHost.h"

#include <algorithm>
#include <utility>

namespace zv::cli {

namespace {
constexpr std::size_t kBarCells = 30;
constexpr std::size_t kLabelMax = 40;
thread_local std::string t_engineText;
}  // namespace

// Must be called on the thread that ran the job, as another thread has its own slot.
std::string ProgressBarHost::TakeEngineText() { return std::exchange(t_engineText, {}); }

ProgressBarHost::ProgressBarHost(std::FILE* err) : ConsoleHost(nullptr, err), m_err(err) {}

void ProgressBarHost::Begin(const std::string& label) {
  End();
  // Long names keep their end, which tells files apart best.
  m_label = label.size() <= kLabelMax ? label : "..." + label.substr(label.size() - (kLabelMax - 3));
}

void ProgressBarHost::End() {
  if (m_shown < 0) return;
  // Overwrites the line with m_width blanks and returns to its start, so the next output begins at
  // the left edge.
  std::fprintf(m_err, "\r%*s\r", static_cast<int>(m_width), "");
  std::fflush(m_err);
  m_shown = -1;
  m_width = 0;
}

void ProgressBarHost::ShowError(const std::string& text) { t_engineText = text; }

void ProgressBarHost::ShowMessage(const std::string& text) { t_engineText = text; }

std::int32_t ProgressBarHost::SendToWindow(WindowHandle h, std::uint32_t msg,
                                           std::uint32_t wParam, std::uint32_t lParam) {
  if (h == kBarWindow && msg == Msg::PBM_SETPOS) {
    // A position above 100 is drawn as 100; otherwise the count of empty cells in Draw would wrap
    // below zero.
    Draw(std::min<std::uint32_t>(wParam, 100));
    return 0;
  }
  return ConsoleHost::SendToWindow(h, msg, wParam, lParam);
}

void ProgressBarHost::Draw(std::uint32_t percent) {
  if (static_cast<int>(percent) == m_shown) return;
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
  // The leading carriage return takes no column and is not counted. The widest line so far is
  // kept, so that End wipes all of it.
  m_width = std::max(m_width, line.size() - 1);
}

}  // namespace zv::cli
