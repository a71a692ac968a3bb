/*
 * Hands out file objects made by a factory held in one atomic pointer, or, while that pointer is
 * null, an object whose every open fails.
 */
#include "engine/EndpointFile.h"

#include <atomic>

namespace zv {

namespace {
class UnavailableFile final : public IEndpointFile {
 public:
  bool Open(const std::string&, OpenMode) override { return false; }
  bool IsOpen() const override { return false; }
  std::int64_t Length() const override { return 0; }
  std::uint32_t Read(std::uint8_t*, std::uint32_t) override { return 0; }
  std::uint32_t Write(const std::uint8_t*, std::uint32_t) override { return 0; }
  std::int64_t Position() const override { return 0; }
  void Close() override {}
};

std::atomic<EndpointFileFactory> g_factory{nullptr};
}  // namespace

std::unique_ptr<IEndpointFile> CreateEndpointFile() {
  EndpointFileFactory f = g_factory.load(std::memory_order_acquire);
  if (f) return f();
  return std::make_unique<UnavailableFile>();
}

// Returns the factory it replaces, so that a caller can put it back; passing null makes new
// objects fail to open again.
EndpointFileFactory InstallEndpointFileFactory(EndpointFileFactory factory) {
  return g_factory.exchange(factory, std::memory_order_acq_rel);
}

}  // namespace zv
