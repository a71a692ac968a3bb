#include "ui/MainDialogRun.h"

#include "ui/GuiHost.h"
#include "ui/ZarvendiDlg.h"

namespace zv {

void RunMainDialog(DialogSettings& settings, const std::function<void(CZarvendiDlg&)>& beforeShow) {
  CZarvendiDlg dlg;
  dlg.m_strSourceFolder = QString::fromStdString(settings.strSourceFolder);
  dlg.m_strTargetFolder = QString::fromStdString(settings.strTargetFolder);
  dlg.m_nSourceIndex = settings.nSourceIndex;
  dlg.m_nTargetIndex = settings.nTargetIndex;

  GuiHost host;
  host.SetOwner(&dlg);
  host.SetRunFlag(&dlg.m_bCancelRequested);
  IEngineHost* previous = InstallEngineHost(&host);
  if (beforeShow) beforeShow(dlg);
  dlg.exec();
  InstallEngineHost(previous);

  settings.strSourceFolder = dlg.m_strSourceFolder.toStdString();
  settings.strTargetFolder = dlg.m_strTargetFolder.toStdString();
  settings.nSourceIndex = dlg.m_nSourceIndex;
  settings.nTargetIndex = dlg.m_nTargetIndex;
}

}  // namespace zv
