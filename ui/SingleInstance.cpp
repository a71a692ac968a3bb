/*
 * Passes a file list between two processes over a named local socket. HandOver writes the paths,
 * ends them with an empty line and blocks for a one-byte answer; Listen collects the bytes in the
 * event loop, emits FilesArrived and then sends that byte. Both sides depend on this framing.
 */
#include "ui/SingleInstance.h"

#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <memory>

namespace zv {
namespace {

// The limit of each single wait: HandOver has three in a row, so it can block for about 6 seconds.
constexpr int kWaitMs = 2000;

}  // namespace

QString SingleInstance::DefaultName() {
  QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
  if (display.isEmpty()) display = qEnvironmentVariable("DISPLAY");
  // A slash in the name would be taken for a directory in the socket's path.
  display.replace(u'/', u'_');
  return QStringLiteral("zarvendi-%1-%2").arg(::getuid()).arg(display);
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::HandOver(const QStringList& files) const {
  QLocalSocket socket;
  socket.connectToServer(m_name);
  if (!socket.waitForConnected(kWaitMs)) return false;
  QByteArray message;
  for (const QString& f : files)
    message += QFile::encodeName(QFileInfo(f).absoluteFilePath()) + '\n';
  message += '\n';  // an empty line ends the list
  socket.write(message);
  if (!socket.waitForBytesWritten(kWaitMs)) return false;
  // The running dialog answers once it has the files.
  return socket.waitForReadyRead(kWaitMs) && socket.read(1) == "1";
}

bool SingleInstance::Listen() {
  m_server = new QLocalServer(this);
  // Must come before listen(), which creates the socket with these rights.
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!m_server->listen(m_name)) {
    // A socket left by a start that ended abnormally: nobody answers on it any more.
    QLocalServer::removeServer(m_name);
    if (!m_server->listen(m_name)) return false;
  }
  connect(m_server, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      auto buffer = std::make_shared<QByteArray>();
      connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        // Data may come in pieces: "/a" with one newline still waits, with two it is complete; a
        // lone newline is the empty list.
        if (!buffer->endsWith("\n\n") && *buffer != "\n") return;  // more to come
        QStringList files;
        for (const QByteArray& line : buffer->split('\n'))
          if (!line.isEmpty()) files << QFile::decodeName(line);
        buffer->clear();
        emit FilesArrived(files);
        // Sent after the signal, so directly connected slots have to return within the sender's
        // wait.
        socket->write("1");
        socket->flush();
      });
    }
  });
  return true;
}

}  // namespace zv
