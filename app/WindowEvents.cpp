/*
 * Turns a job's events into window messages and message boxes, all through EngineHost(). A window
 * handle of 0 turns off that window's messages. For a failure, Failed gets its text from
 * MessageText, which chooses by the status kind and lets CharacterText fill in the character and
 * its position.
 */
#include "app/WindowEvents.h"

#include <cstdio>

#include "engine/ConversionJob.h"
#include "res/StringTable.h"

namespace zv {

namespace {

std::string Text(int id) { return std::string(res::String(id)); }

// A message about a character: %1 the character, %2 the line, %3 the column.
std::string CharacterText(int id, const ConversionStatus& s) {
  char code[16];
  // Pads to at least four hex digits, so 0xE4 gives U+00E4; even eight digits fit the buffer with
  // the prefix and the closing zero.
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(s.cp));
  std::string text = Text(id);
  auto put = [&text](std::string_view mark, const std::string& value) {
    // Only the first occurrence of a mark is replaced, and a text without the mark stays as it is.
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), value);
  };
  put("%1", code);
  put("%2", std::to_string(s.line));
  put("%3", std::to_string(s.column));
  return text;
}

}  // namespace

// The job is kept by reference and asked for its names only when a message needs them, so it must
// outlive this object.
WindowEvents::WindowEvents(const ConversionJob& job, WindowHandle progress, WindowHandle notify,
                           bool boxes)
    : m_job(job), m_progress(progress), m_notify(notify), m_boxes(boxes) {}

void WindowEvents::PassStarted() {
  if (m_progress) EngineHost().SendToWindow(m_progress, Msg::PBM_SETPOS, 0, 0);
  if (m_notify) EngineHost().SendToWindow(m_notify, Msg::PassStart, 0, 0);
}

void WindowEvents::Progress(std::uint32_t percent) {
  if (m_progress) EngineHost().SendToWindow(m_progress, Msg::PBM_SETPOS, percent, 0);
}

bool WindowEvents::CancelQuery() {
  // Without a notify window there is no one to ask, and the answer is false.
  return m_notify && EngineHost().SendToWindow(m_notify, Msg::CancelQuery, 0, 0) != 0;
}

bool WindowEvents::ReplaceTarget() {
  // The question is asked even when m_boxes is false.
  return EngineHost().AskYesNo(Text(res::IDS_TARGET_EXISTS) + m_job.TargetName());
}

void WindowEvents::Failed(const ConversionStatus& status) {
  if (!m_boxes) return;
  const std::string text = MessageText(status, m_job.SourceName(), m_job.TargetName());
  if (!text.empty()) EngineHost().ShowSystemError(text, status.error);
}

void WindowEvents::PassEnded(bool ok) {
  // A failed pass leaves the progress window at its last percentage.
  if (ok && m_progress) EngineHost().SendToWindow(m_progress, Msg::PBM_SETPOS, 100, 0);
  if (m_notify) EngineHost().PostToWindow(m_notify, ok ? Msg::PassDone : Msg::PassFailed, 0, 0);
}

std::string WindowEvents::MessageText(const ConversionStatus& s, const std::string& source,
                                      const std::string& target) {
  using Kind = ConversionStatus::Kind;
  switch (s.kind) {
    case Kind::OpenSource: return Text(res::IDS_OPEN_SOURCE_FAILED) + source;
    case Kind::OpenTarget:
      return Text(res::IDS_OPEN_TARGET_FAILED) + "Eingabedatei:\n\t" + source +
             "\n\nAusgabedatei:\n\t" + target;
    case Kind::Read: return Text(res::IDS_READ_FAILED) + source;
    case Kind::Write: return Text(res::IDS_WRITE_FAILED) + target;
    case Kind::Unmappable: return CharacterText(res::IDS_CHAR_UNMAPPABLE, s) + source;
    case Kind::Invalid: return CharacterText(res::IDS_INVALID_UTF8, s) + source;
    case Kind::Mixed: return CharacterText(res::IDS_MIXED_ENCODINGS, s) + source;
    // The empty text makes Failed show no box.
    default: return {};
  }
}

}  // namespace zv
