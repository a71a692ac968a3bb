// First-in-first-out byte store with access by distance from the front and from the end.
// A linear buffer with a read and a write index; taken bytes stay before the read index
// until a compaction moves the held bytes back to the start.
#pragma once

#include <cstdint>
#include <memory>

namespace zv {

class CByteQueue {
 public:
  explicit CByteQueue(std::int32_t capacity);
  virtual ~CByteQueue();
  CByteQueue(const CByteQueue&) = delete;
  CByteQueue& operator=(const CByteQueue&) = delete;

  std::int32_t GetCount() const { return m_tail - m_head; }
  bool IsEmpty() const { return m_head >= m_tail; }
  void Clear() { m_head = m_tail = 0; }

  std::uint8_t PeekFront() const { return IsEmpty() ? 0 : m_storage[m_head]; }
  std::uint8_t PeekBack() const { return IsEmpty() ? 0 : m_storage[m_tail - 1]; }
  std::uint8_t Pop();
  void Push(std::uint8_t b);
  std::uint32_t Read(std::uint8_t* dest, std::uint32_t n);
  void Write(const std::uint8_t* src, std::int32_t n);

  std::uint8_t GetAt(std::int32_t i) const {
    return (i >= 0 && i < GetCount()) ? m_storage[m_head + i] : 0;
  }
  std::int32_t CheckIndex(std::int32_t i) const { return (i >= 0 && i < GetCount()) ? i : -1; }

  void Compact();

  // Direct views for bulk work: the held bytes are contiguous from Front() for GetCount().
  const std::uint8_t* Front() const { return m_storage + m_head; }
  // Free room at the end of storage without compacting.
  std::int32_t TailRoom() const { return m_capacity - m_tail; }
  // The free storage after the last held byte (TailRoom() bytes); bytes put there count as
  // held once Commit() appends them. No compaction check.
  std::uint8_t* TailSpace() { return m_storage + m_tail; }
  void Commit(std::int32_t n) { m_tail += n; }
  // Drops n front bytes (n <= GetCount()) without the compaction check: the held bytes stay
  // where they are, so pointers from Front() remain valid.
  void Skip(std::int32_t n) { m_head += n; }
  void Discard(std::int32_t n) {
    m_head += n;
    CompactionCheck();
  }

 private:
  void CompactionCheck() {
    if (m_head > kCompactThreshold) Compact();
  }
  static constexpr std::int32_t kCompactThreshold = 2048;

  std::int32_t m_capacity;
  std::unique_ptr<std::uint8_t[]> m_storageBlock;
  std::unique_ptr<std::uint8_t[]> m_spareBlock;
  std::uint8_t* m_storage;
  std::uint8_t* m_spare;
  std::int32_t m_head = 0;
  std::int32_t m_tail = 0;
};

}  // namespace zv
