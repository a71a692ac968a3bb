/*
 * Asks the stop flag before Open and Read reach the wrapped endpoint, and opens for reading only.
 */
#include "ui/StoppableSource.h"

namespace zv {

bool StoppableSource::Open(const std::string& path, OpenMode mode) {
  return mode == OpenMode::Read && !Stopped() && m_inner->Open(path, mode);
}

std::uint32_t StoppableSource::Read(std::uint8_t* buffer, std::uint32_t n) {
  return Stopped() ? 0 : m_inner->Read(buffer, n);
}

}  // namespace zv
