// The operations through which the dialog's and the batch run's conversion jobs
// (app/WindowEvents) and the batch run show message boxes and talk to windows, so that they
// build without a window system. One host per process.
#pragma once

#include <cstdint>
#include <string>

namespace zv {

// Opaque 32-bit window handle; 0 means "no window".
using WindowHandle = std::uint32_t;

// Window message numbers keep their Win32 values.
namespace Msg {
inline constexpr std::uint32_t WM_USER = 0x0400;
inline constexpr std::uint32_t PBM_SETPOS = 0x0402;
inline constexpr std::uint32_t RunFinished = WM_USER + 1;  // worker -> main dialog
inline constexpr std::uint32_t PassStart = WM_USER + 2;    // sent at the start of a pass
inline constexpr std::uint32_t CancelQuery = WM_USER + 3;  // per refill, or per 10 ms
inline constexpr std::uint32_t PassDone = WM_USER + 4;     // posted on success
inline constexpr std::uint32_t PassFailed = WM_USER + 5;   // posted on failure or cancel
}  // namespace Msg

// The system's reason for `error` on a line of its own ("\n" + its text); nothing for 0, or
// when it is that another job holds the file (the messages say so themselves).
std::string SystemReason(int error);

class IEngineHost {
 public:
  virtual ~IEngineHost() = default;
  // Modal box, OK button, stop icon.
  virtual void ShowError(const std::string& text) = 0;
  // The same for a failure that the system gives a reason for (errno `error`, 0: none). By
  // default the reason is the message's last line; a host may show it otherwise.
  virtual void ShowSystemError(const std::string& text, int error) {
    ShowError(text + SystemReason(error));
  }
  // Modal box with Yes and No, question icon; true only for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // Modal box, OK button, exclamation icon.
  virtual void ShowMessage(const std::string& text) = 0;
  // Synchronous; the reply of the window.
  virtual std::int32_t SendToWindow(WindowHandle h, std::uint32_t msg, std::uint32_t wParam,
                                    std::uint32_t lParam) = 0;
  // Asynchronous; no reply.
  virtual void PostToWindow(WindowHandle h, std::uint32_t msg, std::uint32_t wParam,
                            std::uint32_t lParam) = 0;
};

// The process's host. Until one is installed a silent host answers: no boxes, No to every
// question, 0 from every window.
IEngineHost& EngineHost();
// Installs a host (nullptr restores the silent one); returns the previous one or nullptr.
IEngineHost* InstallEngineHost(IEngineHost* host);

}  // namespace zv
