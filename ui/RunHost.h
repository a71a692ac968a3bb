// The engine's host during a run of the main dialog. A run goes on to its last file, so the
// engine's error boxes do not open one by one: the first message of a file is kept as its
// reason, shown beside it in the list and in the summary. The question whether to overwrite an
// existing target offers "Ja", "Nein", "Ja, alle" and "Alle überspringen"; the last two (or
// the policy of the options dialog) answer it for the rest of the run. Windows are those of
// the host it wraps.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>

#include "engine/CancelFlag.h"
#include "platform/EngineHost.h"

namespace zv {

class RunHost final : public IEngineHost {
 public:
  // What to do with an existing target: ask, overwrite every one, skip every one.
  enum class Overwrite { Ask = 0, All = 1, None = 2 };

  RunHost(IEngineHost& inner, CancelFlag& run, QWidget* owner, Overwrite policy);

  void ShowError(const std::string& text) override { Keep(text, 0); }
  void ShowSystemError(const std::string& text, int error) override { Keep(text, error); }
  void ShowMessage(const std::string& text) override { Keep(text, 0); }
  bool AskYesNo(const std::string& text) override;
  std::int32_t SendToWindow(WindowHandle h, std::uint32_t msg, std::uint32_t wParam,
                            std::uint32_t lParam) override {
    return m_inner.SendToWindow(h, msg, wParam, lParam);
  }
  void PostToWindow(WindowHandle h, std::uint32_t msg, std::uint32_t wParam,
                    std::uint32_t lParam) override {
    m_inner.PostToWindow(h, msg, wParam, lParam);
  }

  // Before each file: forgets the last file's message and answer.
  void BeginFile();
  // The file's first message, in one line for a list with the system's reason first, or
  // empty.
  QString Message() const { return m_message; }
  // Whether the file's existing target was kept, by the user's No or the policy.
  bool Declined() const { return m_declined; }

 private:
  void Keep(const std::string& text, int error);

  IEngineHost& m_inner;
  CancelFlag& m_run;
  QPointer<QWidget> m_owner;
  Overwrite m_policy;
  QString m_message;
  bool m_declined = false;
};

}  // namespace zv
