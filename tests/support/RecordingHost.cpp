/*
 * Stands in for the engine's host during a test: it records boxes and window messages in order of
 * arrival and answers from what the test prepared. Recording takes m_mutex, so calls may come from
 * several threads.
 */
#include "tests/support/RecordingHost.h"

namespace zv::test {

RecordingHost::RecordingHost() { m_previous = InstallEngineHost(this); }
// Puts back the host found at construction, so nested recorders must be destroyed in reverse
// order.
RecordingHost::~RecordingHost() { InstallEngineHost(m_previous); }

void RecordingHost::ShowError(const std::string& text) {
  std::lock_guard lock(m_mutex);
  boxes.push_back({BoxEvent::Error, text});
}

void RecordingHost::ShowMessage(const std::string& text) {
  std::lock_guard lock(m_mutex);
  boxes.push_back({BoxEvent::Message, text});
}

bool RecordingHost::AskYesNo(const std::string& text) {
  std::lock_guard lock(m_mutex);
  boxes.push_back({BoxEvent::Question, text});
  // Each question uses up one prepared answer; once they run out, the reply is no.
  if (answers.empty()) return false;
  const bool a = answers.front();
  answers.pop_front();
  return a;
}

std::int32_t RecordingHost::SendToWindow(WindowHandle h, std::uint32_t msg, std::uint32_t wParam,
                                         std::uint32_t lParam) {
  WindowEvent e{h, msg, wParam, lParam, true};
  {
    // The lock ends before reply runs, so reply may call back into this host.
    std::lock_guard lock(m_mutex);
    windows.push_back(e);
  }
  return reply ? reply(e) : 0;
}

void RecordingHost::PostToWindow(WindowHandle h, std::uint32_t msg, std::uint32_t wParam,
                                 std::uint32_t lParam) {
  std::lock_guard lock(m_mutex);
  windows.push_back({h, msg, wParam, lParam, false});
}

// Reads windows without the lock, so call it when no other thread is still sending. Sent and
// posted messages both count.
std::vector<std::uint32_t> RecordingHost::MessagesTo(WindowHandle h) const {
  std::vector<std::uint32_t> r;
  for (const auto& e : windows)
    if (e.handle == h) r.push_back(e.msg);
  return r;
}

std::vector<std::uint32_t> RecordingHost::PercentagesTo(WindowHandle h) const {
  std::vector<std::uint32_t> r;
  for (const auto& e : windows)
    if (e.handle == h && e.msg == Msg::PBM_SETPOS) r.push_back(e.wParam);
  return r;
}

}  // namespace zv::test
