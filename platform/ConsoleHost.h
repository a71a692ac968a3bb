// Host for runs without a display: boxes become lines on standard error with the same texts;
// a question is asked on the terminal when standard input is one, otherwise the answer is No,
// so nothing is overwritten without consent. It has no windows of its own: a send answers 0
// and a post is dropped.
#pragma once

#include <cstdio>

#include "platform/EngineHost.h"

namespace zv {

class ConsoleHost : public IEngineHost {
 public:
  ConsoleHost(std::FILE* in = stdin, std::FILE* err = stderr);
  void ShowError(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  std::int32_t SendToWindow(WindowHandle, std::uint32_t, std::uint32_t, std::uint32_t) override;
  void PostToWindow(WindowHandle, std::uint32_t, std::uint32_t, std::uint32_t) override;

 private:
  std::FILE* m_in;
  std::FILE* m_err;
};

}  // namespace zv
