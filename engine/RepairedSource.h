// A source endpoint whose text is repaired before anybody reads it: it reads the endpoint
// inside it whole, looks for the damage of a wrong reading (MangleProbe), and serves the text
// with that damage undone (MangleRepair), or the text as it was when it found none. It can
// go back to its start any number of times, whatever the endpoint inside can.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/EndpointFile.h"
#include "engine/MangleProbe.h"
#include "engine/MangleRepair.h"

namespace zv {

class RepairedSource final : public IEndpointFile {
 public:
  explicit RepairedSource(std::unique_ptr<IEndpointFile> inner);
  // Told each word the repair changes (before the first read).
  void SetListener(MangleRepair::Listener listener) { m_listener = std::move(listener); }

  bool Open(const std::string& path, OpenMode mode) override;
  bool IsOpen() const override { return m_inner->IsOpen(); }
  std::int64_t Length() const override;
  std::uint32_t Read(std::uint8_t* buffer, std::uint32_t n) override;
  std::uint32_t Write(const std::uint8_t*, std::uint32_t) override { return 0; }
  std::int64_t Position() const override { return static_cast<std::int64_t>(m_position); }
  void Close() override { m_inner->Close(); }
  int LastError() const override { return m_inner->LastError(); }
  bool Rewind() override;
  bool ReadFailed() const override { return m_failed; }
  std::int64_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::uint32_t n) const override;
  bool Repairs() const override { return true; }

  // What the look found and what the repair did (after the first read).
  const MangleProbe::Verdict& Found() const { return m_found; }
  std::uint64_t LinesRepaired() const { return m_repaired; }
  const std::vector<MangleRepair::Unrepaired>& Left() const { return m_left; }

 private:
  bool Load();

  std::unique_ptr<IEndpointFile> m_inner;
  MangleRepair::Listener m_listener;
  bool m_loaded = false;
  bool m_failed = false;
  std::vector<std::uint8_t> m_text;
  std::size_t m_position = 0;
  MangleProbe::Verdict m_found;
  std::uint64_t m_repaired = 0;
  std::vector<MangleRepair::Unrepaired> m_left;
};

}  // namespace zv
