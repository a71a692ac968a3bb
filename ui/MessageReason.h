// The system's reason in the engine's messages. The engine puts the reason (strerror) on the
// last line, after its own text and the file names; the user reads it first when it leads,
// and a guess of the text that the reason contradicts ("Die Datei existiert evtl. nicht."
// when the file exists but may not be read) is left out.
#pragma once

#include <QString>

namespace zv {

class MessageReason {
 public:
  // The errno whose text is the message's last line, or 0 when that line is no system reason.
  static int ErrorOf(const QString& message);
  // The message with its system reason first; unchanged when it has none.
  static QString First(const QString& message);
  // One line for a list: the reason and the first sentence of the message, without the file
  // names that follow it.
  static QString Short(const QString& message);
};

}  // namespace zv
