#include "engine/RepairedSource.h"

#include <algorithm>
#include <cstring>

namespace zv {

RepairedSource::RepairedSource(std::unique_ptr<IEndpointFile> inner) : m_inner(std::move(inner)) {}

// A pass after the first one: the text inside from its start again (opened again when the
// reader closed it).
bool RepairedSource::Open(const std::string& path, OpenMode mode) {
  if (m_loaded && mode == OpenMode::Read) {
    if (m_way == Way::Whole) {
      m_position = 0;
      return true;
    }
    if (!m_inner->IsOpen() && !m_inner->Open(path, mode)) return false;
    return Rewind();
  }
  return m_inner->Open(path, mode);
}

std::int64_t RepairedSource::Length() const {
  if (!m_loaded && !const_cast<RepairedSource*>(this)->Load()) return -1;
  switch (m_way) {
    case Way::Whole: return static_cast<std::int64_t>(m_text.size());
    case Way::Passed: return m_inner->Length();
    case Way::Streamed: break;
  }
  return m_length >= 0 ? m_length : m_inner->Length();
}

// The look at the whole text, in pieces; then the text inside from its start again, to be
// served as it is or repaired line by line.
bool RepairedSource::Load() {
  if (m_loaded) return !m_failed;
  m_loaded = true;
  // Whether the text inside can be read again, asked before anything is read from it.
  if (!m_inner->Rewind()) return LoadWhole();
  m_piece.resize(kPiece);
  MangleProbe probe;
  for (;;) {
    const std::uint32_t got = m_inner->Read(m_piece.data(), kPiece);
    probe.Feed(m_piece.data(), got);
    if (got == kPiece) continue;
    m_failed = m_inner->ReadFailed();
    break;
  }
  probe.Finish();
  m_found = probe.Result();
  if (m_failed || !m_inner->Rewind()) {
    m_failed = true;
    return false;
  }
  if (m_found.chain < 0) {
    m_way = Way::Passed;
    m_accounted = true;
    return true;
  }
  m_way = Way::Streamed;
  m_repair = MangleRepair(static_cast<std::size_t>(m_found.chain));
  if (m_listener && !Account()) return false;
  Restart();
  return true;
}

// Reads the text whole, then repairs it where the look finds a chain.
bool RepairedSource::LoadWhole() {
  m_way = Way::Whole;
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
  m_accounted = true;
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

// A listener hears every changed word before the reader gets a byte: one pass of the repair
// for it alone, which also makes the account of what the repair did.
bool RepairedSource::Account() {
  MangleRepair telling(static_cast<std::size_t>(m_found.chain));
  telling.SetListener(m_listener);
  telling.Begin();
  for (;;) {
    const std::uint32_t got = m_inner->Read(m_piece.data(), kPiece);
    m_text.clear();
    telling.Feed(m_piece.data(), got, m_text);
    if (got == kPiece) continue;
    if (m_inner->ReadFailed() || !m_inner->Rewind()) {
      m_failed = true;
      return false;
    }
    break;
  }
  telling.Finish(m_text);
  m_text.clear();
  m_repaired = telling.LinesRepaired();
  m_left = telling.Left();
  m_accounted = true;
  return true;
}

void RepairedSource::Restart() {
  m_repair.Begin();
  m_text.clear();
  m_served = 0;
  m_made = 0;
  m_ended = false;
  m_position = 0;
}

// The next piece of the text inside, its complete lines repaired into m_text; at its end the
// last line too, and the account of the pass when none was made before.
bool RepairedSource::ReadPiece() {
  m_text.clear();
  m_served = 0;
  const std::uint32_t got = m_inner->Read(m_piece.data(), kPiece);
  m_repair.Feed(m_piece.data(), got, m_text);
  m_made += m_text.size();
  if (got == kPiece) return true;
  if (m_inner->ReadFailed()) {
    m_failed = true;
    return false;
  }
  const std::size_t before = m_text.size();
  m_repair.Finish(m_text);
  m_made += m_text.size() - before;
  m_ended = true;
  m_length = static_cast<std::int64_t>(m_made);
  if (!m_accounted) {
    m_repaired = m_repair.LinesRepaired();
    m_left = m_repair.Left();
    m_accounted = true;
  }
  return true;
}

std::uint32_t RepairedSource::Read(std::uint8_t* buffer, std::uint32_t n) {
  if (!Load()) return 0;
  if (m_way == Way::Passed) {
    const std::uint32_t got = m_inner->Read(buffer, n);
    if (got < n) m_failed = m_inner->ReadFailed();
    m_position += got;
    return got;
  }
  if (m_way == Way::Whole) {
    const std::size_t k = std::min<std::size_t>(n, m_text.size() - m_position);
    if (k > 0) std::memcpy(buffer, m_text.data() + m_position, k);
    m_position += k;
    return static_cast<std::uint32_t>(k);
  }
  std::size_t done = 0;
  while (done < n) {
    if (m_served == m_text.size()) {
      if (m_ended || !ReadPiece()) break;
      continue;
    }
    const std::size_t k = std::min<std::size_t>(n - done, m_text.size() - m_served);
    std::memcpy(buffer + done, m_text.data() + m_served, k);
    m_served += k;
    done += k;
  }
  m_position += done;
  return static_cast<std::uint32_t>(done);
}

bool RepairedSource::Rewind() {
  if (!m_loaded || m_way == Way::Whole) {
    m_position = 0;
    return true;
  }
  if (m_failed || !m_inner->Rewind()) return false;
  if (m_way == Way::Streamed) Restart();
  m_position = 0;
  return true;
}

std::int64_t RepairedSource::ReadAt(std::uint64_t offset, std::uint8_t* buffer,
                                    std::uint32_t n) const {
  if (!m_loaded || m_failed) return -1;
  if (m_way == Way::Passed) return m_inner->ReadAt(offset, buffer, n);
  if (m_way == Way::Streamed) return -1;
  if (offset >= m_text.size()) return 0;
  const std::size_t k = std::min<std::size_t>(n, m_text.size() - offset);
  std::memcpy(buffer, m_text.data() + offset, k);
  return static_cast<std::int64_t>(k);
}

}  // namespace zv
