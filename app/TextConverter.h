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
  CTextConverter(const char* srcFile, TextType srcType, const char* destFile, TextType destType,
                 WindowHandle progressWnd, WindowHandle notifyWnd);
  // Memory mode (no message boxes). The job becomes ready only when src is not null. dest
  // may be null when only autodetection runs; otherwise it must hold at least
  // MaxGrowth(srcType, destType) * srcLength bytes, or what SetDestCapacity says.
  CTextConverter(const std::uint8_t* src, std::int32_t srcLength, TextType srcType,
                 std::uint8_t* dest, TextType destType, WindowHandle progressWnd,
                 WindowHandle notifyWnd);
  // Stream mode: file mode over two endpoints that the caller has already opened.
  CTextConverter(std::unique_ptr<IEndpointFile> src, TextType srcType,
                 std::unique_ptr<IEndpointFile> dest, TextType destType, WindowHandle progressWnd,
                 WindowHandle notifyWnd);

 private:
  WindowEvents m_windows;
};

}  // namespace zv
