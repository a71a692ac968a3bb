/*
 * Passes calls on to an inner endpoint and reports the bytes that really moved. Without an inner
 * endpoint, writes succeed and are only counted and observed.
 */
#include "cli/ObservedEndpoint.h"

namespace zv::cli {

ObservedEndpoint::ObservedEndpoint(std::unique_ptr<IEndpointFile> inner, Observer onBytes,
                                   std::function<void()> onRewind)
    : m_inner(std::move(inner)), m_onBytes(std::move(onBytes)), m_onRewind(std::move(onRewind)) {}

bool ObservedEndpoint::Open(const std::string& path, OpenMode mode) {
  return !m_inner || m_inner->Open(path, mode);
}

std::uint32_t ObservedEndpoint::Read(std::uint8_t* buffer, std::uint32_t n) {
  const std::uint32_t got = m_inner ? m_inner->Read(buffer, n) : 0;
  // Only the bytes delivered are shown: a request for 100 that yields 40 reports 40, and the end
  // of the input reports nothing.
  if (got > 0 && m_onBytes) m_onBytes(buffer, got);
  return got;
}

std::uint32_t ObservedEndpoint::Write(const std::uint8_t* buffer, std::uint32_t n) {
  // With nothing inside, the full count is returned, so the writer sees no short write.
  const std::uint32_t done = m_inner ? m_inner->Write(buffer, n) : n;
  m_position += done;
  if (done > 0 && m_onBytes) m_onBytes(buffer, done);
  return done;
}

void ObservedEndpoint::Close() {
  if (m_inner) m_inner->Close();
}

bool ObservedEndpoint::Rewind() {
  // If the inner endpoint cannot go back, the observer is not told to start over and keeps what it
  // has gathered.
  if (m_inner && !m_inner->Rewind()) return false;
  m_position = 0;
  if (m_onRewind) m_onRewind();
  return true;
}

// Reads at an offset serve only the statistics pass, which the observer does not look at.
std::int64_t ObservedEndpoint::ReadAt(std::uint64_t offset, std::uint8_t* buffer,
                                      std::uint32_t n) const {
  return m_inner ? m_inner->ReadAt(offset, buffer, n) : -1;
}

}  // namespace zv::cli
