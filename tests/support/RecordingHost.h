// A host for tests: records every box (kind, text) and every window message, and answers
// questions and cancel queries from a script.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/EngineHost.h"

namespace zv::test {

struct BoxEvent {
  enum Kind { Error, Question, Message } kind;
  std::string text;
  bool operator==(const BoxEvent&) const = default;
};

struct WindowEvent {
  WindowHandle handle;
  std::uint32_t msg;
  std::uint32_t wParam;
  std::uint32_t lParam;
  bool sent;  // true: SendToWindow, false: PostToWindow
  bool operator==(const WindowEvent&) const = default;
};

class RecordingHost : public IEngineHost {
 public:
  // Installs itself as the process's host for its lifetime.
  RecordingHost();
  ~RecordingHost() override;

  void ShowError(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  std::int32_t SendToWindow(WindowHandle h, std::uint32_t msg, std::uint32_t wParam,
                            std::uint32_t lParam) override;
  void PostToWindow(WindowHandle h, std::uint32_t msg, std::uint32_t wParam,
                    std::uint32_t lParam) override;

  // Script: answers to the next questions (then No), and the reply to a sent message.
  std::deque<bool> answers;
  std::function<std::int32_t(const WindowEvent&)> reply;

  std::vector<BoxEvent> boxes;
  std::vector<WindowEvent> windows;
  // Messages to one window, in order.
  std::vector<std::uint32_t> MessagesTo(WindowHandle h) const;
  // wParam of every PBM_SETPOS sent to h.
  std::vector<std::uint32_t> PercentagesTo(WindowHandle h) const;

 private:
  IEngineHost* m_previous;
  std::mutex m_mutex;
};

}  // namespace zv::test
