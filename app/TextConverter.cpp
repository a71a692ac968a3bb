#include "app/TextConverter.h"

#include <utility>

namespace zv {

CTextConverter::CTextConverter(const char* pszSrcFile, TextType iSrcType, const char* pszDestFile,
                               TextType iDestType, WindowHandle hProgressWnd, WindowHandle hNotifyWnd)
    : ConversionJob(pszSrcFile, iSrcType, pszDestFile, iDestType),
      m_windows(*this, hProgressWnd, hNotifyWnd, true) {
  SetEvents(&m_windows);
}

CTextConverter::CTextConverter(const std::uint8_t* pSrc, std::int32_t nSrcLength, TextType iSrcType,
                               std::uint8_t* pDest, TextType iDestType, WindowHandle hProgressWnd,
                               WindowHandle hNotifyWnd)
    : ConversionJob(pSrc, nSrcLength, iSrcType, pDest, iDestType),
      m_windows(*this, hProgressWnd, hNotifyWnd, false) {
  SetEvents(&m_windows);
}

CTextConverter::CTextConverter(std::unique_ptr<IEndpointFile> src, TextType iSrcType,
                               std::unique_ptr<IEndpointFile> dest, TextType iDestType,
                               WindowHandle hProgressWnd, WindowHandle hNotifyWnd)
    : ConversionJob(std::move(src), iSrcType, std::move(dest), iDestType),
      m_windows(*this, hProgressWnd, hNotifyWnd, true) {
  SetEvents(&m_windows);
}

}  // namespace zv
