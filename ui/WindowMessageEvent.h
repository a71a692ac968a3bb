// A window message delivered to one of the program's widgets: what a posted or sent Win32
// message is on this platform. A sent message carries a reply back to its sender.
#pragma once

#include <QEvent>
#include <cstdint>

namespace zv {

class WindowMessageEvent final : public QEvent {
 public:
  WindowMessageEvent(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam)
      : QEvent(EventType()), msg(message), w(wParam), l(lParam) {}

  static QEvent::Type EventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  const std::uint32_t msg;
  const std::uint32_t w;
  const std::uint32_t l;
  std::int32_t reply = 0;
};

}  // namespace zv
