#include "engine/RepairedSource.h"

#include <algorithm>
#include <cstring>

namespace zv {

RepairedSource::RepairedSource(std::unique_ptr<IEndpointFile> inner) : m_inner(std::move(inner)) {}

bool RepairedSource::Open(const std::string& path, OpenMode mode) {
  if (m_loaded && mode == OpenMode::Read) {
    m_position = 0;
    return true;
  }
  return m_inner->Open(path, mode);
}

std::int64_t RepairedSource::Length() const {
  if (!m_loaded && !const_cast<RepairedSource*>(this)->Load()) return -1;
  return static_cast<std::int64_t>(m_text.size());
}

// Reads the text whole, then repairs it where the look finds a chain.
bool RepairedSource::Load() {
  if (m_loaded) return !m_failed;
  m_loaded = true;
  constexpr std::uint32_t kPiece = 1 << 16;
  std::vector<std::uint8_t> raw;
  // The length the source tells is a hint: the text is read to its real end.
  const std::int64_t told = m_inner->Length();
  if (told > 0) raw.reserve(static_cast<std::size_t>(told) + kPiece);
  // Straight into the text's own buffer, which grows by pieces until the source ends.
  for (;;) {
    const std::size_t at = raw.size();
    raw.resize(at + kPiece);
    const std::uint32_t got = m_inner->Read(raw.data() + at, kPiece);
    raw.resize(at + got);
    if (got == kPiece) continue;
    m_failed = m_inner->ReadFailed();
    break;
  }
  MangleProbe probe;
  probe.Feed(raw.data(), raw.size());
  probe.Finish();
  m_found = probe.Result();
  if (m_failed || m_found.chain < 0) {
    m_text = std::move(raw);
    return !m_failed;
  }
  MangleRepair repair(static_cast<std::size_t>(m_found.chain));
  repair.SetListener(m_listener);
  repair.Run(raw.data(), raw.size(), m_text);
  m_repaired = repair.LinesRepaired();
  m_left = repair.Left();
  return true;
}

std::uint32_t RepairedSource::Read(std::uint8_t* buffer, std::uint32_t n) {
  if (!Load()) return 0;
  const std::size_t k = std::min<std::size_t>(n, m_text.size() - m_position);
  if (k > 0) std::memcpy(buffer, m_text.data() + m_position, k);
  m_position += k;
  return static_cast<std::uint32_t>(k);
}

bool RepairedSource::Rewind() {
  m_position = 0;
  return true;
}

std::int64_t RepairedSource::ReadAt(std::uint64_t offset, std::uint8_t* buffer,
                                    std::uint32_t n) const {
  if (!m_loaded || m_failed) return -1;
  if (offset >= m_text.size()) return 0;
  const std::size_t k = std::min<std::size_t>(n, m_text.size() - offset);
  std::memcpy(buffer, m_text.data() + offset, k);
  return static_cast<std::int64_t>(k);
}

}  // namespace zv
