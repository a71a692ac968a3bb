// zarvendi: the automation server, the batch run over a control file, or the main dialog
// (with files after "--open"), as the command line selects; "--help" and "--version" need no
// display.
#include "app/RunControlFile.h"
#include "app/ZarvendiApp.h"
#include "engine/EnginePath.h"
#include "platform/ConsoleHost.h"
#include "platform/PosixEndpointFile.h"
#include "platform/SocketWindowHost.h"
#include "ui/DisplayProbe.h"
#include "ui/GuiHost.h"
#include "ui/MainDialogRun.h"
#include "ui/QtTranslation.h"

#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>

int main(int argc, char** argv) {
  // A ZARVENDI_ENGINE_PATH that names no path is refused, not replaced by the best one.
  if (const std::string problem = zv::EnginePathProblem(); !problem.empty()) {
    std::fprintf(stderr, "zarvendi: %s\n", problem.c_str());
    return 2;
  }
  zv::PosixEndpointFile::Install();
  zv::ConsoleHost console;
  // Made first, so that it knows the sockets the calling program left open before the
  // program opens any of its own.
  zv::SocketWindowHost windows(console);
  zv::InstallEngineHost(&windows);

  zv::CZarvendiApp app;
  // The display is opened only by the modes that show windows, when one can be used.
  std::unique_ptr<QApplication> gui;
  zv::GuiHost guiHost;
  const auto openDisplay = [&] {
    if (!gui && zv::DisplayAvailable(argc, argv)) {
      gui = std::make_unique<QApplication>(argc, argv);
      // The desktop entry's name ties the windows to its icon and name on Wayland.
      QGuiApplication::setDesktopFileName(QStringLiteral("zarvendi"));
      zv::InstallQtTranslation(*gui);
    }
    return gui != nullptr;
  };
  // Batch run: the caller's windows through the sockets; boxes on screen, else on the console.
  app.SetBatchRun([&](const std::string& controlFile) {
    if (openDisplay()) windows.SetBoxHost(guiHost);
    return zv::RunControlFile(controlFile.c_str());
  });
  app.SetDialogRun([&](zv::DialogSettings& settings, const std::vector<std::string>& files) {
    if (!openDisplay()) {
      std::fputs("zarvendi: keine Anzeige für den Dialog gefunden (DISPLAY/WAYLAND_DISPLAY)\n",
                 stderr);
      return false;
    }
    zv::RunMainDialog(settings, files);
    return true;
  });
  app.SetHandOver([&](const std::vector<std::string>& files) {
    return openDisplay() && zv::HandFilesToRunningDialog(files);
  });
  return app.Run(argc, argv);
}
