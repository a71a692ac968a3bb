#include "ui/MainDialogRun.h"

#include <QFile>

#include "ui/GuiHost.h"
#include "ui/ZarvendiDlg.h"

namespace zv {

void RunMainDialog(DialogSettings& settings, const std::vector<std::string>& files,
                   const std::function<void(CZarvendiDlg&)>& beforeShow) {
  CZarvendiDlg dlg;
  dlg.m_strSourceFolder = QString::fromStdString(settings.strSourceFolder);
  dlg.m_strTargetFolder = QString::fromStdString(settings.strTargetFolder);
  dlg.m_nSourceIndex = settings.nSourceIndex;
  dlg.m_nTargetIndex = settings.nTargetIndex;
  dlg.m_bCapitals = settings.bCapitals;
  dlg.m_bSwiss = settings.bSwiss;
  // A remembered size below the dialog's own gives the dialog's own.
  dlg.resize(QSize(settings.nWindowWidth, settings.nWindowHeight).expandedTo(dlg.minimumSize()));
  if (!files.empty()) {
    QStringList paths;
    for (const std::string& f : files)
      paths << QFile::decodeName(QByteArray(f.data(), static_cast<qsizetype>(f.size())));
    dlg.AddPaths(paths);
  }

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
  settings.bCapitals = dlg.m_bCapitals;
  settings.bSwiss = dlg.m_bSwiss;
  settings.nWindowWidth = dlg.width();
  settings.nWindowHeight = dlg.height();
}

}  // namespace zv
