/*
 * Builds a ConversionJob for files, memory or open endpoints and attaches a WindowEvents to it, so
 * that the job's events reach the two windows. Only the memory constructor passes false for the
 * boxes, which keeps its failures silent.
 */
#include "app/TextConverter.h"

#include <utility>

namespace zv {

CTextConverter::CTextConverter(const char* srcFile, TextType srcType, const char* destFile,
                               TextType destType, WindowHandle progressWnd, WindowHandle notifyWnd)
    : ConversionJob(srcFile, srcType, destFile, destType),
      m_windows(*this, progressWnd, notifyWnd, true) {
  // The base is built before m_windows, so the events are attached only here, once both exist.
  SetEvents(&m_windows);
}

CTextConverter::CTextConverter(const std::uint8_t* src, std::int32_t srcLength, TextType srcType,
                               std::uint8_t* dest, TextType destType, WindowHandle progressWnd,
                               WindowHandle notifyWnd)
    : ConversionJob(src, srcLength, srcType, dest, destType),
      m_windows(*this, progressWnd, notifyWnd, false) {
  SetEvents(&m_windows);
}

CTextConverter::CTextConverter(std::unique_ptr<IEndpointFile> src, TextType srcType,
                               std::unique_ptr<IEndpointFile> dest, TextType destType,
                               WindowHandle progressWnd, WindowHandle notifyWnd)
    : ConversionJob(std::move(src), srcType, std::move(dest), destType),
      m_windows(*this, progressWnd, notifyWnd, true) {
  SetEvents(&m_windows);
}

}  // namespace zv
