/*
 * Held bytes lie between a read and a write index in one of two equal blocks. Taking bytes
 * advances the read index; compaction copies what is held to the start of the other block and
 * swaps the two. Pointers from Front() go stale at that swap.
 */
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
    // The end is reached but bytes were taken, so compacting frees at least one place.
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
  // Runs even when n <= 0. With capacity 10, head 4 and tail 10 it leaves room for 4 bytes; a
  // block of 5 would be dropped whole.
  Compact();
  if (n <= 0) return;
  if (static_cast<std::int64_t>(m_tail) + n <= m_capacity) {
    std::memcpy(m_storage + m_tail, src, static_cast<std::size_t>(n));
    m_tail += n;
  }
  // Otherwise the whole block is dropped.
}

void CByteQueue::Compact() {
  const std::int32_t count = GetCount();
  if (count > 0) std::memcpy(m_spare, m_storage + m_head, static_cast<std::size_t>(count));
  m_tail = count;
  m_head = 0;
  std::swap(m_storage, m_spare);
}

}  // namespace zv
