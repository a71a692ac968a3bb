#include "app/AutomationMode.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdio>
#include <cstdlib>

#include "app/AutomationServer.h"

namespace zv {

namespace {

// How long the server waits for its first call. ZARVENDI_AUTOMATION_IDLE_MS shortens it
// (tests), and never makes it negative.
int IdleMilliseconds() {
  const char* value = std::getenv("ZARVENDI_AUTOMATION_IDLE_MS");
  if (!value || !*value) return AutomationServer::kDefaultIdleMs;
  char* end = nullptr;
  const long ms = std::strtol(value, &end, 10);
  if (*end != '\0' || ms < 0 || ms > 3600 * 1000) return AutomationServer::kDefaultIdleMs;
  return static_cast<int>(ms);
}

}  // namespace

int RunAutomationServer(int argc, char** argv) {
  // No window: the event loop of a plain core application serves the bus.
  QCoreApplication app(argc, argv);
  AutomationServer server(QDBusConnection::sessionBus(), IdleMilliseconds());
  QString error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "zarvendi: Automatisierung nicht gestartet: %s\n",
                 error.toLocal8Bit().constData());
    return 1;
  }
  QObject::connect(&server, &AutomationServer::Finished, &app, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  return app.exec();
}

}  // namespace zv
