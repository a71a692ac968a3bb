/*
 * Serves two text methods on D-Bus and tracks who called, so that the process can end when it is
 * no longer needed. Start takes the object path and the name and starts both timers; from then on
 * handleMessage records the caller through NoteClient and lets Dispatch check the call, run it on
 * m_proxy and build the reply. Departures reach ClientLeft from the watcher, from Sweep or from
 * NoteClient itself, and the last one queues Finish. Finish gives up the name and emits Finished;
 * the object path stays registered until the destructor.
 */
#include "app/AutomationServer.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QMetaType>
#include <QVariant>

#include "app/AnsiCodePage.h"

namespace zv {

namespace {

constexpr int kSweepMs = 3000;

const QString kIntrospectable = QStringLiteral("org.freedesktop.DBus.Introspectable");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kPeer = QStringLiteral("org.freedesktop.DBus.Peer");

enum class Method { None, AutodetectTextType, ConvertText };

struct MethodInfo {
  Method method;
  const char* name;
  const char* signature;  // of the arguments
};

// A new method needs a row here, its own branch in Dispatch, where whatever is not
// AutodetectTextType runs ConvertText, and an entry in introspect.
constexpr MethodInfo kMethods[] = {
    {Method::AutodetectTextType, "AutodetectTextType", "sssi"},
    {Method::ConvertText, "ConvertText", "sssiii"},
};

const MethodInfo* FindMethod(const QString& member) {
  for (const MethodInfo& m : kMethods)
    if (member.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0) return &m;
  return nullptr;
}

// True when every argument has the type its signature letter names.
bool ArgumentsMatch(const QList<QVariant>& args, const char* signature) {
  const qsizetype n = static_cast<qsizetype>(qstrlen(signature));
  if (args.size() != n) return false;
  for (qsizetype i = 0; i < n; ++i) {
    const int want = signature[i] == 's' ? QMetaType::QString : QMetaType::Int;
    if (args.at(i).metaType().id() != want) return false;
  }
  return true;
}

}  // namespace

AutomationServer::AutomationServer(const QDBusConnection& connection, int idleMs, QObject* parent)
    : QDBusVirtualObject(parent), m_connection(connection) {
  m_watcher = new QDBusServiceWatcher(this);
  m_watcher->setConnection(m_connection);
  m_watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
          &AutomationServer::ClientLeft);

  m_idleTimer.setSingleShot(true);
  // With 0 the timer fires as soon as the event loop runs after Start, so the server ends at once
  // unless a call got in first.
  m_idleTimer.setInterval(idleMs < 0 ? 0 : idleMs);
  connect(&m_idleTimer, &QTimer::timeout, this, [this] {
    if (!m_hadClient) Finish();
  });
  m_sweepTimer.setInterval(kSweepMs);
  connect(&m_sweepTimer, &QTimer::timeout, this, &AutomationServer::Sweep);
}

AutomationServer::~AutomationServer() {
  if (m_registered) m_connection.unregisterObject(QLatin1String(kObjectPath));
}

bool AutomationServer::Start(QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (!m_connection.isConnected())
    return fail(QStringLiteral("keine Verbindung zum Sitzungsbus: ") +
                m_connection.lastError().message());
  // The object comes before the name: once the name is owned the bus can deliver calls, and they
  // must find the object.
  if (!m_connection.registerVirtualObject(QLatin1String(kObjectPath), this))
    return fail(QStringLiteral("das Objekt %1 ist schon belegt").arg(QLatin1String(kObjectPath)));
  m_registered = true;
  // One server per name: a second one does not queue behind the first.
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
      m_connection.interface()->registerService(QLatin1String(kServiceName),
                                                QDBusConnectionInterface::DontQueueService,
                                                QDBusConnectionInterface::DontAllowReplacement);
  // An invalid reply is a failed bus call; a valid one other than ServiceRegistered means the name
  // was not obtained. Either way the object is taken back, so a failed Start leaves nothing
  // registered.
  if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
    m_connection.unregisterObject(QLatin1String(kObjectPath));
    m_registered = false;
    return fail(QStringLiteral("der Name %1 ist nicht zu bekommen: %2")
                    .arg(QLatin1String(kServiceName), reply.isValid()
                                                          ? QStringLiteral("schon vergeben")
                                                          : reply.error().message()));
  }
  m_idleTimer.start();
  m_sweepTimer.start();
  return true;
}

void AutomationServer::Finish() {
  // Finish can be reached again while processEvents below runs, for example through a queued check
  // from ClientLeft; the flag, set before that, keeps Finished from being emitted twice.
  if (m_finishing) return;
  m_finishing = true;
  m_idleTimer.stop();
  m_sweepTimer.stop();
  if (m_connection.isConnected()) {
    // Calls that the bus routed to this process before it let go of the name arrive before
    // the answer to the release; they are still answered.
    m_connection.interface()->unregisterService(QLatin1String(kServiceName));
    QCoreApplication::processEvents();
  }
  emit Finished();
}

QString AutomationServer::introspect(const QString& /*path*/) const {
  return QStringLiteral(
      "  <interface name=\"Zarvendi.Application\">\n"
      "    <method name=\"AutodetectTextType\">\n"
      "      <arg name=\"lpszReserved1\" type=\"s\" direction=\"in\"/>\n"
      "      <arg name=\"lpszReserved2\" type=\"s\" direction=\"in\"/>\n"
      "      <arg name=\"lpszText\" type=\"s\" direction=\"in\"/>\n"
      "      <arg name=\"nLength\" type=\"i\" direction=\"in\"/>\n"
      "      <arg name=\"result\" type=\"s\" direction=\"out\"/>\n"
      "    </method>\n"
      "    <method name=\"ConvertText\">\n"
      "      <arg name=\"lpszReserved1\" type=\"s\" direction=\"in\"/>\n"
      "      <arg name=\"lpszReserved2\" type=\"s\" direction=\"in\"/>\n"
      "      <arg name=\"lpszText\" type=\"s\" direction=\"in\"/>\n"
      "      <arg name=\"nLength\" type=\"i\" direction=\"in\"/>\n"
      "      <arg name=\"nSrcType\" type=\"i\" direction=\"in\"/>\n"
      "      <arg name=\"nDestType\" type=\"i\" direction=\"in\"/>\n"
      "      <arg name=\"result\" type=\"s\" direction=\"out\"/>\n"
      "    </method>\n"
      "  </interface>\n");
}

bool AutomationServer::handleMessage(const QDBusMessage& message,
                                     const QDBusConnection& connection) {
  if (message.type() != QDBusMessage::MethodCallMessage) return false;
  // Every caller counts as a client, also one that only asks for the introspection data.
  NoteClient(message.service());
  const QString iface = message.interface();
  // Introspection and properties are the library's business.
  if (iface == kIntrospectable || iface == kProperties || iface == kPeer) return false;
  // A call without an interface that names neither method is left to the library, such as a bare
  // Introspect. With a foreign interface named it goes on to Dispatch, which answers with an
  // error.
  if (iface.isEmpty() && !FindMethod(message.member())) return false;
  QDBusMessage reply = Dispatch(message);
  // A caller that wants no reply still has its call carried out; only the answer is dropped.
  if (message.isReplyRequired()) connection.send(reply);
  return true;
}

QDBusMessage AutomationServer::Dispatch(const QDBusMessage& message) const {
  if (!message.interface().isEmpty() &&
      message.interface().compare(QLatin1String(kInterfaceName), Qt::CaseInsensitive) != 0)
    return message.createErrorReply(
        QDBusError::UnknownInterface,
        QStringLiteral("Unbekannte Schnittstelle %1").arg(message.interface()));
  const MethodInfo* method = FindMethod(message.member());
  if (!method)
    return message.createErrorReply(QDBusError::UnknownMethod,
                                    QStringLiteral("Unbekannte Methode %1").arg(message.member()));
  const QList<QVariant> args = message.arguments();
  // This check makes the at() calls below valid: at(3) exists for both methods, at(4) and at(5)
  // only for ConvertText with its six arguments. Types are not converted, so a 64-bit length is
  // refused.
  if (message.signature() != QLatin1String(method->signature) ||
      !ArgumentsMatch(args, method->signature))
    return message.createErrorReply(
        QDBusError::InvalidArgs, QStringLiteral("%1 erwartet die Argumente (%2), erhalten (%3)")
                                     .arg(QLatin1String(method->name),
                                          QLatin1String(method->signature), message.signature()));

  // One byte per character keeps positions and lengths the same: Straße is six characters and six
  // bytes here, where UTF-8 would take seven.
  const std::string reserved1 = AnsiCodePage::FromUnicode(args.at(0).toString());
  const std::string reserved2 = AnsiCodePage::FromUnicode(args.at(1).toString());
  const std::string text = AnsiCodePage::FromUnicode(args.at(2).toString());
  const std::int32_t nLength = args.at(3).toInt();
  std::string result;
  if (method->method == Method::AutodetectTextType) {
    result = m_proxy.AutodetectTextType(reserved1, reserved2, text, nLength);
  } else {
    result = m_proxy.ConvertText(reserved1, reserved2, text, nLength, args.at(4).toInt(),
                                 args.at(5).toInt());
  }
  return message.createReply(QVariant(AnsiCodePage::ToUnicode(result)));
}

void AutomationServer::NoteClient(const QString& uniqueName) {
  // m_hadClient is never cleared, so after the first call the idle limit is out of play and the
  // server's life hangs on m_clients.
  m_hadClient = true;
  m_idleTimer.stop();
  if (uniqueName.isEmpty() || m_clients.contains(uniqueName)) return;
  m_clients.insert(uniqueName);
  m_watcher->addWatchedService(uniqueName);
  // A client that left before the watch was in place is not announced by the watcher; the
  // bus answers this question only after it has installed the watch.
  if (!m_connection.interface()->isServiceRegistered(uniqueName).value()) ClientLeft(uniqueName);
}

void AutomationServer::ClientLeft(const QString& uniqueName) {
  // One departure can be reported by both the watcher and Sweep; the second report finds the name
  // gone and does nothing.
  if (!m_clients.remove(uniqueName)) return;
  m_watcher->removeWatchedService(uniqueName);
  // Ends from the event loop, after the reply of a call in progress has gone out, unless a
  // new client has called in between.
  if (m_clients.isEmpty() && m_hadClient)
    QMetaObject::invokeMethod(
        this,
        [this] {
          // If A was the last client and B calls before this runs, m_clients holds B and the
          // server stays.
          if (m_clients.isEmpty()) Finish();
        },
        Qt::QueuedConnection);
}

void AutomationServer::Sweep() {
  // Without a bus no departure could be noticed any more, so a lost connection ends the server at
  // the next tick, within about three seconds.
  if (!m_connection.isConnected()) {
    Finish();
    return;
  }
  // ClientLeft removes names from m_clients, so the loop walks a copy that this cannot disturb.
  const QSet<QString> clients = m_clients;
  for (const QString& name : clients)
    if (!m_connection.interface()->isServiceRegistered(name).value()) ClientLeft(name);
}

}  // namespace zv
