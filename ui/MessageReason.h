// A conversion's message with the system's reason (the errno that the job reports): the user
// reads the reason first when it leads, and a guess of the text that the reason contradicts
// ("Die Datei existiert evtl. nicht." when the file exists but may not be read) is left out.
#pragma once

#include <QString>

namespace zv {

class MessageReason {
 public:
  // The message with the reason for `error` first; unchanged when there is none (0).
  static QString First(const QString& message, int error);
  // One line for a list: the reason and the first sentence of the message, without the file
  // names that follow it.
  static QString Short(const QString& message, int error);
};

}  // namespace zv
