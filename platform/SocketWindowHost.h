// Windows of a calling program, reached through sockets it left open for us: the handle h
// names the inherited descriptor h. Every message is a 16-byte little-endian record (u32
// message, u32 first parameter, u32 second parameter, u32 kind: 1 sent, 2 posted); after a
// sent record a 4-byte little-endian signed reply is read. Message boxes go to another host.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "platform/EngineHost.h"

namespace zv {

class SocketWindowHost : public IEngineHost {
 public:
  static constexpr std::uint32_t kSent = 1;
  static constexpr std::uint32_t kPosted = 2;
  static constexpr std::size_t kRecordSize = 16;

  // Takes note of the sockets open at this moment (descriptors 3 and up): only they can be
  // windows, so a descriptor that the program opens later (a display or bus connection)
  // never receives records. Make the host before anything else opens descriptors.
  explicit SocketWindowHost(IEngineHost& boxes);

  // The host that shows the boxes from now on.
  void SetBoxHost(IEngineHost& boxes) { m_boxes = &boxes; }

  void ShowError(const std::string& text) override { m_boxes->ShowError(text); }
  bool AskYesNo(const std::string& text) override { return m_boxes->AskYesNo(text); }
  void ShowMessage(const std::string& text) override { m_boxes->ShowMessage(text); }
  // Sends the record and waits for the reply; 0 when h is no window, the record cannot be
  // written, or the peer hangs up or fails before its reply is complete.
  std::int32_t SendToWindow(WindowHandle h, std::uint32_t msg, std::uint32_t wParam,
                            std::uint32_t lParam) override;
  // Writes the record; dropped when h is no window or the peer is gone.
  void PostToWindow(WindowHandle h, std::uint32_t msg, std::uint32_t wParam,
                    std::uint32_t lParam) override;

  // True when h names a socket that was open when the host was made and still is.
  bool IsWindow(WindowHandle h) const;

 private:
  struct Inherited {
    int fd;
    dev_t dev;
    ino_t ino;
  };
  bool WriteRecord(int fd, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam,
                   std::uint32_t kind);

  IEngineHost* m_boxes;
  std::vector<Inherited> m_sockets;
};

}  // namespace zv
