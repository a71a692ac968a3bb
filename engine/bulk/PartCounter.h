// Counts one part of a source for the statistics pass, reading it block by block at its own
// offsets, so that the parts of a large source can be counted on several threads at once and
// their counts added up.
//
// The counts do not depend on how a pass cuts the text into runs: a rule looks no further than
// kRuleReach bytes from its pair, and here as in the driver's queues more than that is in view
// on both sides (or everything up to either end of the text). A part must begin where a step
// begins, with the last-step record that the step before it left.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/ByteQueue.h"
#include "engine/StepRecord.h"
#include "engine/TextTypes.h"
#include "engine/Utf8Validator.h"
#include "engine/bulk/CountSpan.h"

namespace zv {

class PartCounter {
 public:
  // Reads up to n bytes at an offset of the source; returns the count read or -1.
  using ReadAtFn = std::function<std::int64_t(std::uint64_t, std::uint8_t*, std::uint32_t)>;

  PartCounter(ReadAtFn readAt, std::uint64_t total, TextType destType);

  // Counts the steps in [begin, end), the first of them after `record`, adding to what
  // earlier calls counted. Between blocks it gives up, returning false, once `stop` is set or
  // `cancelled` answers true; it returns false as well when a read fails or comes short.
  bool Count(std::uint64_t begin, std::uint64_t end, const StepRecord& record,
             const std::atomic<bool>& stop, const std::function<bool()>& cancelled);

  const bulk::Counts& Counts() const { return m_counts; }
  // The record after the last step of the last call.
  const StepRecord& Record() const { return m_record; }
  // Whether Count gave up on a read.
  bool ReadFailed() const { return m_readFailed; }
  // The UTF-8 evidence of every part counted in full: each part checks the sequences that
  // begin in it, including one that runs on into the next part.
  const Utf8Validator& Utf8() const { return m_utf8; }

  // Bytes per block: within one of the driver's chunks, so a cancel is seen as soon.
  static constexpr std::int32_t kBlock = 48 * 1024;

 private:
  PairCount Ask(const std::uint8_t* pair, std::int32_t behind, std::int32_t ahead,
                const StepRecord& record);

  // Bytes kept in view on each side of a block: beyond any rule's reach.
  static constexpr std::int32_t kMargin = 64;
  // What the scan of bulk::CountSpan reads past a block.
  static constexpr std::int32_t kScanSlack = 65;

  ReadAtFn m_readAt;
  std::uint64_t m_total;
  TextType m_destType;
  std::vector<std::uint8_t> m_buffer;
  CByteQueue m_in{2 * kMargin};
  CByteQueue m_out{2 * kMargin};
  VerdictCache m_verdicts;
  bulk::Counts m_counts;
  Utf8Validator m_utf8;
  StepRecord m_record;
  bool m_readFailed = false;
};

}  // namespace zv
