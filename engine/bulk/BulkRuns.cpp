#include "engine/bulk/BulkRuns.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/bulk/BulkScan.h"
#include "engine/restore/AddressToken.h"

namespace zv::bulk {

BulkRuns::BulkRuns(CByteQueue& in, CByteQueue& out, StepRecord& record, PairJudge& judge,
                   std::int32_t flushThreshold)
    : m_in(in), m_out(out), m_record(record), m_judge(judge), m_flushThreshold(flushThreshold) {}

void BulkRuns::BeginConversion(TextType src, TextType dest, const CodePageForms* forms,
                               Utf8Emitter* emitter, bool trackPosition, bool anyCase,
                               bool keepAddresses) {
  m_src = src;
  m_dest = dest;
  m_forms = forms;
  m_emitter = emitter;
  m_trackPosition = trackPosition;
  m_anyCase = anyCase;
  m_keepAddresses = keepAddresses;
  m_convertVerdicts.Clear();
  m_repeats = 0;
  // The target bytes of a transliterated pair that stands, as written and in capitals.
  for (int capital = 0; capital < 2; ++capital)
    for (int i = 0; i <= Umlauts::sz; ++i) {
      const std::string_view form =
          IsValidType(dest) ? VerdictForm({i, true, capital == 1}, dest) : "";
      PairForm& f = m_pairForms[capital][i];
      f = {static_cast<std::uint8_t>(std::min<std::size_t>(form.size(), 2)), {0, 0}};
      for (std::uint8_t k = 0; k < f.len; ++k) f.bytes[k] = static_cast<std::uint8_t>(form[k]);
    }
}

void BulkRuns::BeginStatistics() { m_countVerdicts.Clear(); }

// What a run may add to the output before the flush threshold, with room behind it for
// kCopySlack (after a compaction the output queue has at least half its capacity free).
std::int32_t BulkRuns::Budget() {
  const std::int32_t budget = m_flushThreshold - m_out.GetCount();
  if (m_out.TailRoom() < budget + kCopySlack) m_out.Compact();
  return budget;
}

std::int32_t BulkRuns::Convert(std::int32_t maxTake) {
  if (m_src == TextTypes::UTF8) return Utf8Run(maxTake);
  if (IsCodePageType(m_src)) return CodePageRun(maxTake);
  return TransliterationRun(maxTake);
}

// Code-page letters are replaced through the form table. Between two code pages every form is
// one byte, and the run is a translation of bytes; otherwise ASCII is copied in runs and
// every other byte gets its form. Each byte is a step of its own, so the record is that of
// the last byte.
std::int32_t BulkRuns::CodePageRun(std::int32_t maxTake) {
  const std::int32_t budget = Budget();
  if (budget <= 0 || maxTake <= 0 || m_forms == nullptr) return 0;
  const std::uint8_t* in = m_in.Front();
  std::uint8_t* out = m_out.TailSpace();
  const CodePageForms::Form* forms = m_forms->forms;
  std::int32_t i = 0;
  std::int32_t o = 0;
  std::int64_t newlines = -1;  // counted here already, or not
  if (m_forms->byteForms && m_forms->anyFails) {
    // A byte that fails becomes 0: the run ends before the first of them. Where the position
    // is followed here, the same look counts the line ends.
    const auto n = static_cast<std::size_t>(std::min(maxTake, budget));
    const Translated t = m_trackPosition
                             ? TranslateBytesUntilFailing<true>(in, n, out, m_forms->bytes)
                             : TranslateBytesUntilFailing<false>(in, n, out, m_forms->bytes);
    i = o = static_cast<std::int32_t>(t.at);
    newlines = static_cast<std::int64_t>(t.newlines);
  } else if (m_forms->byteForms) {
    i = o = std::min(maxTake, budget);
    TranslateBytes(in, static_cast<std::size_t>(i), out, m_forms->bytes);
  } else {
    while (i < maxTake && o < budget) {
      const auto run = static_cast<std::int32_t>(
          AsciiRun(in + i, static_cast<std::size_t>(std::min(maxTake - i, budget - o))));
      std::memcpy(out + o, in + i, static_cast<std::size_t>(run));
      i += run;
      o += run;
      if (i >= maxTake || o >= budget) break;
      const CodePageForms::Form& f = forms[in[i]];
      if (f.fails) break;
      ++i;
      std::memcpy(out + o, f.bytes, sizeof f.bytes);
      o += f.len;
    }
  }
  if (i == 0) return 0;
  if (m_trackPosition && newlines >= 0) {
    m_emitter->Advance(in, static_cast<std::size_t>(i), static_cast<std::uint64_t>(newlines));
  } else if (m_trackPosition) {
    m_emitter->Advance(in, static_cast<std::size_t>(i));
  }
  const std::int32_t letter = forms[in[i - 1]].index;
  m_record.Step(letter >= 0, letter);
  m_in.Discard(i);
  m_out.Commit(o);
  return i;
}

// Plain bytes are copied up to each candidate pair, whose verdict is the one remembered for its
// word or else the job's, asked with the queues exactly as single steps would leave them. The
// candidates are found 64 positions at a time. The output never grows faster than the input
// (a pair becomes at most two bytes), so a block no longer than the budget left cannot pass
// it before its end. At least 99 bytes stay behind maxTake, as the scan and the rules'
// look-ahead need.
std::int32_t BulkRuns::TransliterationRun(std::int32_t maxTake) {
  const std::int32_t budget = Budget();
  if (budget <= 0 || maxTake <= 0) return 0;
  const std::uint8_t* in = m_in.Front();
  std::uint8_t* out = m_out.TailSpace();
  const std::int32_t outHeld = m_out.GetCount();
  const std::int32_t inHeld = m_in.GetCount();
  std::int32_t i = 0;
  std::int32_t o = 0;
  std::int32_t doneIn = 0;
  std::int32_t doneOut = 0;
  // From here on every step of this run copied its byte: the output before the pair holds the
  // bytes that the input holds there, and the key can be read from the input, where the
  // bytes before the pair and the pair lie together (just-copied output would be read back
  // from pending stores).
  std::int32_t copiedFrom = 0;
  const bool portable = PortableScans();
  // The record in a local, where no store to the output can alias it; the job sees it
  // before each verdict it is asked for and at the end.
  StepRecord record = m_record;
  while (i < maxTake && o < budget) {
    const std::int32_t block = std::min({maxTake - i, budget - o, 64});
    std::uint64_t mask = CandidateMask64(in + i, m_src, m_anyCase);
    if (block < 64) mask &= (std::uint64_t{1} << block) - 1;
    // The words of all candidates are looked up first, from the input and for a step that met
    // no letter: these look-ups wait for no verdict, so the processor overlaps them. A pair is
    // answered from its look-up only when that is what its own key would give. Where words
    // rarely repeat, most look-ups find nothing and only cost time: then the blocks go without
    // them until remembered verdicts answer most pairs again.
    VerdictCache::Ahead ahead[64];
    const bool lookingAhead = m_repeats >= 0;
    for (std::uint64_t m = lookingAhead ? mask : 0; m != 0; m &= m - 1) {
      const auto k = static_cast<std::int32_t>(__builtin_ctzll(m));
      ahead[k] = m_convertVerdicts.LookAhead(in + i + k, i + k, inHeld - (i + k));
    }
    std::int32_t at = 0;  // where in the block the next step begins
    for (; mask != 0; mask &= mask - 1) {
      const auto k = static_cast<std::int32_t>(__builtin_ctzll(mask));
      if (k < at) continue;  // the second byte of a pair that stood
      if (k > at) {
        CopyWithSlack(out + o, in + i + at, static_cast<std::size_t>(k - at), portable);
        o += k - at;
        record.Plain();
      }
      const std::int32_t pair = i + k;
      VerdictCache::Key key;
      std::uint8_t keyByte = 0;
      bool keyed = record.KeyByte(keyByte);
      std::uint8_t known = 0;
      if (lookingAhead && keyed && keyByte == StepRecord::kNoLetter && ahead[k].reach > 0 &&
          pair - ahead[k].reach >= copiedFrom)
        known = ahead[k].packed;
      if (known == 0) {
        const bool fromInput = pair - copiedFrom >= VerdictCache::kSide;
        keyed = keyed && VerdictCache::MakeKey(fromInput ? in + pair : out + o, outHeld + o,
                                               in + pair, inHeld - pair, keyByte, key);
        known = keyed ? m_convertVerdicts.Find(key) : 0;
        m_repeats = std::clamp(m_repeats + (known != 0 ? 1 : -1), -kRepeatsWindow, kRepeatsWindow);
      }
      PairVerdict v;
      if (known != 0) {
        v = PairVerdict::FromPacked(known);
      } else {
        m_in.Skip(pair - doneIn);
        m_out.Commit(o - doneOut);
        doneIn = pair;
        doneOut = o;
        m_record = record;
        v = m_judge.JudgeConvertPair();
        if (keyed) m_convertVerdicts.Store(key, v.Packed());
      }
      // The verdict is the word's; the token around it may make the pair stay.
      if (v.stands && m_keepAddresses &&
          AddressToken::Holds(out + o, outHeld + o, in + pair, inHeld - pair))
        v.stands = false;
      record.Step(v.stands, v.index);
      if (v.stands) {
        const PairForm& form = m_pairForms[v.capital ? 1 : 0][v.index];
        std::memcpy(out + o, form.bytes, 2);
        o += form.len;
        at = k + 2;
        copiedFrom = i + at;
      } else {
        out[o++] = in[pair];
        at = k + 1;
      }
    }
    if (at < block) {  // plain bytes up to the end of the block
      CopyWithSlack(out + o, in + i + at, static_cast<std::size_t>(block - at), portable);
      o += block - at;
      record.Plain();
      at = block;
    }
    i += at;
  }
  m_record = record;
  m_in.Discard(i - doneIn);
  m_out.Commit(o - doneOut);
  return i;
}

// ASCII is copied in runs, every other character goes through the emitter. A vowel before a
// combining diaeresis is part of its letter.
std::int32_t BulkRuns::Utf8Run(std::int32_t maxTake) {
  const std::int32_t budget = Budget();
  if (budget <= 0 || maxTake <= 0) return 0;
  const std::uint8_t* in = m_in.Front();
  const std::int32_t held = m_in.GetCount();
  std::uint8_t* out = m_out.TailSpace();
  std::int32_t i = 0;
  std::int32_t o = 0;
  while (i < maxTake && o < budget) {
    auto run = static_cast<std::int32_t>(
        AsciiRun(in + i, static_cast<std::size_t>(std::min(maxTake - i, budget - o))));
    if (run > 0 && in[i + run] == utf8::kDiaeresis0 && utf8::DiaeresisBase(in[i + run - 1]) >= 0)
      --run;
    if (run > 0) {
      std::memcpy(out + o, in + i, static_cast<std::size_t>(run));
      m_emitter->Advance(in + i, static_cast<std::size_t>(run));
      i += run;
      o += run;
      m_record.Plain();
      continue;
    }
    const utf8::Unit u = utf8::ReadUnit(in + i, static_cast<std::size_t>(held - i));
    const std::int32_t len = m_emitter->Emit(in + i, u, out + o);
    if (len < 0) break;
    i += u.length;
    o += len;
    m_record.Step(u.letter >= 0, u.letter);
  }
  m_in.Discard(i);
  m_out.Commit(o);
  return i;
}

// Every byte moves unchanged to the output at once (with the second byte of a pair at the
// end); it counts as held there as the steps reach it. Before the job is asked about a pair,
// the queues and the record are brought to that pair.
std::int32_t BulkRuns::Count(std::int32_t maxTake, Counts& counts, Utf8Validator& evidence) {
  const std::int32_t budget = Budget();
  if (budget <= 0 || maxTake <= 0) return 0;
  const std::uint8_t* in = m_in.Front();
  std::uint8_t* out = m_out.TailSpace();
  const std::int32_t n = std::min(maxTake, budget);
  const std::int32_t outHeld = m_out.GetCount();
  std::memcpy(out, in, static_cast<std::size_t>(n + 1));
  std::int32_t done = 0;
  auto settle = [&](std::int32_t upTo) {
    m_in.Skip(upTo - done);
    m_out.Commit(upTo - done);
    done = upTo;
  };
  const std::int32_t taken = CountSpan(in, n, m_in.GetCount(), out, outHeld, m_record, counts,
                                       m_countVerdicts, [&](std::int32_t i, const StepRecord& now) {
                                         settle(i);
                                         m_record = now;
                                         return m_judge.JudgeCountPair();
                                       });
  evidence.Feed(in, static_cast<std::size_t>(taken));
  settle(taken);
  m_in.Discard(0);  // the compaction check that single steps make
  return taken;
}

// Each of two threads takes the next part that nobody has taken yet, so a thread that runs
// slower takes fewer.
std::int32_t BulkRuns::CountInParts(const PartCounter::ReadAtFn& readAt, std::uint64_t total,
                                    TextType dest, CancelFlag* flag, Counts& counts,
                                    Utf8Validator& evidence) {
  if (total < kPartsMinimum || std::thread::hardware_concurrency() < 2) return -1;

  // A part begins at a byte where a step is sure to begin with a known record: neither the two
  // bytes before it nor the byte before it and itself form a pair, so the byte before it was a
  // step of its own. One is looked for after every partSize bytes.
  struct Part {
    std::uint64_t begin;
    StepRecord record;  // what the step before it leaves
  };
  constexpr std::uint32_t kProbe = 4096;
  const std::uint64_t partSize = std::clamp<std::uint64_t>(total / 32, 256u << 10, 8u << 20);
  std::vector<Part> parts{{0, m_record}};
  std::uint8_t probe[kProbe];
  for (std::uint64_t from = partSize; from + kProbe <= total; from += partSize) {
    if (readAt(from, probe, kProbe) != kProbe) return -1;
    std::uint32_t at = 2;
    while (at < kProbe && (IsCountCandidate(probe[at - 2], probe[at - 1]) ||
                           IsCountCandidate(probe[at - 1], probe[at])))
      ++at;
    if (at == kProbe) continue;  // this part runs on into the next
    StepRecord record = m_record;
    const std::int32_t letter = kCountTable.e[probe[at - 1]].letter;
    record.Step(letter >= 0, letter);
    parts.push_back({from + at, record});
  }
  if (parts.size() < 2) return -1;

  const std::function<bool()> cancelled = [flag] {
    return flag != nullptr && WaitUnlessCancelled(*flag);
  };
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> next{0};
  StepRecord lastRecord = m_record;
  auto work = [&](PartCounter& counter) {
    for (std::size_t k = next++; k < parts.size(); k = next++) {
      const std::uint64_t end = k + 1 < parts.size() ? parts[k + 1].begin : total;
      if (!counter.Count(parts[k].begin, end, parts[k].record, stop, cancelled)) {
        stop = true;
        return false;
      }
      if (k + 1 == parts.size()) lastRecord = counter.Record();
    }
    return true;
  };
  PartCounter mine(readAt, total, dest);
  PartCounter theirs(readAt, total, dest);
  bool theirsOk = false;
  std::thread helper;
  try {
    helper = std::thread([&] { theirsOk = work(theirs); });
  } catch (const std::system_error&) {
    return -1;
  }
  const bool mineOk = work(mine);
  helper.join();

  // A read that came short or failed: the source is not what its size said (it changed while
  // it was counted, or cannot be read). The pass is left to the caller, which reads it to its
  // real end and tells a read error itself.
  if (mine.ReadFailed() || theirs.ReadFailed()) return -1;
  for (const PartCounter* counter : {&mine, &theirs}) {
    counts += counter->Counts();
    evidence.Merge(counter->Utf8());
  }
  m_record = lastRecord;
  return mineOk && theirsOk ? 1 : 0;
}

}  // namespace zv::bulk
