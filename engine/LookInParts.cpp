/*
 * Cuts a source into parts at line ends, looks at each on its own thread and joins the answers in
 * text order. The cutting runs first and alone, reading only a window at each planned start. The
 * calling thread then takes the first part, straight into the caller's probes, while helpers take
 * the rest. Nothing is joined until every thread has ended and every part came out ok.
 */
#include "engine/LookInParts.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace zv {

namespace {

// Bytes read at once by each part's look.
constexpr std::uint32_t kPiece = 64u << 10;
// How far after a part's planned start its line end is looked for.
constexpr std::uint32_t kLineEndReach = 64u << 10;

// The pointers lead to the part's own members unless redirected, so a Part must stay where it was
// made: a copy or move would still point into the old one. Hence the unique_ptr in the list.
struct Part {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;  // the last part: read on to the real end
  bool last = false;
  EncodingProbe ownProbe;
  MangleProbe ownDamage;
  bulk::PairTally ownTally;
  EncodingProbe* probe = &ownProbe;
  MangleProbe* damage = &ownDamage;
  bulk::PairTally* tally = &ownTally;
  bool ok = false;
};

void Look(const PartCounter::ReadAtFn& readAt, Part& part) {
  std::vector<std::uint8_t> buffer(kPiece);
  std::uint64_t at = part.begin;
  for (;;) {
    const std::uint32_t want =
        part.last ? kPiece
                  : static_cast<std::uint32_t>(std::min<std::uint64_t>(kPiece, part.end - at));
    if (want == 0) break;
    const std::int64_t got = readAt(at, buffer.data(), want);
    if (got < 0) return;
    const auto n = static_cast<std::size_t>(got);
    part.probe->Feed(buffer.data(), n);
    if (part.tally != nullptr) part.tally->Feed(buffer.data(), n);
    at += n;
    if (n < want) {
      if (!part.last) return;  // the source is shorter than it said: looked at in one pass
      break;
    }
  }
  part.probe->Finish();
  part.damage->Finish();
  part.ok = true;
}

}  // namespace

bool LookInParts(const PartCounter::ReadAtFn& readAt, std::uint64_t total, unsigned threads,
                 bool plainScan, EncodingProbe& probe, MangleProbe& damage, bulk::PairTally* tally,
                 std::uint64_t minimumPart) {
  // With 10 MiB, a minimum of 4 MiB and 8 threads, 10 / 4 gives 2 parts; 7 MiB gives 1, which is
  // refused.
  const std::uint64_t count =
      std::min<std::uint64_t>(threads, total / std::max<std::uint64_t>(minimumPart, 1));
  if (count < 2) return false;

  // Each part after the first starts behind the first line end at or after its share.
  std::vector<std::unique_ptr<Part>> parts;
  parts.push_back(std::make_unique<Part>());
  parts[0]->probe = &probe;
  parts[0]->damage = &damage;
  parts[0]->tally = tally;
  std::vector<std::uint8_t> window(kLineEndReach);
  for (std::uint64_t k = 1; k < count; ++k) {
    // The part before can begin beyond this share when shares are smaller than the window; the max
    // keeps the starts rising, so that no part is empty.
    const std::uint64_t from = std::max(total / count * k, parts.back()->begin);
    const std::int64_t got = readAt(from, window.data(), kLineEndReach);
    if (got < 0) return false;
    const void* nl = std::memchr(window.data(), '\n', static_cast<std::size_t>(got));
    if (nl == nullptr) continue;  // a long line: the part before runs on
    const std::uint64_t begin =
        from + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(nl) - window.data()) + 1;
    // The line end found closes the text: nothing is left for a further part.
    if (begin >= total) break;
    parts.back()->end = begin;
    auto part = std::make_unique<Part>();
    part->begin = begin;
    part->ownProbe.UsePlainScan(plainScan);
    part->ownProbe.LookForDamage(&part->ownDamage);
    part->ownProbe.StartAfterLineEnd(begin);
    part->ownTally.UsePlainScan(plainScan);
    if (tally == nullptr) part->tally = nullptr;
    parts.push_back(std::move(part));
  }
  if (parts.size() < 2) return false;
  parts.back()->last = true;

  std::vector<std::thread> helpers;
  try {
    for (std::size_t k = 1; k < parts.size(); ++k)
      helpers.emplace_back([&readAt, &part = *parts[k]] { Look(readAt, part); });
  } catch (const std::system_error&) {
    // The helpers already started hold references to the parts, and destroying a joinable thread
    // ends the program, so they are waited for first.
    for (std::thread& helper : helpers) helper.join();
    return false;
  }
  Look(readAt, *parts[0]);
  for (std::thread& helper : helpers) helper.join();
  if (!std::all_of(parts.begin(), parts.end(), [](const auto& part) { return part->ok; }))
    return false;

  for (std::size_t k = 1; k < parts.size(); ++k) {
    probe.Append(*parts[k]->probe);
    damage.Append(*parts[k]->damage);
    if (tally != nullptr) tally->Append(*parts[k]->tally);
  }
  return true;
}

}  // namespace zv
