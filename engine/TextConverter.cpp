#include "engine/TextConverter.h"

#include <cstring>
#include <new>

#include "engine/restore/PairSteps.h"
#include "engine/restore/RuleContext.h"
#include "res/StringTable.h"

namespace zv {

namespace {
std::string Text(int id) { return std::string(res::String(id)); }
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
  pIoBuffer.reset(new (std::nothrow) std::uint8_t[kIoBufferSize]);
  if (!pIoBuffer) return 0;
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
      EngineHost().ShowError(Text(res::IDS_OPEN_SOURCE_FAILED) + cstrSrcFile);
      return 0;
    }
    m_streamUsed = true;
    return 1;
  }
  if (iSrcMode == 0) {
    if (!fileSrc->Open(cstrSrcFile, OpenMode::Read)) {
      EngineHost().ShowError(Text(res::IDS_OPEN_SOURCE_FAILED) + cstrSrcFile);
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
                         "\n\nAusgabedatei:\n\t" + cstrDestFile);
  return 0;
}

std::int64_t CTextConverter::GetSourceSize() const {
  if (iSrcMode == 1) return nSrcLength;
  return fileSrc ? fileSrc->Length() : 0;
}

std::uint32_t CTextConverter::ReadChunk(std::uint32_t n) {
  if (n == 0) return 0;
  if (n > static_cast<std::uint32_t>(kIoBufferSize)) n = kIoBufferSize;
  std::uint32_t got = 0;
  if (iSrcMode == 0) {
    got = fileSrc->Read(pIoBuffer.get(), n);
    // A source of unknown length ends with a short read; anything else is a read error.
    if (got < n && GetSourceSize() >= 0)
      EngineHost().ShowError(Text(res::IDS_READ_FAILED) + cstrSrcFile);
  } else {
    const auto left = static_cast<std::uint32_t>(nSrcLength - (pSrcCursor - pSrcBase));
    got = n > left ? left : n;
    if (got > 0) std::memcpy(pIoBuffer.get(), pSrcCursor, got);
    pSrcCursor += got;
  }
  inQueue.Write(pIoBuffer.get(), static_cast<std::int32_t>(got));
  return got;
}

std::uint32_t CTextConverter::WriteChunk(std::uint32_t n) {
  if (n == 0) return 0;
  n = outQueue.Read(pIoBuffer.get(), n > static_cast<std::uint32_t>(kIoBufferSize) ? kIoBufferSize : n);
  if (iDestMode == 1) {
    // A job without a target region (made for autodetection) cannot take converted bytes.
    if (!pDestCursor) return 0;
    std::memcpy(pDestCursor, pIoBuffer.get(), n);
    pDestCursor += n;
    m_bytesWritten += n;
    return n;
  }
  const std::int64_t before = fileDest->Position();
  fileDest->Write(pIoBuffer.get(), n);
  const std::int64_t after = fileDest->Position();
  const auto written = static_cast<std::uint32_t>(after - before);
  m_bytesWritten += written;
  if (written != n) EngineHost().ShowError(Text(res::IDS_WRITE_FAILED) + cstrDestFile);
  return written;
}

std::int32_t CTextConverter::CloseEndpoints() {
  // Stream endpoints belong to the job until it is destroyed.
  if (iSrcMode == 0 && !m_streamMode) {
    if (fileSrc && fileSrc->IsOpen()) fileSrc->Close();
    if (fileDest && fileDest->IsOpen()) fileDest->Close();
  }
  return 1;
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
  if (pCancelFlag && *pCancelFlag != 0) cancel = true;
  return cancel;
}

// ---------------------------------------------------------------- driver

RuleContext CTextConverter::Context() const {
  return RuleContext{inQueue, outQueue, bLastUmlaut, iLastUmlaut, iDestType};
}

std::int32_t CTextConverter::Convert() {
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
  SendStartMessages();
  if (counting) ResetCounters();

  if (ok == 1) {
    const std::int64_t size = GetSourceSize();
    const bool known = size >= 0;
    const std::uint64_t total = known ? static_cast<std::uint64_t>(size) : 0;
    const std::uint64_t divisor = (total + kRefillThreshold) / 100;
    std::uint64_t remaining = total;
    std::uint64_t read = 0;
    std::uint64_t consumed = 0;
    bool endOfInput = false;

    while (known ? consumed != total : !(endOfInput && inQueue.IsEmpty())) {
      std::uint32_t want = 0;
      if (inQueue.GetCount() < kRefillThreshold) {
        const auto room = static_cast<std::uint32_t>(kInQueueCapacity - inQueue.GetCount());
        if (known) {
          want = remaining < room ? static_cast<std::uint32_t>(remaining) : room;
          remaining -= want;
          if (hProgressWnd)
            EngineHost().SendToWindow(hProgressWnd, Msg::PBM_SETPOS,
                                      static_cast<std::uint32_t>(read / divisor), 0);
        } else if (!endOfInput) {
          want = room;
        }
      }
      const std::uint32_t got = ReadChunk(want);
      read += got;
      if (known) {
        if (read + remaining != total) {
          ok = 0;
          break;
        }
      } else if (got < want) {
        endOfInput = true;
        if (inQueue.IsEmpty()) break;
      }

      const std::int32_t heldBefore = inQueue.GetCount();
      if ((counting ? CountStep() : ConvertStep()) != 1) ok = 0;
      consumed += static_cast<std::uint64_t>(heldBefore - inQueue.GetCount());

      if (outQueue.GetCount() >= kFlushThreshold) {
        if (counting) {
          outQueue.Read(pIoBuffer.get(), kFlushSize);
        } else if (WriteChunk(kFlushSize) != static_cast<std::uint32_t>(kFlushSize)) {
          ok = 0;
          break;
        }
      }
      if (CancelRequested()) ok = 0;
      if (ok != 1) break;
    }
  }

  if (counting) {
    outQueue.Clear();
  } else {
    // The final flush runs after a cancel or a failure too: the target keeps what was converted.
    const auto held = static_cast<std::uint32_t>(outQueue.GetCount());
    if (WriteChunk(held) < held) ok = 0;
  }
  CloseEndpoints();
  SendCompletion(ok);
  return ok;
}

// ---------------------------------------------------------------- steps

std::int32_t CTextConverter::ConvertStep() {
  std::int32_t index = -1;
  bool stands = false;
  if (IsCodePageType(iSrcType)) {
    index = LookupCodePage(iSrcType, inQueue.PeekFront());
    if (index >= 0) {
      inQueue.Pop();
      stands = true;
    }
  } else if (IsTransliterationType(iSrcType)) {
    const PairVerdict v = OfferConvertPair(Context(), iSrcType);
    index = v.index;
    stands = v.stands;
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
  const std::string_view form = TargetForm(iDestType, index);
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
