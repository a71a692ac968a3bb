/*
 * Turns boxes into prefixed lines on one stream and reads answers from another. Each text is
 * flushed at once, so a prompt is visible before the read waits.
 */
#include "platform/ConsoleHost.h"

#include <unistd.h>

namespace zv {

ConsoleHost::ConsoleHost(std::FILE* in, std::FILE* err) : m_in(in), m_err(err) {}

void ConsoleHost::ShowError(const std::string& text) {
  std::fprintf(m_err, "Zarvendi: %s\n", text.c_str());
  std::fflush(m_err);
}

void ConsoleHost::ShowMessage(const std::string& text) { ShowError(text); }

bool ConsoleHost::AskYesNo(const std::string& text) {
  std::fprintf(m_err, "Zarvendi: %s\n", text.c_str());
  if (!m_in || !::isatty(::fileno(m_in))) {
    std::fprintf(m_err, "[j/N] N (keine Eingabe möglich)\n");
    std::fflush(m_err);
    return false;
  }
  std::fprintf(m_err, "[j/N] ");
  std::fflush(m_err);
  char line[64] = {};
  if (!std::fgets(line, sizeof line, m_in)) return false;
  // The first character decides, so "ja" and "yes" agree, while an empty line, which holds just
  // its newline, means No.
  return line[0] == 'j' || line[0] == 'J' || line[0] == 'y' || line[0] == 'Y';
}

std::int32_t ConsoleHost::SendToWindow(WindowHandle, std::uint32_t, std::uint32_t, std::uint32_t) {
  return 0;
}

void ConsoleHost::PostToWindow(WindowHandle, std::uint32_t, std::uint32_t, std::uint32_t) {}

}  // namespace zv
