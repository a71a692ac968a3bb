// A source endpoint that ends as soon as its owner says stop: the preview reads a whole file
// through it for the look at the file's damage, and a closed preview must not wait for the
// rest of a large file. A read after the stop returns nothing and counts as failed, so
// whoever reads tells it from the end of the text.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/EndpointFile.h"

namespace zv {

class StoppableSource final : public IEndpointFile {
 public:
  StoppableSource(std::unique_ptr<IEndpointFile> inner, const std::atomic<bool>& stop)
      : m_inner(std::move(inner)), m_stop(stop) {}

  bool Open(const std::string& path, OpenMode mode) override;
  bool IsOpen() const override { return m_inner->IsOpen(); }
  std::int64_t Length() const override { return m_inner->Length(); }
  std::uint32_t Read(std::uint8_t* buffer, std::uint32_t n) override;
  std::uint32_t Write(const std::uint8_t*, std::uint32_t) override { return 0; }
  std::int64_t Position() const override { return m_inner->Position(); }
  void Close() override { m_inner->Close(); }
  int LastError() const override { return m_inner->LastError(); }
  bool Rewind() override { return !Stopped() && m_inner->Rewind(); }
  bool ReadFailed() const override { return Stopped() || m_inner->ReadFailed(); }

  bool Stopped() const { return m_stop.load(std::memory_order_relaxed); }

 private:
  std::unique_ptr<IEndpointFile> m_inner;
  const std::atomic<bool>& m_stop;
};

}  // namespace zv
