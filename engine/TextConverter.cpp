#include "engine/TextConverter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/BulkScan.h"
#include "engine/CountSpan.h"
#include "engine/PartCounter.h"
#include "engine/restore/PairSteps.h"
#include "engine/restore/RuleContext.h"
#include "res/StringTable.h"

namespace zv {

namespace {
std::string Text(int id) { return std::string(res::String(id)); }
// The system's reason for a failure, on a line of its own after a message; nothing when there
// is none, or when it is that another job holds the file (the messages say so themselves).
std::string Reason(int err) {
  if (err == 0 || err == EWOULDBLOCK) return {};
  return "\n" + std::string(std::strerror(err));
}
// Bytes that the bulk runs may write past their end: the second byte of a two-byte form and
// the overshoot of bulk::CopyWithSlack.
constexpr std::int32_t kCopySlack = 32;
}  // namespace

// ---------------------------------------------------------------- construction

CTextConverter::CTextConverter(const char* pszSrcFile, TextType iSrc, const char* pszDestFile,
                               TextType iDest, WindowHandle hProgress, WindowHandle hNotify) {
  // The windows are known even to a job that never becomes ready, so that its run can still
  // tell a notify window the outcome.
  hProgressWnd = hProgress;
  hNotifyWnd = hNotify;
  iSrcType = iSrc;
  iDestType = iDest;
  if (pszSrcFile && pszDestFile && *pszSrcFile && *pszDestFile) {
    cstrSrcFile = pszSrcFile;
    cstrDestFile = pszDestFile;
    fileSrc = CreateEndpointFile();
    fileDest = CreateEndpointFile();
    bReady = Init(iSrc, iDest, hProgress, hNotify);
  }
}

CTextConverter::CTextConverter(const std::uint8_t* pSrc, std::int32_t nLength, TextType iSrc,
                               std::uint8_t* pDest, TextType iDest, WindowHandle hProgress,
                               WindowHandle hNotify) {
  iSrcMode = 1;
  iDestMode = 1;
  hProgressWnd = hProgress;
  hNotifyWnd = hNotify;
  iSrcType = iSrc;
  iDestType = iDest;
  if (pSrc) {
    pSrcBase = pSrcCursor = pSrc;
    nSrcLength = nLength < 0 ? 0 : nLength;
    pDestBase = pDestCursor = pDest;
    bReady = Init(iSrc, iDest, hProgress, hNotify);
  }
}

CTextConverter::CTextConverter(std::unique_ptr<IEndpointFile> src, TextType iSrc,
                               std::unique_ptr<IEndpointFile> dest, TextType iDest,
                               WindowHandle hProgress, WindowHandle hNotify) {
  m_streamMode = true;
  hProgressWnd = hProgress;
  hNotifyWnd = hNotify;
  iSrcType = iSrc;
  iDestType = iDest;
  if (src && dest && src->IsOpen() && dest->IsOpen()) {
    fileSrc = std::move(src);
    fileDest = std::move(dest);
    bReady = Init(iSrc, iDest, hProgress, hNotify);
  }
}

CTextConverter::CTextConverter(TextType iSrc, TextType iDest) {
  m_pushMode = true;
  iSrcMode = 1;  // like a memory job: no messages
  iDestMode = 1;
  iSrcType = iSrc;
  iDestType = iDest;
  if (IsValidType(iSrc) && IsValidType(iDest)) {
    bReady = Init(iSrc, iDest, 0, 0);
    PrepareForms();
  }
}

CTextConverter::~CTextConverter() {
  if (fileSrc && fileSrc->IsOpen()) fileSrc->Close();
  if (fileDest && fileDest->IsOpen()) fileDest->Close();
}

std::int32_t CTextConverter::Init(TextType iSrc, TextType iDest, WindowHandle hProgress,
                                  WindowHandle hNotify) {
  iOwnCancelFlag = 0;
  pCancelFlag = &iOwnCancelFlag;
  iSrcType = iSrc;
  iDestType = iDest;
  hProgressWnd = hProgress;
  hNotifyWnd = hNotify;
  inQueue.Clear();
  outQueue.Clear();
  bLastUmlaut = 0;
  return 1;
}

// ---------------------------------------------------------------- endpoints

std::int32_t CTextConverter::OpenEndpoints(std::int32_t bInputOnly) {
  if (m_streamMode) {
    // Opened by the caller. A pass after the first one starts the source over again.
    if (m_streamUsed && !fileSrc->Rewind()) {
      EngineHost().ShowError(Text(res::IDS_OPEN_SOURCE_FAILED) + cstrSrcFile + Reason(fileSrc->LastError()));
      return 0;
    }
    m_streamUsed = true;
    return 1;
  }
  if (iSrcMode == 0) {
    if (!fileSrc->Open(cstrSrcFile, OpenMode::Read)) {
      EngineHost().ShowError(Text(res::IDS_OPEN_SOURCE_FAILED) + cstrSrcFile + Reason(fileSrc->LastError()));
      return 0;
    }
  } else {
    pSrcCursor = pSrcBase;
  }
  if (iDestMode == 1) {
    pDestCursor = pDestBase;
    return 1;
  }
  if (bInputOnly == 1) return 1;

  if (fileDest->Open(cstrDestFile, OpenMode::Probe)) {
    fileDest->Close();
    if (!EngineHost().AskYesNo(Text(res::IDS_TARGET_EXISTS) + cstrDestFile)) {
      fileSrc->Close();
      return 0;
    }
  }
  if (fileDest->Open(cstrDestFile, OpenMode::Create)) return 1;
  fileSrc->Close();
  EngineHost().ShowError(Text(res::IDS_OPEN_TARGET_FAILED) + "Eingabedatei:\n\t" + cstrSrcFile +
                         "\n\nAusgabedatei:\n\t" + cstrDestFile + Reason(fileDest->LastError()));
  return 0;
}

std::int64_t CTextConverter::GetSourceSize() const {
  if (iSrcMode == 1) return nSrcLength;
  return fileSrc ? fileSrc->Length() : 0;
}

std::uint32_t CTextConverter::ReadChunk(std::uint32_t n) {
  if (n == 0) return 0;
  // The bytes go straight to the free end of inQueue, after the compaction that appending
  // with Write would make.
  inQueue.Compact();
  const auto room = static_cast<std::uint32_t>(inQueue.TailRoom());
  if (n > room) n = room;
  std::uint32_t got = 0;
  if (iSrcMode == 0) {
    got = fileSrc->Read(inQueue.TailSpace(), n);
    // A short read is the end of the text, unless the read failed.
    if (got < n && fileSrc->ReadFailed())
      EngineHost().ShowError(Text(res::IDS_READ_FAILED) + cstrSrcFile + Reason(fileSrc->LastError()));
  } else {
    const auto left = static_cast<std::uint32_t>(nSrcLength - (pSrcCursor - pSrcBase));
    got = n > left ? left : n;
    if (got > 0) std::memcpy(inQueue.TailSpace(), pSrcCursor, got);
    pSrcCursor += got;
  }
  inQueue.Commit(static_cast<std::int32_t>(got));
  return got;
}

std::uint32_t CTextConverter::WriteChunk(std::uint32_t n) {
  if (n == 0) return 0;
  // Written straight from the front of outQueue, then taken from it.
  const auto held = static_cast<std::uint32_t>(outQueue.GetCount());
  if (n > held) n = held;
  if (n > static_cast<std::uint32_t>(kMaxTransfer)) n = kMaxTransfer;
  const std::uint8_t* front = outQueue.Front();
  if (iDestMode == 1) {
    // A job without a target region (made for autodetection) cannot take converted bytes.
    if (!pDestCursor) {
      outQueue.Discard(static_cast<std::int32_t>(n));
      return 0;
    }
    std::memcpy(pDestCursor, front, n);
    pDestCursor += n;
    outQueue.Discard(static_cast<std::int32_t>(n));
    m_bytesWritten += n;
    return n;
  }
  // After a failed write nothing more is written, and the failure was told once.
  if (m_writeFailed) {
    outQueue.Discard(static_cast<std::int32_t>(n));
    return 0;
  }
  const std::int64_t before = fileDest->Position();
  fileDest->Write(front, n);
  const std::int64_t after = fileDest->Position();
  outQueue.Discard(static_cast<std::int32_t>(n));
  const auto written = static_cast<std::uint32_t>(after - before);
  m_bytesWritten += written;
  if (written != n) {
    m_writeFailed = true;
    EngineHost().ShowError(Text(res::IDS_WRITE_FAILED) + cstrDestFile + Reason(fileDest->LastError()));
  }
  return written;
}

// Closes the file endpoints after a pass; the target becomes the converted text only when the
// pass succeeded (`ok`), and otherwise stays as it was. Returns `ok`, 0 when the target could not
// be made the converted text.
std::int32_t CTextConverter::CloseEndpoints(std::int32_t ok) {
  // Stream endpoints belong to the job until it is destroyed.
  if (iSrcMode == 0 && !m_streamMode) {
    if (fileSrc && fileSrc->IsOpen()) fileSrc->Close();
    if (fileDest && fileDest->IsOpen()) {
      if (ok != 1) {
        fileDest->Close();
      } else if (!fileDest->Commit()) {
        EngineHost().ShowError(Text(res::IDS_WRITE_FAILED) + cstrDestFile + Reason(fileDest->LastError()));
        ok = 0;
      }
    }
  }
  return ok;
}

// ---------------------------------------------------------------- messages

void CTextConverter::SendStartMessages() {
  if (hProgressWnd) EngineHost().SendToWindow(hProgressWnd, Msg::PBM_SETPOS, 0, 0);
  if (hNotifyWnd) EngineHost().SendToWindow(hNotifyWnd, Msg::PassStart, 0, 0);
}

void CTextConverter::SendCompletion(std::int32_t ok) {
  if (ok == 1 && hProgressWnd) EngineHost().SendToWindow(hProgressWnd, Msg::PBM_SETPOS, 100, 0);
  if (hNotifyWnd) EngineHost().PostToWindow(hNotifyWnd, ok == 1 ? Msg::PassDone : Msg::PassFailed, 0, 0);
}

bool CTextConverter::CancelRequested() {
  bool cancel = false;
  if (hNotifyWnd && EngineHost().SendToWindow(hNotifyWnd, Msg::CancelQuery, 0, 0) != 0) cancel = true;
  if (pCancelFlag && WaitUnlessCancelled(*pCancelFlag)) cancel = true;
  return cancel;
}

// ---------------------------------------------------------------- driver

RuleContext CTextConverter::Context() const {
  return RuleContext{inQueue, outQueue, bLastUmlaut, iLastUmlaut, iDestType};
}

std::int32_t CTextConverter::Convert() {
  if (m_pushMode) return 0;
  if (iSrcType == TextTypes::Autodetect) {
    // The statistics pass consumes bReady; the conversion pass gets it back. A job that was
    // never ready stays so (it has no endpoints to open).
    const std::int32_t wasReady = bReady;
    DetectSourceType(&iSrcType);
    bReady = wasReady;
    if (iSrcType == TextTypes::Autodetect) return 0;
  }
  const std::int32_t ok = bReady;
  bReady = 0;
  if (ok == 1 && !OpenEndpoints(0)) {
    SendCompletion(0);  // no start messages after a failed opening
    return 0;
  }
  return RunPass(false, ok);
}

std::int32_t CTextConverter::CollectStatistics(std::string* pText) {
  if (pText) pText->clear();
  if (m_pushMode) return 0;
  const std::int32_t ok = bReady;
  bReady = 0;
  std::int32_t result = 0;
  if (ok == 1 && !OpenEndpoints(1))
    SendCompletion(0);
  else
    result = RunPass(true, ok);
  if (pText) *pText = StatisticsText();
  return result;
}

// One pass over the source: the conversion pass (counting false) or the statistics pass. The
// endpoints are open when the job was ready; a job that was not ready only reports failure.
std::int32_t CTextConverter::RunPass(bool counting, std::int32_t ok) {
  m_bytesWritten = 0;
  m_writeFailed = false;
  SendStartMessages();
  if (counting) {
    ResetCounters();
    m_utf8Evidence = Utf8Validator();
    m_countVerdicts.Clear();
  } else {
    m_convertVerdicts.Clear();
    m_charFailure = {};
    m_line = 1;
    m_column = 0;
  }

  if (ok == 1) {
    // The size a source reports is a hint for the percentages and for counting in parts: the
    // text is read to its real end, which may come before or after it (a file that changes,
    // or one that reports 0 such as those under /proc). The announced bytes are read in the
    // refill sizes; after them the source is read on until it ends.
    const std::int64_t size = GetSourceSize();
    const bool known = size >= 0;
    const std::uint64_t total = known ? static_cast<std::uint64_t>(size) : 0;
    const std::uint64_t divisor = (total + kRefillThreshold) / 100;
    std::uint64_t remaining = total;
    std::uint64_t read = 0;
    bool endOfInput = false;
    // With a notify window every step is answered by a cancel query, so single steps only.
    const bool bulk = !m_referencePath && hNotifyWnd == 0 &&
                      (counting || (IsValidType(iDestType) && IsValidType(iSrcType)));
    if (!counting) PrepareForms();

    // Without a window to tell, a large source that can be read at any offset is counted in
    // parts on two threads, and the loop below is not needed.
    const std::int32_t inParts =
        (counting && bulk && hProgressWnd == 0 && known) ? CountInParts(total) : -1;
    if (inParts >= 0) {
      ok = inParts;
    } else {
      while (!(endOfInput && inQueue.IsEmpty())) {
        std::uint32_t want = 0;
        if (inQueue.GetCount() < kRefillThreshold) {
          const auto room = static_cast<std::uint32_t>(kInQueueCapacity - inQueue.GetCount());
          // A percentage at every refill while announced bytes are still to come.
          if (known && hProgressWnd && (read < total || !inQueue.IsEmpty()))
            EngineHost().SendToWindow(hProgressWnd, Msg::PBM_SETPOS,
                                      static_cast<std::uint32_t>(std::min<std::uint64_t>(read / divisor, 100)), 0);
          if (!endOfInput) {
            want = remaining > 0 && remaining < room ? static_cast<std::uint32_t>(remaining) : room;
            remaining -= std::min<std::uint64_t>(remaining, want);
          }
        }
        const std::uint32_t got = ReadChunk(want);
        read += got;
        if (got < want) {
          if (iSrcMode == 0 && fileSrc->ReadFailed()) {
            ok = 0;
            break;
          }
          endOfInput = true;
          if (inQueue.IsEmpty()) break;
        }

        // A bulk run makes many steps at once, but never so many that a refill or a flush would
        // come at another place than after single steps: it leaves kRefillThreshold - 1 bytes
        // (one fewer when a pair straddles the limit, as a single step would) and stops right
        // after the step that brings outQueue to the flush threshold.
        const std::int32_t heldBefore = inQueue.GetCount();
        const std::int32_t bulkRoom = heldBefore - (kRefillThreshold - 1);
        std::int32_t taken = 0;
        if (bulk && bulkRoom > 0)
          taken = counting ? CountRun(bulkRoom)
                           : (iSrcType == TextTypes::UTF8 ? Utf8Run(bulkRoom) : ConvertRun(bulkRoom));
        if (taken == 0 && (counting ? CountStep() : ConvertStep()) != 1) ok = 0;

        if (outQueue.GetCount() >= kFlushThreshold) {
          if (counting) {
            outQueue.Discard(kFlushSize);
          } else if (WriteChunk(kFlushSize) != static_cast<std::uint32_t>(kFlushSize)) {
            ok = 0;
            break;
          }
        }
        if (CancelRequested()) ok = 0;
        if (ok != 1) break;
      }
    }
  }

  if (counting) {
    if (ok == 1) m_utf8Evidence.Finish();
    outQueue.Clear();
  } else {
    // The final flush runs after a cancel or a failure too: a memory target and a stream keep
    // what was converted (a file target is then left as it was).
    const auto held = static_cast<std::uint32_t>(outQueue.GetCount());
    if (WriteChunk(held) < held) ok = 0;
  }
  ok = CloseEndpoints(ok);
  SendCompletion(ok);
  return ok;
}

// ---------------------------------------------------------------- push mode

std::size_t CTextConverter::PushOutputBound(std::size_t n) const {
  // What is held back from the call before (fewer than kRefillThreshold source bytes and
  // kRefillThreshold target bytes) comes out together with this call's bytes.
  const auto growth = static_cast<std::size_t>(MaxGrowth(iSrcType, iDestType));
  return growth * (n + kRefillThreshold) + kRefillThreshold;
}

std::int32_t CTextConverter::Feed(const std::uint8_t* p, std::size_t n, std::uint8_t* out,
                                  std::size_t room, std::size_t* written) {
  return Push(p, n, false, out, room, written);
}

std::int32_t CTextConverter::Finish(std::uint8_t* out, std::size_t room, std::size_t* written) {
  return Push(nullptr, 0, true, out, room, written);
}

// The driver's loop turned inside out: the source comes from the caller's piece instead of
// reads, and the steps stop where a refill would be needed, until the next piece. So every
// step sees at least kRefillThreshold bytes ahead, or everything up to the end of the text,
// as in a whole run, and the target bytes are the same. Target bytes go out as soon as they
// are not needed for the rules' look behind.
std::int32_t CTextConverter::Push(const std::uint8_t* p, std::size_t n, bool finishing,
                                  std::uint8_t* out, std::size_t room, std::size_t* written) {
  *written = 0;
  if (!m_pushMode || bReady != 1) return 0;
  if (room < PushOutputBound(n)) return -1;
  auto drain = [&](std::int32_t keep) {
    const std::int32_t k = outQueue.GetCount() - keep;
    if (k <= 0) return;
    std::memcpy(out + *written, outQueue.Front(), static_cast<std::size_t>(k));
    *written += static_cast<std::size_t>(k);
    outQueue.Discard(k);
  };
  std::size_t at = 0;
  for (;;) {
    if (inQueue.GetCount() < kRefillThreshold && at < n) {
      inQueue.Compact();
      const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(inQueue.TailRoom()), n - at);
      std::memcpy(inQueue.TailSpace(), p + at, take);
      inQueue.Commit(static_cast<std::int32_t>(take));
      at += take;
    }
    if (inQueue.IsEmpty() || (inQueue.GetCount() < kRefillThreshold && !finishing)) break;
    const std::int32_t bulkRoom = inQueue.GetCount() - (kRefillThreshold - 1);
    std::int32_t taken = 0;
    if (!m_referencePath && bulkRoom > 0)
      taken = iSrcType == TextTypes::UTF8 ? Utf8Run(bulkRoom) : ConvertRun(bulkRoom);
    if (taken == 0 && ConvertStep() != 1) {
      bReady = 0;
      drain(0);
      return 0;
    }
    if (outQueue.GetCount() >= kFlushThreshold) drain(kRefillThreshold);
  }
  drain(finishing ? 0 : kRefillThreshold);
  if (finishing) bReady = 0;
  return 1;
}

// ---------------------------------------------------------------- bulk steps

// The statistics pass over a source of `total` bytes in parts, counted on two threads: each
// takes the next part that nobody has taken yet, so a thread that runs slower takes fewer.
// -1 when that cannot be done (a small source, one processor, a source that cannot be read at
// an offset or not as far as its size says, no place to divide at): nothing was counted then,
// and the caller makes the pass itself. Otherwise 1 when the whole source was counted, 0 when
// the job was cancelled; the counters then hold what was counted.
std::int32_t CTextConverter::CountInParts(std::uint64_t total) {
  if (total < kPartsMinimum || std::thread::hardware_concurrency() < 2) return -1;
  PartCounter::ReadAtFn readAt;
  if (iSrcMode == 0) {
    const IEndpointFile* file = fileSrc.get();
    readAt = [file](std::uint64_t at, std::uint8_t* buffer, std::uint32_t n) {
      return file->ReadAt(at, buffer, n);
    };
  } else {
    const std::uint8_t* base = pSrcBase;
    readAt = [base, total](std::uint64_t at, std::uint8_t* buffer, std::uint32_t n) -> std::int64_t {
      if (at > total) return -1;
      const std::uint64_t got = std::min<std::uint64_t>(n, total - at);
      std::memcpy(buffer, base + at, static_cast<std::size_t>(got));
      return static_cast<std::int64_t>(got);
    };
  }

  // A part begins at a byte where a step is sure to begin with a known record: neither the two
  // bytes before it nor the byte before it and itself form a pair, so the byte before it was a
  // step of its own. One is looked for after every partSize bytes.
  struct Part {
    std::uint64_t begin;
    std::int32_t last;  // the record the step before it leaves (-2 for the job's own)
  };
  constexpr std::uint32_t kProbe = 4096;
  const std::uint64_t partSize = std::clamp<std::uint64_t>(total / 32, 256u << 10, 8u << 20);
  std::vector<Part> parts{{0, -2}};
  std::uint8_t probe[kProbe];
  for (std::uint64_t from = partSize; from + kProbe <= total; from += partSize) {
    if (readAt(from, probe, kProbe) != kProbe) return -1;
    std::uint32_t at = 2;
    while (at < kProbe && (bulk::IsCountCandidate(probe[at - 2], probe[at - 1]) ||
                           bulk::IsCountCandidate(probe[at - 1], probe[at])))
      ++at;
    if (at == kProbe) continue;  // this part runs on into the next
    const std::uint8_t before = probe[at - 1];
    parts.push_back({from + at, before >= 0x80 ? bulk::kCountTable.e[before].lastIndex : -1});
  }
  if (parts.size() < 2) return -1;

  const std::int32_t met = bLastUmlaut;
  const std::int32_t index = iLastUmlaut;
  CancelFlag* flag = pCancelFlag;
  const std::function<bool()> cancelled = [flag] { return flag != nullptr && WaitUnlessCancelled(*flag); };
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> next{0};
  std::vector<std::int32_t> lasts(parts.size(), -2);
  auto work = [&](PartCounter& counter) {
    for (std::size_t k = next++; k < parts.size(); k = next++) {
      const std::uint64_t end = k + 1 < parts.size() ? parts[k + 1].begin : total;
      if (!counter.Count(parts[k].begin, end, parts[k].last, met, index, stop, cancelled)) {
        stop = true;
        return false;
      }
      lasts[k] = counter.Last();
    }
    return true;
  };
  PartCounter mine(readAt, total, iDestType);
  PartCounter theirs(readAt, total, iDestType);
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
  AddCounts(mine.Counts());
  AddCounts(theirs.Counts());
  m_utf8Evidence.Merge(mine.Utf8());
  m_utf8Evidence.Merge(theirs.Utf8());
  for (const std::int32_t last : lasts) RecordLastStep(last);
  return mineOk && theirsOk ? 1 : 0;
}

// The full tables a conversion between a code page and UTF-8 needs, and the target form of
// every byte of a code-page source: a letter's form, its character in UTF-8, or itself.
void CTextConverter::PrepareForms() {
  m_table = CodePageTable::For(iSrcType == TextTypes::UTF8 ? iDestType : iSrcType, m_dosCodePage);
  for (int b = 0; b < 256; ++b) {
    Form& f = m_forms[b];
    const auto byte = static_cast<std::uint8_t>(b);
    f = {1, -1, {byte, 0, 0, 0}};
    const int i = IsCodePageType(iSrcType) ? LookupCodePage(iSrcType, byte) : -1;
    if (m_table && iDestType == TextTypes::UTF8 && iSrcType != TextTypes::UTF8) {
      f.len = m_table->Utf8Length(byte);
      f.index = static_cast<std::int8_t>(i);
      std::memcpy(f.bytes, m_table->Utf8(byte), 4);
      continue;
    }
    if (i < 0) continue;
    const std::string_view form = TargetForm(iDestType, i);
    f.len = static_cast<std::uint8_t>(form.size());
    f.index = static_cast<std::int8_t>(i);
    for (std::size_t k = 0; k < form.size(); ++k) f.bytes[k] = static_cast<std::uint8_t>(form[k]);
  }
}

// What a bulk run may add to outQueue before the flush threshold, with room behind it for
// the last step's second byte and the slack of bulk::CopyWithSlack (after a compaction
// outQueue has at least half its capacity free).
std::int32_t CTextConverter::RunBudget() {
  const std::int32_t budget = kFlushThreshold - outQueue.GetCount();
  if (outQueue.TailRoom() < budget + kCopySlack) outQueue.Compact();
  return budget;
}

// The last-step record after a bulk run whose last step met `last`: -2 nothing (the record
// stays), -1 a plain byte, otherwise the index of a letter.
void CTextConverter::RecordLastStep(std::int32_t last) {
  bulk::AdvanceRecord(last, bLastUmlaut, iLastUmlaut);
}

// Adds the counts of a bulk run or of a part to the job's counters.
void CTextConverter::AddCounts(const bulk::Counts& counts) {
  nCountDos += counts.dos;
  nCountWindows += counts.windows;
  nCountMac += counts.mac;
  nCountSs += counts.ss;
  nCountSz += counts.sz;
}

// The conversion steps of up to maxTake bytes at once: code-page letters are replaced
// through the job's form table; a transliterated source is copied up to each candidate pair,
// which its rule judges as a single step would. Stops once maxTake bytes are taken or right
// after the step that brings outQueue to the flush threshold. Returns the bytes taken.
std::int32_t CTextConverter::ConvertRun(std::int32_t maxTake) {
  const std::int32_t budget = RunBudget();
  if (budget <= 0 || maxTake <= 0) return 0;
  const std::uint8_t* in = inQueue.Front();
  std::uint8_t* out = outQueue.TailSpace();
  std::int32_t i = 0;
  std::int32_t o = 0;
  if (IsCodePageType(iSrcType)) {
    std::int32_t last = -2;  // -2: nothing taken, -1: a plain byte, else the letter's index
    while (i < maxTake && o < budget) {
      const auto run = static_cast<std::int32_t>(bulk::AsciiRun(
          in + i, static_cast<std::size_t>(std::min(maxTake - i, budget - o))));
      if (run > 0) {
        std::memcpy(out + o, in + i, static_cast<std::size_t>(run));
        i += run;
        o += run;
        last = -1;
        continue;
      }
      const Form& f = m_forms[in[i++]];
      std::memcpy(out + o, f.bytes, 4);
      o += f.len;
      last = f.index;
    }
    RecordLastStep(last);
  } else {
    // Plain bytes are copied up to the next candidate pair, whose rule then sees the queues
    // exactly as single steps would leave them, unless its verdict is known from the same
    // word. At least kRefillThreshold - 1 bytes stay behind maxTake, as FindStop and the
    // rules' look-ahead need.
    const std::int32_t outHeld = outQueue.GetCount();
    const std::int32_t inHeld = inQueue.GetCount();
    std::int32_t doneIn = 0;
    std::int32_t doneOut = 0;
    while (i < maxTake && o < budget) {
      const auto n = static_cast<std::size_t>(std::min(maxTake - i, budget - o));
      const auto j = i + static_cast<std::int32_t>(bulk::FindStop(in + i, n, iSrcType, m_restore.capitals));
      bulk::CopyWithSlack(out + o, in + i, static_cast<std::size_t>(j - i));
      if (j > i) bLastUmlaut = 0;
      o += j - i;
      i = j;
      if (i >= maxTake || o >= budget) break;
      VerdictCache::Key key;
      std::uint8_t record = 0;
      const bool keyed =
          bulk::RecordOf(-2, bLastUmlaut, iLastUmlaut, record) &&
          VerdictCache::MakeKey(out + o, outHeld + o, in + i, inHeld - i, record, key);
      const std::uint8_t known = keyed ? m_convertVerdicts.Find(key) : 0;
      PairVerdict v;
      if (known != 0) {
        v = PairVerdict::FromPacked(known);
      } else {
        inQueue.Skip(i - doneIn);
        outQueue.Commit(o - doneOut);
        doneIn = i;
        doneOut = o;
        v = JudgePair();
        if (keyed) m_convertVerdicts.Store(key, v.Packed());
      }
      if (v.index >= 0) iLastUmlaut = v.index;
      if (v.stands) {
        const std::string_view form = VerdictForm(v);
        std::memcpy(out + o, form.data(), form.size());
        o += static_cast<std::int32_t>(form.size());
        i += 2;
        bLastUmlaut = 1;
      } else {
        out[o++] = in[i++];
        bLastUmlaut = 0;
      }
    }
    inQueue.Discard(i - doneIn);
    outQueue.Commit(o - doneOut);
    return i;
  }
  inQueue.Discard(i);
  outQueue.Commit(o);
  return i;
}

// The statistics steps of a run of up to maxTake bytes: every byte moves unchanged to
// outQueue, and each pair that a rule must judge is asked with the queues and the last-step
// record as single steps would leave them, unless its verdict is known from the same word.
// Returns the bytes taken.
std::int32_t CTextConverter::CountRun(std::int32_t maxTake) {
  const std::int32_t budget = RunBudget();
  if (budget <= 0 || maxTake <= 0) return 0;
  const std::uint8_t* in = inQueue.Front();
  std::uint8_t* out = outQueue.TailSpace();
  const std::int32_t n = std::min(maxTake, budget);
  const std::int32_t outHeld = outQueue.GetCount();
  // The whole run (and the second byte of a pair at its end) goes behind outQueue's last byte
  // at once; it counts as held as the steps reach it.
  std::memcpy(out, in, static_cast<std::size_t>(n + 1));
  std::int32_t done = 0;
  auto settle = [&](std::int32_t upTo, std::int32_t last) {
    inQueue.Skip(upTo - done);
    outQueue.Commit(upTo - done);
    done = upTo;
    RecordLastStep(last);
  };
  std::int32_t last = -2;
  bulk::Counts counts;
  const std::int32_t taken = bulk::CountSpan(
      in, n, inQueue.GetCount(), out, outHeld, bLastUmlaut, iLastUmlaut, last, counts,
      m_countVerdicts, [&](std::int32_t i, std::int32_t lastNow) {
        settle(i, lastNow);
        return OfferCountPair(Context());
      });
  m_utf8Evidence.Feed(in, static_cast<std::size_t>(taken));
  settle(taken, last);
  inQueue.Discard(0);  // the compaction check that single steps make
  AddCounts(counts);
  return taken;
}

// The verdict on the pair at the front of inQueue. Restoring into UTF-8, the rules see the text
// in its Windows form, so every pair is decided as when restoring into Windows. The restore
// options come on top: a word on the keep list keeps its pairs, a pair in a word of capitals
// is judged in that word written with a capital first letter, and a Swiss text has no ß.
PairVerdict CTextConverter::JudgePair() {
  const RuleContext c = iDestType == TextTypes::UTF8
                            ? m_windowsView.Of(inQueue, outQueue, bLastUmlaut, iLastUmlaut)
                            : Context();
  PairVerdict v;
  UmlautIndex capital = -1;
  const std::optional<RuleContext> view =
      m_restore.capitals ? m_capitalsView.Of(c, iSrcType, &capital) : std::nullopt;
  if (view) {
    v = {capital, OfferConvertPair(*view, iSrcType).stands, true};
  } else {
    v = OfferConvertPair(c, iSrcType);
  }
  if (v.stands && v.index == Umlauts::sz && m_restore.swiss) v.stands = false;
  if (v.stands && m_restore.keep != nullptr && WordIsKept()) v.stands = false;
  return v;
}

// Whether the word around the pair at the front of inQueue, as written, is on the keep list.
// What an earlier step wrote of it is as written too: none of its pairs was restored.
bool CTextConverter::WordIsKept() const {
  constexpr std::int32_t kLongest = 64;
  std::uint8_t word[2 * kLongest];
  const std::int32_t outCount = outQueue.GetCount();
  const std::uint8_t* outEnd = outQueue.Front() + outCount;
  std::int32_t before = 0;
  while (before < outCount && before < kLongest && IsWordByte(outEnd[-1 - before])) ++before;
  const std::int32_t inCount = inQueue.GetCount();
  const std::uint8_t* in = inQueue.Front();
  std::int32_t after = 0;
  while (after < inCount && after < kLongest && IsWordByte(in[after])) ++after;
  std::memcpy(word, outEnd - before, static_cast<std::size_t>(before));
  std::memcpy(word + before, in, static_cast<std::size_t>(after));
  return m_restore.keep->Contains(
      std::string_view(reinterpret_cast<const char*>(word), static_cast<std::size_t>(before + after)));
}

// The target bytes of a pair that stands.
std::string_view CTextConverter::VerdictForm(const PairVerdict& v) const {
  return v.capital ? CapitalForm(iDestType, v.index) : TargetForm(iDestType, v.index);
}

// Keeps the line and column of a conversion out of UTF-8 up to date over ASCII bytes.
void CTextConverter::AdvancePosition(const std::uint8_t* p, std::size_t n) {
  const void* nl = ::memrchr(p, '\n', n);
  if (nl == nullptr) {
    m_column += n;
    return;
  }
  const auto* last = static_cast<const std::uint8_t*>(nl);
  m_line += static_cast<std::uint64_t>(std::count(p, last + 1, '\n'));
  m_column = static_cast<std::uint64_t>(p + n - (last + 1));
}

void CTextConverter::FailOnCharacter(CharFailure::Kind kind, char32_t cp) {
  m_charFailure = {kind, m_line, m_column + 1, cp};
  if (iSrcMode == 1) return;  // memory jobs show no messages
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  std::string text = Text(kind == CharFailure::Kind::Invalid ? res::IDS_INVALID_UTF8 : res::IDS_CHAR_UNMAPPABLE);
  auto put = [&text](std::string_view mark, const std::string& value) {
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), value);
  };
  put("%1", code);
  put("%2", std::to_string(m_charFailure.line));
  put("%3", std::to_string(m_charFailure.column));
  EngineHost().ShowError(text + cstrSrcFile);
}

// The target bytes of one character u of a UTF-8 source at p, written to out (room for 4):
// their number, or -1 when the conversion fails on it (nothing changes then). Towards a
// transliteration or UTF-8 only the seven letters change; towards a code page every character
// converts, and one the code page lacks, or bytes that are not UTF-8, fail the conversion or
// are left out. A byte-order mark at the start of the text has no place in a code page.
std::int32_t CTextConverter::EmitUnit(const std::uint8_t* p, const utf8::Unit& u, std::uint8_t* out) {
  if (p[0] == '\n') {
    ++m_line;
    m_column = 0;
    out[0] = '\n';
    return 1;
  }
  std::int32_t n = 0;
  if (u.letter >= 0) {
    const std::string_view form = TargetForm(iDestType, u.letter);
    std::memcpy(out, form.data(), form.size());
    n = static_cast<std::int32_t>(form.size());
  } else if (!IsCodePageType(iDestType)) {
    std::memcpy(out, p, static_cast<std::size_t>(u.length));
    n = u.length;
  } else if (u.valid && u.cp == utf8::kByteOrderMark && m_line == 1 && m_column == 0) {
    return 0;
  } else if (const std::int32_t b = u.valid ? m_table->FromUnicode(u.cp) : -1; b >= 0) {
    out[0] = static_cast<std::uint8_t>(b);
    n = 1;
  } else if (!m_omitUnconvertible) {
    return -1;
  }
  ++m_column;  // a character, a decomposed letter or bytes that are not UTF-8 alike
  return n;
}

// The conversion steps of a UTF-8 source over up to maxTake bytes at once: ASCII is copied in
// runs, every other character goes through EmitUnit. A character on which the conversion
// fails ends the run before it, and the single step after the run reports it. Stops as
// ConvertRun does; returns the bytes taken.
std::int32_t CTextConverter::Utf8Run(std::int32_t maxTake) {
  const std::int32_t budget = RunBudget();
  if (budget <= 0 || maxTake <= 0) return 0;
  const std::uint8_t* in = inQueue.Front();
  const std::int32_t held = inQueue.GetCount();
  std::uint8_t* out = outQueue.TailSpace();
  std::int32_t i = 0;
  std::int32_t o = 0;
  std::int32_t last = -2;
  while (i < maxTake && o < budget) {
    auto run = static_cast<std::int32_t>(bulk::AsciiRun(
        in + i, static_cast<std::size_t>(std::min(maxTake - i, budget - o))));
    // A vowel before a combining diaeresis is part of its letter.
    if (run > 0 && in[i + run] == utf8::kDiaeresis0 && utf8::DiaeresisBase(in[i + run - 1]) >= 0) --run;
    if (run > 0) {
      std::memcpy(out + o, in + i, static_cast<std::size_t>(run));
      AdvancePosition(in + i, static_cast<std::size_t>(run));
      i += run;
      o += run;
      last = -1;
      continue;
    }
    const utf8::Unit u = utf8::ReadUnit(in + i, static_cast<std::size_t>(held - i));
    const std::int32_t len = EmitUnit(in + i, u, out + o);
    if (len < 0) break;  // left for the single step, which reports it
    i += u.length;
    o += len;
    last = u.letter >= 0 ? u.letter : -1;
  }
  RecordLastStep(last);
  inQueue.Discard(i);
  outQueue.Commit(o);
  return i;
}

// ---------------------------------------------------------------- steps

std::int32_t CTextConverter::ConvertStep() {
  std::int32_t index = -1;
  bool stands = false;
  bool capital = false;
  if (iSrcType == TextTypes::UTF8) {
    if (!IsValidType(iDestType)) return 0;
    const auto n = static_cast<std::size_t>(inQueue.GetCount());
    const utf8::Unit u = utf8::ReadUnit(inQueue.Front(), n);
    std::uint8_t form[4];
    const std::int32_t len = EmitUnit(inQueue.Front(), u, form);
    if (len < 0) {
      FailOnCharacter(u.valid ? CharFailure::Kind::Unmappable : CharFailure::Kind::Invalid, u.cp);
      return 0;
    }
    for (int k = 0; k < u.length; ++k) inQueue.Pop();
    for (int k = 0; k < len; ++k) outQueue.Push(form[k]);
    bLastUmlaut = u.letter >= 0 ? 1 : 0;
    if (u.letter >= 0) iLastUmlaut = u.letter;
    return 1;
  }
  if (IsCodePageType(iSrcType) && iDestType == TextTypes::UTF8) {
    // Towards UTF-8 every byte is a character of the code page.
    const std::uint8_t b = inQueue.Pop();
    index = LookupCodePage(iSrcType, b);
    bLastUmlaut = index >= 0 ? 1 : 0;
    if (index >= 0) iLastUmlaut = index;
    for (int k = 0; k < m_table->Utf8Length(b); ++k) outQueue.Push(m_table->Utf8(b)[k]);
    return 1;
  }
  if (IsCodePageType(iSrcType)) {
    index = LookupCodePage(iSrcType, inQueue.PeekFront());
    if (index >= 0) {
      inQueue.Pop();
      stands = true;
    }
  } else if (IsTransliterationType(iSrcType)) {
    const PairVerdict v = JudgePair();
    index = v.index;
    stands = v.stands;
    capital = v.capital;
    if (stands) {
      inQueue.Pop();
      inQueue.Pop();
    }
  } else {
    return 0;
  }
  bLastUmlaut = stands ? 1 : 0;
  if (index >= 0) iLastUmlaut = index;
  if (!stands) {
    outQueue.Push(inQueue.Pop());
    return 1;
  }
  const std::string_view form = VerdictForm({index, stands, capital});
  if (form.empty()) return 0;
  for (char ch : form) outQueue.Push(static_cast<std::uint8_t>(ch));
  return 1;
}

std::int32_t CTextConverter::CountStep() {
  const std::uint8_t b0 = inQueue.PeekFront();
  bool met = false;
  std::int32_t index = 0;
  std::uint32_t* counters[3] = {&nCountDos, &nCountWindows, &nCountMac};
  for (int row = 0; row < 3; ++row) {
    const int i = kCodePageIndex.index[row][b0];
    if (i >= 0) {
      ++*counters[row];
      index = i;
      met = true;
    }
  }
  const PairCount pair = OfferCountPair(Context());
  if (pair.stands) {
    if (pair.countSs) ++nCountSs;
    if (pair.countSz) ++nCountSz;
    index = pair.index;
  }
  const std::uint8_t taken[2] = {inQueue.GetAt(0), inQueue.GetAt(1)};
  m_utf8Evidence.Feed(taken, pair.stands ? 2 : 1);
  outQueue.Push(inQueue.Pop());
  if (pair.stands) outQueue.Push(inQueue.Pop());
  bLastUmlaut = (met || pair.stands) ? 1 : 0;
  if (bLastUmlaut) iLastUmlaut = index;
  return 1;
}

// ---------------------------------------------------------------- autodetection

void CTextConverter::ResetCounters() {
  nCountDos = nCountWindows = nCountMac = nCountSs = nCountSz = 0;
}

std::int32_t CTextConverter::DetectSourceType(TextType* pType) {
  if (pType) *pType = TextTypes::Autodetect;
  const std::int32_t result = CollectStatistics(nullptr);
  if (result != 1 || !pType) return result;
  // Valid UTF-8 with a multi-byte sequence is UTF-8, whatever the counts say.
  if (m_detectUtf8 && m_utf8Evidence.IsUtf8()) {
    *pType = TextTypes::UTF8;
    return 1;
  }
  const std::uint32_t halfSs = nCountSs / 2;
  const std::uint32_t halfSz = nCountSz / 2;
  if (nCountDos > nCountWindows && nCountDos > halfSs && nCountDos > halfSz && nCountDos > nCountMac)
    *pType = TextTypes::DOS;
  else if (nCountWindows > nCountDos && nCountWindows > halfSs && nCountWindows > halfSz &&
           nCountWindows > nCountMac)
    *pType = TextTypes::Windows;
  else if (nCountMac > nCountDos && nCountMac > nCountWindows && nCountMac > halfSs &&
           nCountMac > halfSz)
    *pType = TextTypes::MacOS;
  else if (nCountSz > nCountSs)
    *pType = TextTypes::StandardSz;
  else
    *pType = TextTypes::StandardSs;
  return 1;
}

std::string CTextConverter::StatisticsText() const {
  std::string s;
  s.reserve(160);
  s += "0:DOS:" + std::to_string(nCountDos);
  s += " # 1:Windows:" + std::to_string(nCountWindows);
  s += " # 3:Standard (ss):" + std::to_string(nCountSs);
  s += " # 2:Standard (sz):" + std::to_string(nCountSz);
  s += " # 4:Mac-OS:" + std::to_string(nCountMac);
  s += " ##";
  return s;
}

}  // namespace zv
