// The automation object on the session bus: name and interface "Zarvendi.Application",
// object "/Zarvendi/Application", the methods AutodetectTextType(s, s, s, i) -> s and
// ConvertText(s, s, s, i, i, i) -> s, found by their names without regard to case. Strings
// cross the bus as characters of the ANSI code page (AnsiCodePage); the methods work on
// their bytes (CZarvendiAutoProxy).
//
// The server serves the calls one at a time on the thread that owns it and ends (signal
// Finished) once every client that called it has left the bus, when no client calls within
// the idle time, or when the bus connection is lost.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include "app/ZarvendiAutoProxy.h"

class QDBusServiceWatcher;

namespace zv {

class AutomationServer : public QDBusVirtualObject {
  Q_OBJECT

 public:
  static constexpr const char* kServiceName = "Zarvendi.Application";
  static constexpr const char* kInterfaceName = "Zarvendi.Application";
  static constexpr const char* kObjectPath = "/Zarvendi/Application";
  // How long a server waits for its first call.
  static constexpr int kDefaultIdleMs = 20000;

  explicit AutomationServer(const QDBusConnection& connection, int idleMs = kDefaultIdleMs,
                            QObject* parent = nullptr);
  ~AutomationServer() override;

  // Registers the object and takes the well-known name. False, with a reason in *error,
  // when the bus is not reachable or the name is already owned.
  bool Start(QString* error);

  // Releases the name and answers the calls that were already on their way; then Finished.
  void Finish();

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 signals:
  void Finished();

 private:
  void NoteClient(const QString& uniqueName);
  void ClientLeft(const QString& uniqueName);
  void Sweep();
  QDBusMessage Dispatch(const QDBusMessage& message) const;

  QDBusConnection m_connection;
  CZarvendiAutoProxy m_proxy;
  QDBusServiceWatcher* m_watcher = nullptr;
  QSet<QString> m_clients;
  QTimer m_idleTimer;
  QTimer m_sweepTimer;
  bool m_hadClient = false;
  bool m_registered = false;
  bool m_finishing = false;
};

}  // namespace zv
