// The conversion job as the dialog, the batch run and the automation object create it: with a
// progress window and a notify window, and the program's message boxes on failure. A thin
// shell over the engine's ConversionJob, which does the work and returns its status.
#pragma once

#include <memory>

#include "app/WindowEvents.h"
#include "engine/ConversionJob.h"

namespace zv {

class CTextConverter : public ConversionJob {
 public:
  // File mode. The job becomes ready only when both paths are given and non-empty.
  CTextConverter(const char* pszSrcFile, TextType iSrcType, const char* pszDestFile, TextType iDestType,
                 WindowHandle hProgressWnd, WindowHandle hNotifyWnd);
  // Memory mode (no message boxes). The job becomes ready only when pSrc is not null. pDest
  // may be null when only autodetection runs; otherwise it must hold at least
  // MaxGrowth(iSrcType, iDestType) * nSrcLength bytes, or what SetDestCapacity says.
  CTextConverter(const std::uint8_t* pSrc, std::int32_t nSrcLength, TextType iSrcType, std::uint8_t* pDest,
                 TextType iDestType, WindowHandle hProgressWnd, WindowHandle hNotifyWnd);
  // Stream mode: file mode over two endpoints that the caller has already opened.
  CTextConverter(std::unique_ptr<IEndpointFile> src, TextType iSrcType, std::unique_ptr<IEndpointFile> dest,
                 TextType iDestType, WindowHandle hProgressWnd, WindowHandle hNotifyWnd);

 private:
  WindowEvents m_windows;
};

}  // namespace zv
