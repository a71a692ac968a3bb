#include "app/RunControlFile.h"

#include "app/ControlFile.h"
#include "engine/EngineHost.h"
#include "engine/TextConverter.h"

namespace zv {

std::string ControlFileLoadMessage(std::uint32_t nError, const std::string& path) {
  using namespace ControlFileError;
  const char* prefix = "Die Steuerdatei '";
  const char* suffix;
  switch (nError) {
    case ERROR_OPEN_FAILED: suffix = "' konnte nicht geöffnet werden !"; break;
    case ERROR_DISK_OPERATION_FAILED:
      prefix = "Beim Lesen der Steuerdatei '";
      suffix = "' trat ein Lesefehler auf !";
      break;
    case CF_ERR_HEADER: suffix = "' beinhaltet keinen oder einen fehlerhaften Dateiheader !"; break;
    case CF_ERR_VERSION:
      suffix = "' liegt in einer Version vor, die nicht gelesen werden kann !\n\n"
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

bool RunControlFile(const char* pszPath) {
  const std::string path = pszPath ? pszPath : "";
  CControlFile controlFile;
  if (!controlFile.Load(pszPath)) {
    EngineHost().ShowMessage(ControlFileLoadMessage(controlFile.LastError(), path));
    return false;
  }
  const char* pszSrcFile = controlFile.GetSrcFile();
  CTextConverter converter(pszSrcFile, controlFile.GetSrcType(), controlFile.GetDestFile(),
                           controlFile.GetDestType(), controlFile.GetProgressWnd(),
                           controlFile.GetNotifyWnd());
  const bool converted = converter.Convert() == 1;
  if (!converted && controlFile.GetNotifyWnd() == 0) {
    EngineHost().ShowMessage(std::string("Beim Konvertieren der Datei '") + pszSrcFile +
                             "' trat ein Fehler oder Benutzerabbruch auf !");
  }
  return converted;
}

}  // namespace zv
