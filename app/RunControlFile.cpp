/*
 * Runs one conversion from a control file: load it, turn away a binary source, then hand paths,
 * types and window handles to CTextConverter. Each failure ends the run with false. Failures after
 * loading are left to the notify window if the file names one and otherwise shown as a message; a
 * failed load is always shown, since no handle can be relied on yet.
 */
#include "app/RunControlFile.h"

#include "app/ControlFile.h"
#include "app/TextConverter.h"
#include "engine/BinaryProbe.h"
#include "engine/EndpointFile.h"
#include "platform/EngineHost.h"

#include <vector>

namespace zv {

namespace {

// Whether the source's first bytes make it a binary file, by the library's rule. A source
// that cannot be opened is left to the converter, which reports it.
bool SourceIsBinary(const char* path) {
  if (!path || !*path) return false;
  std::unique_ptr<IEndpointFile> file = CreateEndpointFile();
  if (!file || !file->Open(path, OpenMode::Read)) return false;
  std::vector<std::uint8_t> head(kBinaryProbeBytes);
  std::size_t got = 0;
  // Read may deliver less than asked, so the loop gathers until the probe is full or a read
  // returns 0. If the file ends early, got keeps the zero-filled rest of head out of the
  // judgement.
  while (got < head.size()) {
    const std::uint32_t n =
        file->Read(head.data() + got, static_cast<std::uint32_t>(head.size() - got));
    if (n == 0) break;
    got += n;
  }
  file->Close();
  return LooksBinary(head.data(), got);
}

}  // namespace

std::string BinarySourceMessage(const std::string& source) {
  // The ä is written as its two UTF-8 bytes; the second escape ends at the r, which is no hex
  // digit.
  return "Die Datei '" + source + "' ist eine Bin\xC3\xA4rdatei und wird nicht umgewandelt !";
}

std::string ControlFileLoadMessage(std::uint32_t code, const std::string& path) {
  using namespace ControlFileError;
  const char* prefix = "Die Steuerdatei '";
  const char* suffix;
  switch (code) {
    case ERROR_OPEN_FAILED: suffix = "' konnte nicht geöffnet werden !"; break;
    case ERROR_DISK_OPERATION_FAILED:
      prefix = "Beim Lesen der Steuerdatei '";
      suffix = "' trat ein Lesefehler auf !";
      break;
    case CF_ERR_HEADER: suffix = "' beinhaltet keinen oder einen fehlerhaften Dateiheader !"; break;
    case CF_ERR_VERSION:
      suffix =
          "' liegt in einer Version vor, die nicht gelesen werden kann !\n\n"
          "Lösungsvorschlag: Zarvendi updaten.";
      break;
    case CF_ERR_DATA: suffix = "' beinhaltet fehlerhafte Daten !"; break;
    default:
      prefix = "Beim Lesen der Steuerdatei '";
      suffix = "' trat ein unbekannter Fehler auf !";
      break;
  }
  return prefix + path + suffix;
}

bool RunControlFile(const char* path) {
  CControlFile controlFile;
  if (!controlFile.Load(path)) {
    EngineHost().ShowMessage(ControlFileLoadMessage(controlFile.LastError(), path ? path : ""));
    return false;
  }
  // A successful load has set all four texts, so this is not null; it points into controlFile,
  // which must outlive each use of it.
  const char* pszSrcFile = controlFile.GetSrcFile();
  // A binary source is skipped in every mode; the caller learns it as a failure.
  if (SourceIsBinary(pszSrcFile)) {
    if (controlFile.GetNotifyWnd() != 0)
      EngineHost().PostToWindow(controlFile.GetNotifyWnd(), Msg::PassFailed, 0, 0);
    else
      EngineHost().ShowMessage(BinarySourceMessage(pszSrcFile));
    return false;
  }
  CTextConverter converter(pszSrcFile, controlFile.GetSrcType(), controlFile.GetDestFile(),
                           controlFile.GetDestType(), controlFile.GetProgressWnd(),
                           controlFile.GetNotifyWnd());
  const bool converted = converter.Convert() == 1;
  // With a notify window the outcome goes there, so a message is shown only without one.
  if (!converted && controlFile.GetNotifyWnd() == 0) {
    EngineHost().ShowMessage(std::string("Beim Konvertieren der Datei '") + pszSrcFile +
                             "' trat ein Fehler oder Benutzerabbruch auf !");
  }
  return converted;
}

}  // namespace zv
