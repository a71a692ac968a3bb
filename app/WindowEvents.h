// A conversion job's events as the dialog and the batch run show them: percentages to a
// progress window, the pass messages to a notify window, and the program's message boxes
// (through the process's host), with the texts and in the order that those windows expect.
#pragma once

#include <string>

#include "engine/ConversionEvents.h"
#include "platform/EngineHost.h"

namespace zv {

class ConversionJob;

class WindowEvents final : public IConversionEvents {
 public:
  // `boxes`: whether failures are shown (a memory job shows none). The job gives the names
  // that the messages show.
  WindowEvents(const ConversionJob& job, WindowHandle progress, WindowHandle notify, bool boxes);

  bool WantsProgress() const override { return m_progress != 0; }
  bool QueriesCancel() const override { return m_notify != 0; }
  void PassStarted() override;
  void Progress(std::uint32_t percent) override;
  bool CancelQuery() override;
  bool ReplaceTarget() override;
  void Failed(const ConversionStatus& status) override;
  void PassEnded(bool ok) override;

  // The message that the dialog and the batch run show for `status` of a job over the
  // files named `source` and `target`, without the system's reason ("" for a status that
  // shows none).
  static std::string MessageText(const ConversionStatus& status, const std::string& source,
                                 const std::string& target);

 private:
  const ConversionJob& m_job;
  WindowHandle m_progress;
  WindowHandle m_notify;
  bool m_boxes;
};

}  // namespace zv
