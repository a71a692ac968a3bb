/*
 * Carries the settings into the dialog, runs it modally and copies its state back. Before the
 * modal loop it fills the file list, starts listening for later starts and installs the GUI host.
 * The local objects depend on each other: instance and host refer to dlg and are declared after
 * it, so they are destroyed first.
 */
#include "ui/MainDialogRun.h"

#include <QFile>

#include "ui/GuiHost.h"
#include "ui/SingleInstance.h"
#include "ui/ZarvendiDlg.h"

namespace zv {

namespace {

// File names are bytes in the file system's encoding; decodeName here and encodeName on saving are
// each other's counterpart.
QStringList Decoded(const std::vector<std::string>& files) {
  QStringList paths;
  for (const std::string& f : files)
    paths << QFile::decodeName(QByteArray(f.data(), static_cast<qsizetype>(f.size())));
  return paths;
}

}  // namespace

// Both sides must choose the same name, so an empty one falls back to the default here as in
// RunMainDialog.
bool HandFilesToRunningDialog(const std::vector<std::string>& files, const QString& name) {
  return SingleInstance(name.isEmpty() ? SingleInstance::DefaultName() : name)
      .HandOver(Decoded(files));
}

void RunMainDialog(DialogSettings& settings, const std::vector<std::string>& files,
                   const std::function<void(CZarvendiDlg&)>& beforeShow,
                   const QString& instanceName) {
  CZarvendiDlg dlg;
  dlg.m_strSourceFolder = QString::fromStdString(settings.sourceFolder);
  dlg.m_strTargetFolder = QString::fromStdString(settings.targetFolder);
  dlg.m_nSourceIndex = settings.sourceIndex;
  dlg.m_nTargetIndex = settings.targetIndex;
  dlg.m_capitals = settings.capitals;
  dlg.m_swiss = settings.swiss;
  dlg.m_repair = settings.repair;
  dlg.m_sourceEncoding = settings.sourceEncoding;
  dlg.m_targetEncoding = settings.targetEncoding;
  dlg.m_overwrite = settings.overwrite;
  dlg.m_keepWords = QString::fromStdString(settings.keepWords);
  // A remembered size below the dialog's own gives the dialog's own.
  dlg.resize(QSize(settings.windowWidth, settings.windowHeight).expandedTo(dlg.minimumSize()));
  // The list as the last start left it, then the files of this start; a file listed twice
  // stays one entry.
  const QString rememberedFolder = dlg.m_strSourceFolder;
  QStringList kept;
  // Files that no longer exist are left out, and so also drop out of the list saved at the end.
  for (const QString& f : Decoded(settings.listFiles))
    if (QFile::exists(f)) kept << f;
  dlg.AddPaths(kept);
  dlg.m_strSourceFolder = rememberedFolder;  // the kept list does not move the picker's folder
  // Comes after the folder was put back, so a folder change made by adding these files stays and
  // is saved.
  if (!files.empty()) dlg.AddPaths(Decoded(files));

  // Later starts hand their files to this dialog.
  SingleInstance instance(instanceName.isEmpty() ? SingleInstance::DefaultName() : instanceName);
  instance.Listen();
  QObject::connect(&instance, &SingleInstance::FilesArrived, &dlg, [&dlg](const QStringList& f) {
    if (!dlg.m_bRunning) dlg.AddPaths(f);
    dlg.raise();
    dlg.activateWindow();
  });

  GuiHost host;
  host.SetOwner(&dlg);
  // The flag is a member of dlg, which outlives the host that keeps this pointer.
  host.SetRunFlag(&dlg.m_bCancelRequested);
  IEngineHost* previous = InstallEngineHost(&host);
  if (beforeShow) beforeShow(dlg);
  dlg.exec();
  // Put back before host goes out of scope, or the engine would keep a pointer to a destroyed
  // object.
  InstallEngineHost(previous);

  // The result of exec is not looked at, so cancelling the dialog saves these values too.
  settings.sourceFolder = dlg.m_strSourceFolder.toStdString();
  settings.targetFolder = dlg.m_strTargetFolder.toStdString();
  settings.sourceIndex = dlg.m_nSourceIndex;
  settings.targetIndex = dlg.m_nTargetIndex;
  settings.capitals = dlg.m_capitals;
  settings.swiss = dlg.m_swiss;
  settings.repair = dlg.m_repair;
  settings.sourceEncoding = dlg.m_sourceEncoding;
  settings.targetEncoding = dlg.m_targetEncoding;
  settings.overwrite = dlg.m_overwrite;
  settings.keepWords = dlg.m_keepWords.toStdString();
  // Still holds the list of the last start; without clearing, the paths would be appended and kept
  // entries doubled.
  settings.listFiles.clear();
  for (const QString& p : dlg.Paths())
    settings.listFiles.push_back(QFile::encodeName(p).toStdString());
  settings.windowWidth = dlg.width();
  settings.windowHeight = dlg.height();
}

}  // namespace zv
