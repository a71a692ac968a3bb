#include "engine/ByteQueue.h"

#include <cstring>
#include <utility>

namespace zv {

CByteQueue::CByteQueue(std::int32_t capacity)
    : m_capacity(capacity < 0 ? 0 : capacity),
      m_storageBlock(new std::uint8_t[static_cast<std::size_t>(m_capacity) + 1]),
      m_spareBlock(new std::uint8_t[static_cast<std::size_t>(m_capacity) + 1]),
      m_storage(m_storageBlock.get()),
      m_spare(m_spareBlock.get()) {}

CByteQueue::~CByteQueue() = default;

std::uint8_t CByteQueue::Pop() {
  CompactionCheck();
  if (IsEmpty()) return 0;
  return m_storage[m_head++];
}

void CByteQueue::Push(std::uint8_t b) {
  CompactionCheck();
  if (m_tail < m_capacity) {
    m_storage[m_tail++] = b;
  } else if (m_head > 0) {
    Compact();
    m_storage[m_tail++] = b;
  }
  // Full with nothing taken: the byte is dropped.
}

std::uint32_t CByteQueue::Read(std::uint8_t* dest, std::uint32_t n) {
  const auto count = static_cast<std::uint32_t>(GetCount());
  if (n > count) n = count;
  if (n > 0) std::memcpy(dest, m_storage + m_head, n);
  m_head += static_cast<std::int32_t>(n);
  CompactionCheck();
  return n;
}

void CByteQueue::Write(const std::uint8_t* src, std::int32_t n) {
  Compact();
  if (n <= 0) return;
  if (static_cast<std::int64_t>(m_tail) + n <= m_capacity) {
    std::memcpy(m_storage + m_tail, src, static_cast<std::size_t>(n));
    m_tail += n;
  }
  // Otherwise the whole block is dropped.
}

std::uint8_t CByteQueue::GetNext(std::int32_t& p) const {
  if (p < 0 || IsEmpty()) {
    p = -1;
    return 0;
  }
  if (p < GetLastIndex()) return m_storage[m_head + p++];
  p = -1;
  return PeekBack();
}

std::uint8_t CByteQueue::GetPrev(std::int32_t& p) const {
  if (p < 0 || p > GetLastIndex()) {
    p = -1;
    return 0;
  }
  return m_storage[m_head + p--];
}

namespace {
std::int32_t CompareRun(const std::uint8_t* s, const std::uint8_t* held, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i) {
    if (s[i] != held[i]) return s[i] < held[i] ? -1 : 1;
  }
  return 0;
}
}  // namespace

std::int32_t CByteQueue::CompareBytesAt(const std::uint8_t* s, std::uint32_t n,
                                        std::uint32_t k) const {
  // The sum is taken as unsigned 32-bit, as callers of the format expect.
  if (static_cast<std::uint32_t>(n + k) > static_cast<std::uint32_t>(GetCount()) || n > static_cast<std::uint32_t>(GetCount()) ||
      k > static_cast<std::uint32_t>(GetCount()))
    return 2;
  return CompareRun(s, m_storage + m_head + k, n);
}

std::int32_t CByteQueue::CompareTailBytes(const std::uint8_t* s, std::uint32_t n) const {
  if (n > static_cast<std::uint32_t>(GetCount())) return 2;
  return CompareRun(s, m_storage + m_tail - n, n);
}

std::int32_t CByteQueue::CompareAt(const char* t, std::uint32_t k) const {
  return CompareBytesAt(reinterpret_cast<const std::uint8_t*>(t),
                        static_cast<std::uint32_t>(std::strlen(t)), k);
}

std::int32_t CByteQueue::CompareTail(const char* t) const {
  return CompareTailBytes(reinterpret_cast<const std::uint8_t*>(t),
                          static_cast<std::uint32_t>(std::strlen(t)));
}

void CByteQueue::Compact() {
  const std::int32_t count = GetCount();
  if (count > 0) std::memcpy(m_spare, m_storage + m_head, static_cast<std::size_t>(count));
  m_tail = count;
  m_head = 0;
  std::swap(m_storage, m_spare);
}

}  // namespace zv
