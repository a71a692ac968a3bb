// zarvendi: the automation server, the batch run over a control file, or the main dialog,
// as the command line selects.
#include "app/RunControlFile.h"
#include "app/ZarvendiApp.h"
#include "platform/ConsoleHost.h"
#include "platform/PosixEndpointFile.h"
#include "platform/SocketWindowHost.h"

int main(int argc, char** argv) {
  zv::PosixEndpointFile::Install();
  zv::ConsoleHost console;
  // Made first, so that it knows the sockets the calling program left open before the
  // program opens any of its own.
  zv::SocketWindowHost windows(console);
  zv::InstallEngineHost(&windows);

  zv::CZarvendiApp app;
  // Batch run: the caller's windows through the sockets; boxes on the console.
  app.SetBatchRun([](const std::string& controlFile) { zv::RunControlFile(controlFile.c_str()); });
  return app.Run(argc, argv);
}
