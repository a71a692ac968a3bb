// One main dialog per user and display: the first start listens on a local socket, a later
// start hands its files ("zarvendi --open", the desktop entry) to it and ends. The files
// travel as absolute paths, one a line, in the file system's encoding.
#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

namespace zv {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // The socket's name for this user and display.
  static QString DefaultName();

  explicit SingleInstance(QString name = DefaultName(), QObject* parent = nullptr);
  ~SingleInstance() override;

  // Hands files to the running dialog; true when one took them (also an empty list: the
  // running dialog comes to the front).
  bool HandOver(const QStringList& files) const;
  // Becomes the running dialog; false when the socket cannot be made.
  bool Listen();

 signals:
  // Files from a later start, with relative paths made absolute there.
  void FilesArrived(const QStringList& files);

 private:
  QString m_name;
  QLocalServer* m_server = nullptr;
};

}  // namespace zv
