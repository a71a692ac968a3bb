// An endpoint that shows every byte read from or written to another endpoint to an observer
// (the comparison of --changes, -v and --dry-run), and tells when its source starts over. With
// no endpoint inside it is a target that takes every byte and keeps none (--dry-run).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/EndpointFile.h"

namespace zv::cli {

class ObservedEndpoint final : public IEndpointFile {
 public:
  using Observer = std::function<void(const std::uint8_t*, std::size_t)>;

  ObservedEndpoint(std::unique_ptr<IEndpointFile> inner, Observer onBytes,
                   std::function<void()> onRewind = {});

  bool Open(const std::string& path, OpenMode mode) override;
  bool IsOpen() const override { return !m_inner || m_inner->IsOpen(); }
  std::int64_t Length() const override { return m_inner ? m_inner->Length() : -1; }
  std::uint32_t Read(std::uint8_t* buffer, std::uint32_t n) override;
  std::uint32_t Write(const std::uint8_t* buffer, std::uint32_t n) override;
  std::int64_t Position() const override { return m_inner ? m_inner->Position() : m_position; }
  bool Commit() override { return !m_inner || m_inner->Commit(); }
  void Close() override;
  int LastError() const override { return m_inner ? m_inner->LastError() : 0; }
  bool Rewind() override;
  bool ReadFailed() const override { return m_inner && m_inner->ReadFailed(); }
  std::int64_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::uint32_t n) const override;
  bool Repairs() const override { return m_inner && m_inner->Repairs(); }

 private:
  std::unique_ptr<IEndpointFile> m_inner;
  Observer m_onBytes;
  std::function<void()> m_onRewind;
  std::int64_t m_position = 0;
};

}  // namespace zv::cli
