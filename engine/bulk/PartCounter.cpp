#include "engine/bulk/PartCounter.h"

#include <algorithm>
#include <cstring>

#include "engine/restore/RuleContext.h"

namespace zv {

PartCounter::PartCounter(ReadAtFn readAt, std::uint64_t total, TextType destType)
    : m_readAt(std::move(readAt)),
      m_total(total),
      m_destType(destType),
      m_buffer(static_cast<std::size_t>(kMargin + kBlock + kMargin + kScanSlack), 0) {}

bool PartCounter::Count(std::uint64_t begin, std::uint64_t end, const StepRecord& record,
                        const std::atomic<bool>& stop, const std::function<bool()>& cancelled) {
  m_record = record;
  std::uint64_t pos = begin;
  Utf8Validator utf8(begin == 0);
  bool first = true;
  while (pos < end) {
    if (stop.load(std::memory_order_relaxed) || cancelled()) return false;
    const auto len = static_cast<std::int32_t>(std::min<std::uint64_t>(kBlock, end - pos));
    const auto behind = static_cast<std::int32_t>(std::min<std::uint64_t>(kMargin, pos));
    const auto ahead = static_cast<std::int32_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(len) + kMargin, m_total - pos));
    std::uint8_t* p = m_buffer.data() + kMargin;
    const auto want = static_cast<std::uint32_t>(behind + ahead);
    if (m_readAt(pos - static_cast<std::uint64_t>(behind), p - behind, want) != want) {
      m_readFailed = true;
      return false;
    }
    // What lies beyond the end of the text is never in view, but the scan reads it.
    std::memset(p + ahead, 0, static_cast<std::size_t>(len + kScanSlack - ahead));
    const std::int32_t taken =
        bulk::CountSpan(p, len, ahead, p, behind, m_record, m_counts, m_verdicts,
                        [&](std::int32_t i, const StepRecord& now) {
                          return Ask(p + i, behind + i, ahead - i, now);
                        });
    // The bytes of a sequence that began before the part were checked with the part before.
    const std::size_t owed =
        first ? Utf8Validator::OwedContinuations(p, static_cast<std::size_t>(behind)) : 0;
    if (owed < static_cast<std::size_t>(taken))
      utf8.Feed(p + owed, static_cast<std::size_t>(taken) - owed);
    first = false;
    pos += static_cast<std::uint64_t>(taken);
    if (pos >= end) utf8.FeedOpenSequence(p + taken, static_cast<std::size_t>(ahead - taken));
  }
  utf8.Finish();
  m_utf8.Merge(utf8);
  return true;
}

// The rule's verdict with the queues holding what is in view around the pair, as far as any
// rule can look.
PairCount PartCounter::Ask(const std::uint8_t* pair, std::int32_t behind, std::int32_t ahead,
                           const StepRecord& record) {
  m_out.Clear();
  m_in.Clear();
  const std::int32_t b = std::min(behind, kMargin);
  m_out.Write(pair - b, b);
  m_in.Write(pair, std::min(ahead, kMargin));
  return OfferCountPair(RuleContext{m_in, m_out, record, m_destType});
}

}  // namespace zv
