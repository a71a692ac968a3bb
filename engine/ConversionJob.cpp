#include "engine/ConversionJob.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "engine/CountNewlines.h"
#include "engine/LookInParts.h"
#include "engine/RepairedSource.h"
#include "engine/restore/AddressToken.h"
#include "engine/restore/PairSteps.h"
#include "engine/restore/RuleContext.h"

namespace zv {

// ---------------------------------------------------------------- construction

ConversionJob::ConversionJob(const char* srcFile, TextType srcType, const char* destFile,
                             TextType destType) {
  iSrcType = srcType;
  iDestType = destType;
  if (srcFile && destFile && *srcFile && *destFile) {
    cstrSrcFile = srcFile;
    cstrDestFile = destFile;
    fileSrc = CreateEndpointFile();
    fileDest = CreateEndpointFile();
    bReady = Init(srcType, destType);
  }
}

ConversionJob::ConversionJob(const std::uint8_t* src, std::int32_t srcLength, TextType srcType,
                             std::uint8_t* dest, TextType destType) {
  m_mode = Mode::Memory;
  iSrcType = srcType;
  iDestType = destType;
  if (src) {
    pSrcBase = pSrcCursor = src;
    nSrcLength = srcLength < 0 ? 0 : srcLength;
    m_destCapacity = static_cast<std::size_t>(MaxGrowth(
                         srcType == TextTypes::Autodetect ? TextTypes::DOS : srcType, destType)) *
                     static_cast<std::size_t>(nSrcLength);
    pDestBase = pDestCursor = dest;
    bReady = Init(srcType, destType);
  }
}

ConversionJob::ConversionJob(std::unique_ptr<IEndpointFile> src, TextType srcType,
                             std::unique_ptr<IEndpointFile> dest, TextType destType) {
  m_mode = Mode::Stream;
  iSrcType = srcType;
  iDestType = destType;
  if (src && dest && src->IsOpen() && dest->IsOpen()) {
    fileSrc = std::move(src);
    fileDest = std::move(dest);
    bReady = Init(srcType, destType);
  }
}

ConversionJob::ConversionJob(TextType srcType, TextType destType) {
  m_mode = Mode::Push;
  iSrcType = srcType;
  iDestType = destType;
  if (IsValidType(srcType) && IsValidType(destType)) bReady = Init(srcType, destType);
}

ConversionJob::~ConversionJob() {
  if (fileSrc && fileSrc->IsOpen()) fileSrc->Close();
  if (fileDest && fileDest->IsOpen()) fileDest->Close();
}

std::int32_t ConversionJob::Init(TextType src, TextType dest) {
  iOwnCancelFlag = 0;
  pCancelFlag = &iOwnCancelFlag;
  iSrcType = src;
  iDestType = dest;
  inQueue.Clear();
  outQueue.Clear();
  m_lastStep.bLastUmlaut = 0;
  return 1;
}

// ---------------------------------------------------------------- endpoints

std::int32_t ConversionJob::OpenEndpoints(std::int32_t bInputOnly) {
  if (m_mode == Mode::Stream) {
    // Opened by the caller. A pass after the first one starts the source over again.
    if (m_streamUsed && !fileSrc->Rewind()) {
      Fail(ConversionStatus::Kind::OpenSource, fileSrc->LastError());
      return 0;
    }
    m_streamUsed = true;
    return 1;
  }
  if (m_mode != Mode::File) {
    pSrcCursor = pSrcBase;
    pDestCursor = pDestBase;
    return 1;
  }
  if (!fileSrc->Open(cstrSrcFile, OpenMode::Read)) {
    Fail(ConversionStatus::Kind::OpenSource, fileSrc->LastError());
    return 0;
  }
  if (bInputOnly == 1) return 1;

  if (fileDest->Open(cstrDestFile, OpenMode::Probe)) {
    fileDest->Close();
    if (!m_events->ReplaceTarget()) {
      fileSrc->Close();
      m_status = {ConversionStatus::Kind::Declined};
      return 0;
    }
  }
  if (fileDest->Open(cstrDestFile, OpenMode::Create)) return 1;
  fileSrc->Close();
  Fail(ConversionStatus::Kind::OpenTarget, fileDest->LastError());
  return 0;
}

std::int64_t ConversionJob::GetSourceSize() const {
  if (m_mode == Mode::Memory) return nSrcLength;
  return fileSrc ? fileSrc->Length() : 0;
}

std::uint32_t ConversionJob::ReadChunk(std::uint32_t n) {
  if (n == 0) return 0;
  // The bytes go straight to the free end of inQueue, after the compaction that appending
  // with Write would make.
  inQueue.Compact();
  const auto room = static_cast<std::uint32_t>(inQueue.TailRoom());
  if (n > room) n = room;
  const std::uint32_t got = m_transcoding ? ReadTranscoded(n) : ReadSource(inQueue.TailSpace(), n);
  inQueue.Commit(static_cast<std::int32_t>(got));
  return got;
}

// Up to n bytes of the source itself; fewer only at its end or when the read failed.
std::uint32_t ConversionJob::ReadSource(std::uint8_t* to, std::uint32_t n) {
  std::uint32_t got = 0;
  if (fileSrc) {
    got = fileSrc->Read(to, n);
    // A short read is the end of the text, unless the read failed.
    if (got < n && fileSrc->ReadFailed()) Fail(ConversionStatus::Kind::Read, fileSrc->LastError());
  } else {
    const auto left = static_cast<std::uint32_t>(nSrcLength - (pSrcCursor - pSrcBase));
    got = n > left ? left : n;
    if (got > 0) std::memcpy(to, pSrcCursor, got);
    pSrcCursor += got;
  }
  m_sourceRead += got;
  return got;
}

// Up to n bytes of the source through the transcoder into inQueue's free end; fewer only at
// the end of the source, when the read failed or when the transcoder failed.
std::uint32_t ConversionJob::ReadTranscoded(std::uint32_t n) {
  std::uint32_t got = 0;
  while (got < n && !m_transcodeFailed) {
    if (m_pendingAt < m_pending.size()) {
      const auto k = static_cast<std::uint32_t>(
          std::min<std::size_t>(n - got, m_pending.size() - m_pendingAt));
      std::memcpy(inQueue.TailSpace() + got, m_pending.data() + m_pendingAt, k);
      m_pendingAt += k;
      got += k;
      continue;
    }
    if (m_sourceDone) break;
    m_pending.clear();
    m_pendingAt = 0;
    m_raw.resize(kMaxTransfer);
    const std::uint32_t raw = ReadSource(m_raw.data(), kMaxTransfer);
    bool ok = m_transcoder.Feed(m_raw.data(), raw, m_pending);
    if (raw < static_cast<std::uint32_t>(kMaxTransfer)) {
      m_sourceDone = true;
      if (fileSrc && fileSrc->ReadFailed()) break;
      ok = ok && m_transcoder.Finish(m_pending);
    }
    // What came before the failing character is still converted.
    if (!ok) TakeTranscoderFailure();
  }
  return got;
}

std::uint32_t ConversionJob::WriteChunk(std::uint32_t n) {
  if (n == 0) return 0;
  // Written straight from the front of outQueue, then taken from it.
  const auto held = static_cast<std::uint32_t>(outQueue.GetCount());
  if (n > held) n = held;
  if (n > static_cast<std::uint32_t>(kMaxTransfer)) n = kMaxTransfer;
  const std::uint8_t* front = outQueue.Front();
  if (!fileDest) {
    // A job without a target region (made for autodetection) cannot take converted bytes.
    if (!pDestCursor) {
      outQueue.Discard(static_cast<std::int32_t>(n));
      return 0;
    }
    // Never past the region the caller gave: the run fails instead.
    if (m_bytesWritten + n > m_destCapacity) {
      outQueue.Discard(static_cast<std::int32_t>(n));
      m_writeFailed = true;
      m_status = {ConversionStatus::Kind::NoRoom};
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
    Fail(ConversionStatus::Kind::Write, fileDest->LastError());
  }
  return written;
}

// Closes the file endpoints after a pass; the target becomes the converted text only when the
// pass succeeded (`ok`), and otherwise stays as it was. Returns `ok`, 0 when the target could not
// be made the converted text.
std::int32_t ConversionJob::CloseEndpoints(std::int32_t ok) {
  // Stream endpoints belong to the job until it is destroyed.
  if (m_mode == Mode::File) {
    if (fileSrc && fileSrc->IsOpen()) fileSrc->Close();
    if (fileDest && fileDest->IsOpen()) {
      if (ok != 1) {
        fileDest->Close();
      } else if (!fileDest->Commit()) {
        Fail(ConversionStatus::Kind::Write, fileDest->LastError());
        ok = 0;
      }
    }
  }
  return ok;
}

// ---------------------------------------------------------------- events

void ConversionJob::SendStartMessages() { m_events->PassStarted(); }

// The end of a pass. A job that was never ready ends as such, unless the reason is known.
void ConversionJob::SendCompletion(std::int32_t ok) {
  if (ok != 1 && m_status.Ok()) m_status = {ConversionStatus::Kind::NotReady};
  m_events->PassEnded(ok == 1);
}

// After every step or bulk run: the caller's answer when `ask` (QueryPace says when), then
// the flag.
bool ConversionJob::CancelRequested(bool ask) {
  bool cancel = ask && m_events->CancelQuery();
  if (pCancelFlag && WaitUnlessCancelled(*pCancelFlag)) cancel = true;
  if (cancel && m_status.Ok()) m_status = {ConversionStatus::Kind::Cancelled};
  return cancel;
}

// The run fails for `status`: recorded, and told at once.
void ConversionJob::Fail(ConversionStatus status) {
  m_status = status;
  m_events->Failed(m_status);
}

// ---------------------------------------------------------------- driver

RuleContext ConversionJob::Context() const {
  return RuleContext{inQueue, outQueue, m_lastStep, iDestType};
}

std::int32_t ConversionJob::Convert() {
  if (m_mode == Mode::Push) return 0;
  m_status = {};
  if (m_repair && bReady == 1) {
    RepairSource();
    const std::int32_t ok = Converted();
    RestoreSource();
    return ok;
  }
  return Converted();
}

// Repair first: the source endpoint is read through a RepairedSource (unless the caller's
// already is one), a memory source is repaired into a text of the job's own.
void ConversionJob::RepairSource() {
  m_repairedChain = -1;
  m_repairedConfidence = 0;
  m_repairedLines = 0;
  m_unrepaired.clear();
  if (m_mode == Mode::Memory) {
    MangleProbe probe;
    probe.Feed(pSrcBase, static_cast<std::size_t>(nSrcLength));
    probe.Finish();
    m_repairedChain = probe.Result().chain;
    m_repairedConfidence = probe.Result().confidence;
    if (m_repairedChain < 0) return;
    MangleRepair repair(static_cast<std::size_t>(m_repairedChain));
    repair.Run(pSrcBase, static_cast<std::size_t>(nSrcLength), m_repairedText);
    m_repairedLines = repair.LinesRepaired();
    m_unrepaired = repair.Left();
    m_unrepairedBase = pSrcBase;
    m_unrepairedLength = nSrcLength;
    pSrcBase = pSrcCursor = m_repairedText.data();
    nSrcLength = static_cast<std::int32_t>(m_repairedText.size());
    return;
  }
  if (fileSrc && !fileSrc->Repairs())
    fileSrc = std::make_unique<RepairedSource>(std::move(fileSrc));
}

void ConversionJob::RestoreSource() {
  if (m_mode == Mode::Memory) {
    if (m_unrepairedBase) {
      pSrcBase = pSrcCursor = m_unrepairedBase;
      nSrcLength = m_unrepairedLength;
      m_unrepairedBase = nullptr;
    }
    return;
  }
  const auto* repaired = dynamic_cast<const RepairedSource*>(fileSrc.get());
  if (!repaired) return;
  m_repairedChain = repaired->Found().chain;
  m_repairedConfidence = repaired->Found().confidence;
  m_repairedLines = repaired->LinesRepaired();
  m_unrepaired = repaired->Left();
}

std::int32_t ConversionJob::Converted() {
  m_shownSrcType = TextTypes::Autodetect;
  const std::int32_t wasReady = bReady;
  bool probed = false;
  if (iSrcType == TextTypes::Autodetect) {
    // The detection passes consume bReady; the conversion pass gets it back. A job that was
    // never ready stays so (it has no endpoints to open). With nobody watching the passes,
    // the statistics pass ends as soon as the decision is settled.
    m_settle = !m_events->WantsProgress() && !m_events->QueriesCancel();
    DetectSourceType(&iSrcType);
    m_settle = false;
    bReady = wasReady;
    if (iSrcType == TextTypes::Autodetect || RefusesDetected()) return 0;
    m_shownSrcType = iSrcType;
    probed = true;
  } else if (wasReady == 1 && NeedsProbe()) {
    if (ProbePass() != 1) {
      bReady = 0;
      SendCompletion(0);
      return 0;
    }
    probed = true;
    // What the look found, as detection tells it (the form is the one given).
    m_detection = Detection();
    FillEvidence(m_detection);
    m_detection.type = iSrcType;
    if (m_probe.Binary()) {
      m_detection.kind = Detection::Kind::Binary;
    } else if (m_probe.Mixed()) {
      m_detection.kind = Detection::Kind::Mixed;
      m_detection.encoding = m_probe.CodePage();
      m_detection.mixedLine = m_probe.MixedLine();
    } else if (!m_probe.Ascii()) {
      m_detection.encoding = m_probe.Valid() ? TextTypes::UTF8 : m_probe.CodePage();
    }
  }
  if (wasReady == 1 && PlanStages(probed) != 1) {
    bReady = 0;
    SendCompletion(0);
    return 0;
  }
  const std::int32_t ok = bReady;
  bReady = 0;
  if (ok == 1 && !OpenEndpoints(0)) {
    SendCompletion(0);  // no pass start after a failed opening
    return 0;
  }
  return RunPass(false, ok);
}

bool ConversionJob::RefusesDetected() {
  if (!m_refuseUnknown || m_detection.kind != Detection::Kind::Unknown) return false;
  Fail(ConversionStatus::Kind::UnknownEncoding);
  bReady = 0;
  SendCompletion(0);
  return true;
}

// Whether the conversion must look at the whole source before it starts: a transliteration
// whose encoding is not named (its characters keep or change their encoding by it), and one
// named UTF-8 whose bytes pass into a UTF-8 target (they must be UTF-8).
bool ConversionJob::NeedsProbe() const {
  if (!IsTransliterationType(iSrcType)) return false;
  const bool intoUtf8 = iDestType == TextTypes::UTF8 ||
                        (IsTransliterationType(iDestType) && m_destEncoding == TextTypes::UTF8);
  // Only the letters change: the other bytes pass, so into UTF-8 they must be UTF-8.
  if (m_lettersOnly) return intoUtf8;
  if (m_srcEncoding == TextTypes::Autodetect) return true;
  return m_srcEncoding == TextTypes::UTF8 &&
         (intoUtf8 ||
          (IsTransliterationType(iDestType) && m_destEncoding == TextTypes::Autodetect));
}

// One pass over the whole source for its encoding (m_probe).
std::int32_t ConversionJob::ProbePass() {
  const bool plain = m_referencePath || PortableScans();
  auto fresh = [this, plain] {
    m_probe = EncodingProbe();
    m_probe.UsePlainScan(plain);
    m_tally = bulk::PairTally();
    m_tally.UsePlainScan(plain);
    m_mangle = MangleProbe();
    // Damage is looked for only in UTF-8 (FillEvidence), in the encoding look's own pass: once
    // a byte is not UTF-8, the look ends.
    m_probe.LookForDamage(&m_mangle);
  };
  fresh();
  if (m_mode != Mode::Memory && !OpenEndpoints(1)) return 0;
  // A large text that can be read at any offset is looked at in parts on several threads.
  const std::int64_t size = GetSourceSize();
  if (size > 0 && m_mode != Mode::Push &&
      LookInParts(SourceReadAt(static_cast<std::uint64_t>(size)), static_cast<std::uint64_t>(size),
                  std::thread::hardware_concurrency(), plain, m_probe, m_mangle,
                  m_settle ? &m_tally : nullptr)) {
    if (m_mode == Mode::File) fileSrc->Close();
    return 1;
  }
  fresh();
  auto look = [&](const std::uint8_t* p, std::size_t n) {
    m_probe.Feed(p, n);
    if (m_settle) m_tally.Feed(p, n);
  };
  if (m_mode == Mode::Memory) {
    // In pieces that stay in the cache between the looks.
    const auto length = static_cast<std::size_t>(nSrcLength);
    for (std::size_t at = 0; at < length; at += kMaxTransfer)
      look(pSrcBase + at, std::min<std::size_t>(kMaxTransfer, length - at));
    m_probe.Finish();
    m_mangle.Finish();
    return 1;
  }
  std::vector<std::uint8_t> buffer(kMaxTransfer);
  std::int32_t ok = 1;
  for (;;) {
    const std::uint32_t got = fileSrc->Read(buffer.data(), kMaxTransfer);
    look(buffer.data(), got);
    if (got == static_cast<std::uint32_t>(kMaxTransfer)) continue;
    if (fileSrc->ReadFailed()) {
      Fail(ConversionStatus::Kind::Read, fileSrc->LastError());
      ok = 0;
    }
    break;
  }
  m_probe.Finish();
  m_mangle.Finish();
  if (m_mode == Mode::File) fileSrc->Close();
  return ok;
}

// Decides, once the source type is known, in which encodings the text is read and written and
// whether it goes through the transcoder first. 0 when the source cannot be converted as it
// is: UTF-8 and 8-bit text mixed (without repair), a named UTF-8 that is none, or letters
// to be written (restored from a transliteration, or letters only) into ASCII, which has none.
std::int32_t ConversionJob::PlanStages(bool probed) {
  m_transcoding = false;
  const bool srcTranslit = IsTransliterationType(iSrcType);
  const bool destTranslit = IsTransliterationType(iDestType);
  const CodePageTable* destTable = CodePageTable::For(iDestType, m_codePage);
  if (destTable && destTable->AsciiOnly() && (srcTranslit || m_lettersOnly)) {
    Fail(ConversionStatus{ConversionStatus::Kind::NoForm});
    return 0;
  }
  TextType found = TextTypes::Autodetect;  // the encoding that the look at the text found
  if (probed && !m_probe.Ascii())
    found = m_probe.Valid() || m_probe.Mixed() ? TextTypes::UTF8 : m_probe.CodePage();
  TextType srcEnc = iSrcType;
  if (srcTranslit) srcEnc = m_srcEncoding != TextTypes::Autodetect ? m_srcEncoding : found;
  TextType destEnc = iDestType;
  if (destTranslit) destEnc = m_destEncoding != TextTypes::Autodetect ? m_destEncoding : srcEnc;
  m_usedSrcEncoding = srcEnc;
  m_usedDestEncoding = destEnc;
  if (!m_lettersOnly && !probed && srcTranslit && m_srcEncoding == TextTypes::Autodetect &&
      m_mode == Mode::Push) {
    // Pieces with no whole text to look at: UTF-8 where valid, Windows-1252 elsewhere, into
    // the target's encoding (a transliteration's own named one, or else UTF-8 unchanged).
    const TextType into = destTranslit ? m_destEncoding : iDestType;
    if (IsEncodingType(into)) BeginTranscoding(TextTypes::Autodetect, into, TextTypes::Autodetect);
    return 1;
  }
  // A text whose encoding nobody named, with UTF-8 lines and 8-bit lines: refused, or each
  // line from the encoding it is valid in, into the target's (UTF-8 for a transliteration
  // that names none).
  const bool named = srcTranslit && m_srcEncoding != TextTypes::Autodetect &&
                     m_shownSrcType == TextTypes::Autodetect;
  if (probed && m_probe.Mixed() && !named && !m_lettersOnly) {
    if (!m_repair) {
      ConversionStatus mixed{ConversionStatus::Kind::Mixed};
      mixed.line = m_probe.MixedLine();
      Fail(mixed);
      return 0;
    }
    const TextType into = IsEncodingType(destEnc) ? destEnc : TextTypes::UTF8;
    m_usedSrcEncoding = TextTypes::UTF8;
    m_usedDestEncoding = into;
    BeginTranscoding(TextTypes::UTF8, into, m_probe.CodePage());
    return 1;
  }
  // Bytes that would pass into UTF-8 but are not UTF-8.
  const bool passIntoUtf8 = m_lettersOnly && srcTranslit && destEnc == TextTypes::UTF8;
  if (probed && !m_probe.Valid() && (srcEnc == TextTypes::UTF8 || passIntoUtf8)) {
    if (m_unconvertible == Unconvertible::Fail) {
      ConversionStatus invalid{ConversionStatus::Kind::Invalid};
      invalid.offset = m_probe.InvalidOffset();
      invalid.line = m_probe.InvalidLine();
      invalid.column = m_probe.InvalidColumn();
      invalid.cp = m_probe.InvalidByte();
      Fail(invalid);
      return 0;
    }
    BeginTranscoding(TextTypes::UTF8, TextTypes::UTF8, TextTypes::Autodetect);
    return 1;
  }
  // Otherwise the transcoder runs where the two encodings differ.
  if (!m_lettersOnly && (srcTranslit || destTranslit) && IsEncodingType(srcEnc) &&
      IsEncodingType(destEnc) && srcEnc != destEnc)
    BeginTranscoding(srcEnc, destEnc, TextTypes::Autodetect);
  return 1;
}

// The source goes through the transcoder into `to`; a letter type then reaches the steps as
// the letters in `to`.
void ConversionJob::BeginTranscoding(TextType from, TextType to, TextType repairCodePage) {
  m_transcoding = true;
  m_transcoder.Begin(from, to, m_codePage, m_unconvertible, repairCodePage);
  if (m_shownSrcType == TextTypes::Autodetect) m_shownSrcType = iSrcType;
  if (!IsTransliterationType(iSrcType)) iSrcType = to;
}

std::int32_t ConversionJob::CollectStatistics(std::string* pText) {
  if (pText) pText->clear();
  if (m_mode == Mode::Push) return 0;
  m_status = {};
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
std::int32_t ConversionJob::RunPass(bool counting, std::int32_t ok) {
  m_bytesWritten = 0;
  m_writeFailed = false;
  SendStartMessages();
  m_sourceRead = 0;
  if (counting) {
    ResetCounters();
    m_utf8Evidence = Utf8Validator();
    m_bulk.BeginStatistics();
  } else {
    BeginConversion();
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
    const bool bulk =
        !m_referencePath && (counting || (IsValidType(iDestType) && IsValidType(iSrcType)));
    // A caller that is asked whether to stop: after the step that follows a refill, or once
    // the interval has passed.
    const bool asks = m_events->QueriesCancel();
    m_queryPace.Start();

    // Detection for a conversion that nobody watches stops once the rest of the text cannot
    // change the decision: at most as many pairs as begin in it can still count. The pairs
    // that begin in the bytes read so far are tallied as they come; of them, those in inQueue
    // (fewer than its bytes) are not judged yet.
    const bool settling = counting && m_settle && !m_transcoding;
    bulk::PairTally seen;
    seen.UsePlainScan(m_referencePath || PortableScans());
    auto settled = [&] {
      const bulk::PairTally::Tally& whole = m_tally.Counted();
      const bulk::PairTally::Tally& judged = seen.Counted();
      const auto held = static_cast<std::uint64_t>(inQueue.GetCount());
      auto left = [held](std::uint64_t all, std::uint64_t done) {
        return (all > done ? all - done : 0) + held;
      };
      bulk::PairTally::Tally rest;
      rest.vowels = left(whole.vowels, judged.vowels);
      rest.ss = left(whole.ss, judged.ss);
      rest.sz = left(whole.sz, judged.sz);
      return Settled(rest);
    };
    bool stopped = false;
    if (counting) m_countedBytes = 0;

    // With no percentages and no queries wanted, a large source that can be read at any offset
    // is counted in parts on two threads, and the loop below is not needed.
    const std::int32_t inParts =
        (counting && bulk && !settling && !m_events->WantsProgress() && !asks && known)
            ? CountInParts(total)
            : -1;
    if (inParts >= 0) {
      ok = inParts;
      m_countedBytes = total;
    } else if (settling && settled()) {
      // Settled by the letters alone: nothing to judge.
    } else {
      auto refill = [&] {
        if (endOfInput && inQueue.IsEmpty()) return true;
        if (settling && !endOfInput && settled()) {
          stopped = true;
          m_countedBytes = m_sourceRead - static_cast<std::uint64_t>(inQueue.GetCount());
          inQueue.Clear();
          endOfInput = true;
          return true;
        }
        const auto room = static_cast<std::uint32_t>(kInQueueCapacity - inQueue.GetCount());
        // A percentage at every refill while announced bytes are still to come.
        if (known && m_events->WantsProgress() && (read < total || !inQueue.IsEmpty()))
          m_events->Progress(
              static_cast<std::uint32_t>(std::min<std::uint64_t>(read / divisor, 100)));
        if (endOfInput) return true;
        // Through the transcoder the text has another length than the source: read on until
        // it ends.
        const std::uint32_t want = !m_transcoding && remaining > 0 && remaining < room
                                       ? static_cast<std::uint32_t>(remaining)
                                       : room;
        remaining -= std::min<std::uint64_t>(remaining, want);
        const std::uint32_t got = ReadChunk(want);
        if (got > 0) m_queryPace.Refilled();
        if (settling) seen.Feed(inQueue.Front() + inQueue.GetCount() - got, got);
        read = m_sourceRead;
        if (got < want) {
          if (fileSrc && fileSrc->ReadFailed()) return false;
          endOfInput = true;
        }
        return true;
      };
      auto flush = [&] {
        if (!counting) return WriteChunk(kFlushSize) == static_cast<std::uint32_t>(kFlushSize);
        outQueue.Discard(kFlushSize);
        return true;
      };
      ok = Drive(
          counting, bulk, false, refill, [&] { return endOfInput; }, flush,
          [&] { return CancelRequested(asks && m_queryPace.Due()); });
      if (counting && !stopped) m_countedBytes = m_sourceRead;
    }
    if (settling && ok == 1) {
      // The letters of the whole text, as a pass to its end counts them.
      const bulk::PairTally::Tally& whole = m_tally.Counted();
      nCountDos = static_cast<std::uint32_t>(whole.rows[0]);
      nCountWindows = static_cast<std::uint32_t>(whole.rows[1]);
      nCountMac = static_cast<std::uint32_t>(whole.rows[2]);
    }
  }

  if (!counting && ok == 1 && m_transcodeFailed) {
    // The text up to the character that the transcoder failed on is converted; the run fails.
    Fail(m_status);
    ok = 0;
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

// The one loop of every pass, over the whole source or over pushed pieces: refill() brings more
// source bytes when inQueue runs low (false: a read failed), ended() says that no more will
// come; with `waits`, the loop returns when fewer than kRefillThreshold bytes are held and more
// may come (a step then sees as much ahead as in a whole run). After every advance, flush()
// hands on target bytes once outQueue holds kFlushThreshold (false: a write failed), and
// stop() may end the pass. 1, or 0 when the pass failed or was stopped.
template <typename Refill, typename Ended, typename Flush, typename Stop>
std::int32_t ConversionJob::Drive(bool counting, bool bulk, bool waits, Refill&& refill,
                                  Ended&& ended, Flush&& flush, Stop&& stop) {
  std::int32_t ok = 1;
  for (;;) {
    if (inQueue.GetCount() < kRefillThreshold && !refill()) return 0;
    if (inQueue.IsEmpty() && ended()) return ok;
    if (waits && inQueue.GetCount() < kRefillThreshold && !ended()) return ok;
    if (Advance(counting, bulk) != 1) ok = 0;
    if (outQueue.GetCount() >= kFlushThreshold && !flush()) return 0;
    if (stop()) ok = 0;
    if (ok != 1) return ok;
  }
}

// The next steps of a pass over what inQueue holds: many at once where `bulk` allows, else one.
// A bulk run never makes so many steps that a refill or a flush would come at another place
// than after single steps: it leaves kRefillThreshold - 1 bytes (one fewer when a pair
// straddles the limit, as a single step would) and stops right after the step that brings
// outQueue to the flush threshold. 1, or 0 when a step failed.
std::int32_t ConversionJob::Advance(bool counting, bool bulk) {
  const std::int32_t bulkRoom = inQueue.GetCount() - (kRefillThreshold - 1);
  std::int32_t taken = 0;
  if (bulk && bulkRoom > 0) {
    if (counting) {
      bulk::Counts counts;
      taken = m_bulk.Count(bulkRoom, counts, m_utf8Evidence);
      AddCounts(counts);
    } else {
      taken = m_bulk.Convert(bulkRoom);
    }
  }
  if (taken > 0) return 1;
  return counting ? CountStep() : ConvertStep();
}

// ---------------------------------------------------------------- push mode

// A transliteration may go through the transcoder (a code-page byte becomes up to three bytes of
// UTF-8), and a stand-in is up to four bytes for one; otherwise MaxGrowth holds.
std::size_t ConversionJob::OutputBound(TextType src, TextType dest, bool lettersOnly,
                                       Unconvertible u, std::size_t n) {
  std::size_t growth = static_cast<std::size_t>(
      MaxGrowth(src == TextTypes::Autodetect ? TextTypes::DOS : src, dest));
  const bool mayTranscode =
      !lettersOnly &&
      (IsTransliterationType(src) || IsTransliterationType(dest) || src == TextTypes::Autodetect);
  if (mayTranscode || u == Unconvertible::Substitute)
    growth = std::max<std::size_t>(growth, CharacterEncoder::kMaxBytes);
  return growth * n;
}

std::size_t ConversionJob::PushOutputBound(std::size_t n) {
  // What is held back from the call before (fewer than kRefillThreshold source bytes and
  // kRefillThreshold target bytes) comes out together with this call's bytes. The transcoder
  // holds back at most the three bytes of a cut UTF-8 sequence; it and a stand-in each write
  // up to four bytes for one.
  PreparePush();
  std::size_t growth = static_cast<std::size_t>(MaxGrowth(iSrcType, iDestType));
  if (m_unconvertible == Unconvertible::Substitute)
    growth = std::max<std::size_t>(growth, CharacterEncoder::kMaxBytes);
  if (m_transcoding) growth *= Transcoder::kMaxGrowth;
  return growth * (n + kRefillThreshold + (m_transcoding ? 3 : 0)) + kRefillThreshold;
}

// Before the first push: the stages (a push job has no whole text to look at, so only named
// encodings count) and the conversion's forms.
void ConversionJob::PreparePush() {
  if (m_pushBegun || m_mode != Mode::Push || bReady != 1) return;
  m_pushBegun = true;
  PlanStages(false);
  BeginConversion();
}

std::int32_t ConversionJob::Feed(const std::uint8_t* p, std::size_t n, std::uint8_t* out,
                                 std::size_t room, std::size_t* written) {
  return Push(p, n, false, out, room, written);
}

std::int32_t ConversionJob::Finish(std::uint8_t* out, std::size_t room, std::size_t* written) {
  return Push(nullptr, 0, true, out, room, written);
}

// The driver's loop turned inside out: the source comes from the caller's piece instead of
// reads, and the steps stop where a refill would be needed, until the next piece. So every
// step sees at least kRefillThreshold bytes ahead, or everything up to the end of the text,
// as in a whole run, and the target bytes are the same. Target bytes go out as soon as they
// are not needed for the rules' look behind.
std::int32_t ConversionJob::Push(const std::uint8_t* p, std::size_t n, bool finishing,
                                 std::uint8_t* out, std::size_t room, std::size_t* written) {
  *written = 0;
  if (m_mode != Mode::Push || bReady != 1) return 0;
  if (room < PushOutputBound(n)) return -1;
  if (m_transcoding) {
    // The piece goes through the transcoder first; the steps take its bytes instead.
    m_pending.clear();
    bool ok = m_transcoder.Feed(p, n, m_pending);
    if (ok && finishing) ok = m_transcoder.Finish(m_pending);
    if (!ok) {
      TakeTranscoderFailure();
      finishing = true;  // what came before the failure is converted and written
    }
    p = m_pending.data();
    n = m_pending.size();
  }
  auto drain = [&](std::int32_t keep) {
    const std::int32_t k = outQueue.GetCount() - keep;
    if (k <= 0) return;
    std::memcpy(out + *written, outQueue.Front(), static_cast<std::size_t>(k));
    *written += static_cast<std::size_t>(k);
    outQueue.Discard(k);
  };
  std::size_t at = 0;
  auto refill = [&] {
    if (at == n) return true;
    inQueue.Compact();
    const std::size_t take =
        std::min<std::size_t>(static_cast<std::size_t>(inQueue.TailRoom()), n - at);
    std::memcpy(inQueue.TailSpace(), p + at, take);
    inQueue.Commit(static_cast<std::int32_t>(take));
    at += take;
    if (!m_transcoding) m_sourceRead += take;
    return true;
  };
  auto flush = [&] {
    drain(kRefillThreshold);
    return true;
  };
  if (Drive(
          false, !m_referencePath, true, refill, [&] { return finishing && at == n; }, flush,
          [] { return false; }) != 1) {
    bReady = 0;
    drain(0);
    return 0;
  }
  drain(finishing ? 0 : kRefillThreshold);
  if (finishing) bReady = 0;
  return m_transcodeFailed ? 0 : 1;
}

// ---------------------------------------------------------------- bulk steps

// Reads of the source at any offset, for the passes in parts: a file's own, or a copy out of
// a memory block of `total` bytes.
PartCounter::ReadAtFn ConversionJob::SourceReadAt(std::uint64_t total) const {
  if (fileSrc) {
    const IEndpointFile* file = fileSrc.get();
    return [file](std::uint64_t at, std::uint8_t* buffer, std::uint32_t n) {
      return file->ReadAt(at, buffer, n);
    };
  }
  const std::uint8_t* base = pSrcBase;
  return [base, total](std::uint64_t at, std::uint8_t* buffer, std::uint32_t n) -> std::int64_t {
    if (at > total) return -1;
    const std::uint64_t got = std::min<std::uint64_t>(n, total - at);
    std::memcpy(buffer, base + at, static_cast<std::size_t>(got));
    return static_cast<std::int64_t>(got);
  };
}

// The statistics pass in parts on two threads (see bulk::BulkRuns::CountInParts), over a file
// or a memory block of `total` bytes.
std::int32_t ConversionJob::CountInParts(std::uint64_t total) {
  bulk::Counts counts;
  const std::int32_t result = m_bulk.CountInParts(SourceReadAt(total), total, iDestType,
                                                  pCancelFlag, counts, m_utf8Evidence);
  AddCounts(counts);
  return result;
}

// Before a conversion pass: the full table of the code page on the other side of a conversion
// to or from UTF-8, the forms of a code-page source's bytes, and the runs' forms for this pair
// of types. Between two code pages every character converts, unless only the letters are to.
void ConversionJob::BeginConversion() {
  m_table = CodePageTable::For(iSrcType == TextTypes::UTF8 ? iDestType : iSrcType, m_codePage);
  m_emitter.Begin(iDestType, m_table, m_unconvertible);
  m_trackPosition = false;
  if (IsCodePageType(iSrcType)) {
    // Into ASCII (a transliteration's other characters too) every byte from 0x80 up goes
    // through the encoder, even between two names of one type.
    const TextType destEnc = IsTransliterationType(iDestType) ? m_usedDestEncoding : iDestType;
    const CodePageTable* asciiTable = CodePageTable::For(destEnc, m_codePage);
    const bool toAscii = asciiTable && asciiTable->AsciiOnly();
    const bool reencode = iDestType == TextTypes::UTF8 || toAscii ||
                          (IsCodePageType(iDestType) && iDestType != iSrcType && !m_lettersOnly);
    const CodePageTable* srcTable = CodePageTable::For(iSrcType, m_codePage);
    if (toAscii)
      m_formEncoder.Begin(destEnc, asciiTable, m_unconvertible);
    else
      m_formEncoder.Begin(iDestType, CodePageTable::For(iDestType, m_codePage), m_unconvertible);
    m_forms.Build(iSrcType, iDestType, srcTable, reencode ? &m_formEncoder : nullptr);
    // The position of a byte that fails is found by reading the source again where it can be
    // read again; otherwise the runs follow it.
    m_trackPosition = m_forms.anyFails && !CanReadSourceAgain();
  }
  m_pending.clear();
  m_pendingAt = 0;
  m_sourceDone = false;
  m_transcodeFailed = false;
  m_bulk.BeginConversion(iSrcType, iDestType, IsCodePageType(iSrcType) ? &m_forms : nullptr,
                         &m_emitter, m_trackPosition, m_restore.capitals, !m_restore.rulesOnly);
}

// Adds the counts of a bulk run or of the parts to the job's counters.
void ConversionJob::AddCounts(const bulk::Counts& counts) {
  nCountDos += counts.dos;
  nCountWindows += counts.windows;
  nCountMac += counts.mac;
  nCountSs += counts.ss;
  nCountSz += counts.sz;
}

// The verdict on the pair at the front of inQueue. Restoring into UTF-8, the rules see the text
// in its Windows form, so every pair is decided as when restoring into Windows. The restore
// options come on top: a word on the keep list keeps its pairs, a pair in a word of capitals
// is judged in that word written with a capital first letter, and a Swiss text has no ß.
PairVerdict ConversionJob::JudgeConvertPair() {
  const RuleContext c =
      iDestType == TextTypes::UTF8 ? m_windowsView.Of(inQueue, outQueue, m_lastStep) : Context();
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
bool ConversionJob::WordIsKept() const {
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
  return m_restore.keep->Contains(std::string_view(reinterpret_cast<const char*>(word),
                                                   static_cast<std::size_t>(before + after)));
}

// Whether the pair at the front of inQueue lies in an address or a file name, whose pairs stay
// whatever the rules say. Not part of JudgeConvertPair: a remembered verdict holds for every
// pair in the same word, and the token around it may differ.
bool ConversionJob::PairInAddress() const {
  static_assert(kRefillThreshold > AddressToken::kReach + 1 &&
                    kFlushThreshold - kFlushSize > AddressToken::kReach + 1,
                "the queues hold a token's reach on both sides of a pair");
  const std::int32_t held = outQueue.GetCount();
  return AddressToken::Holds(outQueue.Front() + held, held, inQueue.Front(), inQueue.GetCount());
}

PairCount ConversionJob::JudgeCountPair() { return OfferCountPair(Context()); }

void ConversionJob::FailOnCharacter(ConversionStatus::Kind kind, char32_t cp) {
  ConversionStatus status{kind};
  status.offset = m_sourceRead - static_cast<std::uint64_t>(inQueue.GetCount());
  status.line = m_emitter.Line();
  status.column = m_emitter.Column() + 1;
  status.cp = cp;
  Fail(status);
}

// The transcoder stopped on a character: the run fails on it once the text before it is
// converted.
void ConversionJob::TakeTranscoderFailure() {
  const Transcoder::Failure& f = m_transcoder.LastFailure();
  m_status = {f.invalid ? ConversionStatus::Kind::Invalid : ConversionStatus::Kind::Unmappable};
  m_status.offset = f.offset;
  m_status.line = f.line;
  m_status.column = f.column;
  m_status.cp = f.cp;
  m_transcodeFailed = true;
}

// Whether the source can be read again from its start (a memory block, a regular file).
bool ConversionJob::CanReadSourceAgain() const {
  if (m_mode == Mode::Push) return false;
  if (m_mode == Mode::Memory) return pSrcBase != nullptr;
  std::uint8_t none = 0;
  return fileSrc && fileSrc->ReadAt(0, &none, 0) >= 0;
}

// Line and column (in bytes, as a code page has them) of the source byte at status->offset,
// read again from the start.
void ConversionJob::PositionInSource(ConversionStatus* status) const {
  const std::uint64_t offset = status->offset;
  std::uint64_t lines = 0;
  std::uint64_t lineStart = 0;
  auto look = [&](const std::uint8_t* p, std::uint64_t at, std::size_t n) {
    lines += CountNewlines(p, n);
    if (const void* nl = ::memrchr(p, '\n', n))
      lineStart = at + static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(nl) - p) + 1;
  };
  if (m_mode == Mode::Memory) {
    look(pSrcBase, 0, static_cast<std::size_t>(offset));
  } else {
    std::vector<std::uint8_t> buffer(kMaxTransfer);
    for (std::uint64_t at = 0; at < offset;) {
      const auto want =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(kMaxTransfer, offset - at));
      const std::int64_t got = fileSrc->ReadAt(at, buffer.data(), want);
      if (got <= 0) return;  // the position stays unknown (0)
      look(buffer.data(), at, static_cast<std::size_t>(got));
      at += static_cast<std::uint64_t>(got);
    }
  }
  status->line = lines + 1;
  status->column = offset - lineStart + 1;
}

// ---------------------------------------------------------------- steps

std::int32_t ConversionJob::ConvertStep() {
  std::int32_t index = -1;
  bool stands = false;
  bool capital = false;
  if (iSrcType == TextTypes::UTF8) {
    if (!IsValidType(iDestType)) return 0;
    const auto n = static_cast<std::size_t>(inQueue.GetCount());
    const utf8::Unit u = utf8::ReadUnit(inQueue.Front(), n);
    std::uint8_t form[4];
    const std::int32_t len = m_emitter.Emit(inQueue.Front(), u, form);
    if (len < 0) {
      FailOnCharacter(
          u.valid ? ConversionStatus::Kind::Unmappable : ConversionStatus::Kind::Invalid,
          u.valid ? u.cp : inQueue.PeekFront());
      return 0;
    }
    for (int k = 0; k < u.length; ++k) inQueue.Pop();
    for (int k = 0; k < len; ++k) outQueue.Push(form[k]);
    m_lastStep.Step(u.letter >= 0, u.letter);
    return 1;
  }
  if (IsCodePageType(iSrcType)) {
    const std::uint8_t b = inQueue.PeekFront();
    const CodePageForms::Form& f = m_forms.forms[b];
    if (f.index >= 0 && f.len == 0) {  // a letter that the target type has no form for
      m_status = {ConversionStatus::Kind::NoForm};
      return 0;
    }
    if (f.fails) {
      const char32_t cp = CodePageTable::For(iSrcType, m_codePage)->ToUnicode(b);
      if (m_trackPosition) {
        FailOnCharacter(ConversionStatus::Kind::Unmappable, cp);
      } else {
        ConversionStatus status{ConversionStatus::Kind::Unmappable};
        status.offset = m_sourceRead - static_cast<std::uint64_t>(inQueue.GetCount());
        status.cp = cp;
        PositionInSource(&status);
        Fail(status);
      }
      return 0;
    }
    inQueue.Pop();
    if (m_trackPosition) m_emitter.Advance(&b, 1);
    m_lastStep.Step(f.index >= 0, f.index);
    for (int k = 0; k < f.len; ++k) outQueue.Push(f.bytes[k]);
    return 1;
  }
  if (IsTransliterationType(iSrcType)) {
    const PairVerdict v = JudgeConvertPair();
    index = v.index;
    stands = v.stands && !(!m_restore.rulesOnly && PairInAddress());
    capital = v.capital;
    if (stands) {
      inQueue.Pop();
      inQueue.Pop();
    }
  } else {
    return 0;
  }
  m_lastStep.Step(stands, index);
  if (!stands) {
    outQueue.Push(inQueue.Pop());
    return 1;
  }
  const std::string_view form = VerdictForm({index, stands, capital}, iDestType);
  if (form.empty()) return 0;
  for (char ch : form) outQueue.Push(static_cast<std::uint8_t>(ch));
  return 1;
}

std::int32_t ConversionJob::CountStep() {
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
  m_lastStep.Step(met || pair.stands, met || pair.stands ? index : -1);
  return 1;
}

// ---------------------------------------------------------------- autodetection

void ConversionJob::ResetCounters() {
  nCountDos = nCountWindows = nCountMac = nCountSs = nCountSz = 0;
}

std::int32_t ConversionJob::DetectSourceType(TextType* pType) {
  if (pType) *pType = TextTypes::Autodetect;
  const std::int32_t result = Detect(nullptr);
  if (result == 1 && pType) *pType = m_detection.type;
  return result;
}

// The look at the encoding first, then the statistics pass (which consumes bReady).
std::int32_t ConversionJob::Detect(Detection* pDetection) {
  m_detection = Detection();
  m_status = {};
  const std::int32_t wasReady = bReady;
  std::int32_t result = wasReady == 1 ? ProbePass() : 1;
  if (result != 1) {
    bReady = 0;
    SendCompletion(0);
  } else {
    result = CollectStatistics(nullptr);
  }
  if (result == 1) Decide();
  if (pDetection) *pDetection = m_detection;
  return result;
}

// What the look at the encoding found, and the damage of a wrong reading in a UTF-8 text.
void ConversionJob::FillEvidence(Detection& d) const {
  m_probe.FillEvidence(d);
  if (!m_probe.Utf8()) return;
  d.mangleChain = m_mangle.Result().chain;
  d.mangleConfidence = m_mangle.Result().confidence;
}

// Both answers from the counts and the encoding evidence. Where the text is no UTF-8 and the
// letters of a code page outnumber the pairs, the counting rule decides as it always did;
// otherwise the encoding of the other characters comes from the evidence.
void ConversionJob::Decide() {
  Detection& d = m_detection;
  FillEvidence(d);
  const std::uint32_t halfSs = nCountSs / 2;
  const std::uint32_t halfSz = nCountSz / 2;
  const TextType pairs = nCountSz > nCountSs ? TextTypes::StandardSz : TextTypes::StandardSs;
  auto confidence = [&](std::uint64_t won, std::uint64_t letters) {
    const std::uint64_t total = letters + halfSs + halfSz;
    return total == 0 ? 0 : static_cast<std::int32_t>(100 * won / total);
  };
  const bool utf8 = m_detectUtf8 && m_probe.Utf8();
  if (utf8) {
    const std::uint64_t letters = m_probe.Utf8Letters();
    const bool lettersWin =
        (letters > halfSs && letters > halfSz) || (nCountSs == 0 && nCountSz == 0);
    d.type = lettersWin ? TextTypes::UTF8 : pairs;
    d.encoding = TextTypes::UTF8;
    const std::uint64_t total = letters + halfSs + halfSz;
    d.confidence =
        total == 0 ? 100 : confidence(lettersWin ? letters : std::max(halfSs, halfSz), letters);
  } else {
    // The counting rule over the code pages' letters and the pairs.
    TextType type = pairs;
    if (nCountDos > nCountWindows && nCountDos > halfSs && nCountDos > halfSz &&
        nCountDos > nCountMac)
      type = TextTypes::DOS;
    else if (nCountWindows > nCountDos && nCountWindows > halfSs && nCountWindows > halfSz &&
             nCountWindows > nCountMac)
      type = TextTypes::Windows;
    else if (nCountMac > nCountDos && nCountMac > nCountWindows && nCountMac > halfSs &&
             nCountMac > halfSz)
      type = TextTypes::MacOS;
    d.type = type;
    const std::uint32_t letters = std::max({nCountDos, nCountWindows, nCountMac});
    d.confidence = confidence(IsCodePageType(type) ? letters : std::max(halfSs, halfSz), letters);
    if (IsCodePageType(type))
      d.encoding = type;
    else if (!m_probe.Ascii())
      d.encoding = m_probe.CodePage();
  }
  d.kind = Detection::Kind::Text;
  const std::int32_t foreign = utf8 || m_probe.Binary() ? -1 : m_probe.Foreign();
  if (m_probe.Utf16()) {
    // UTF-16 holds NUL bytes, but it is a text: of no form that this program reads.
    d.kind = Detection::Kind::Unknown;
    d.encoding = TextTypes::Autodetect;
    d.confidence = 100;
  } else if (m_probe.Binary()) {
    d.kind = Detection::Kind::Binary;
    d.encoding = TextTypes::Autodetect;
  } else if (m_detectUtf8 && m_probe.Mixed()) {
    d.kind = Detection::Kind::Mixed;
    d.encoding = m_probe.CodePage();
    d.mixedLine = m_probe.MixedLine();
  } else if (m_probe.Ascii() && nCountSs == 0 && nCountSz == 0) {
    d.kind = Detection::Kind::Ascii;
    d.encoding = TextTypes::Autodetect;
  } else if (foreign >= 0) {
    d.kind = Detection::Kind::Unknown;
    d.encoding = TextTypes::Autodetect;
    d.confidence = foreign;
  }
}

// Whether the counts so far, with the code-page letters of the whole text, lead to the
// decision that the whole text leads to, however many of at most `rest` further pairs count:
// the vowel pairs for both transliterations, "ss" and "sz" for one each.
bool ConversionJob::Settled(const bulk::PairTally::Tally& rest) const {
  const std::uint64_t ss = nCountSs;
  const std::uint64_t sz = nCountSz;
  const std::uint64_t mostSs = ss + rest.vowels + rest.ss;
  const std::uint64_t mostSz = sz + rest.vowels + rest.sz;
  // A text without 8-bit bytes is plain ASCII only while no pair counts at all.
  if (m_probe.Ascii() && ss == 0 && sz == 0 && mostSs + mostSz > 0) return false;
  // Between the transliterations, "sz" wins with more hits than "ss".
  const bool pairsSettled = sz > ss + rest.ss || sz + rest.sz <= ss;
  // Letters win when they outnumber half of each count, and can no longer once they do not
  // outnumber half of what is counted already.
  auto letters = [&](std::uint64_t n) {
    if (n > mostSs / 2 && n > mostSz / 2) return true;
    if (n <= ss / 2 || n <= sz / 2) return pairsSettled;
    return false;
  };
  if (m_detectUtf8 && m_probe.Utf8()) {
    if (mostSs == 0 && mostSz == 0) return true;
    if (ss == 0 && sz == 0 &&
        !(m_probe.Utf8Letters() > mostSs / 2 && m_probe.Utf8Letters() > mostSz / 2))
      return false;
    return letters(m_probe.Utf8Letters());
  }
  // The code page with the most letters, if one has more than each other.
  const std::uint64_t* rows = m_tally.Counted().rows;
  for (int row = 0; row < 3; ++row)
    if (rows[row] > rows[(row + 1) % 3] && rows[row] > rows[(row + 2) % 3])
      return letters(rows[row]);
  return pairsSettled;
}

std::string ConversionJob::StatisticsText() const {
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
