/*
 * Keeps the process's current host in an atomic pointer, with a static silent host answering while
 * that pointer is null. No host is deleted here: the installer keeps ownership and must keep the
 * host alive while it may be used.
 */
#include "platform/EngineHost.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace zv {

namespace {
class SilentHost final : public IEngineHost {
 public:
  void ShowError(const std::string&) override {}
  bool AskYesNo(const std::string&) override { return false; }
  void ShowMessage(const std::string&) override {}
  std::int32_t SendToWindow(WindowHandle, std::uint32_t, std::uint32_t, std::uint32_t) override {
    return 0;
  }
  void PostToWindow(WindowHandle, std::uint32_t, std::uint32_t, std::uint32_t) override {}
};

SilentHost g_silent;
std::atomic<IEngineHost*> g_host{nullptr};
}  // namespace

std::string SystemReason(int error) {
  if (error == 0 || error == EWOULDBLOCK) return {};
  std::string reason = "\n";
  return reason.append(std::strerror(error));
}

IEngineHost& EngineHost() {
  // One load, so the null test and the dereference see the same pointer.
  IEngineHost* h = g_host.load(std::memory_order_acquire);
  return h ? *h : g_silent;
}

IEngineHost* InstallEngineHost(IEngineHost* host) {
  return g_host.exchange(host, std::memory_order_acq_rel);
}

}  // namespace zv
