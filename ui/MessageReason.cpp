#include "ui/MessageReason.h"

#include <QStringList>
#include <cerrno>
#include <initializer_list>

#include "platform/EngineHost.h"
#include "res/StringTable.h"

namespace zv {
namespace {

// The guess of a message of the string table: the rest of its first line after the first
// sentence ("Fehler beim Öffnen der Eingabedatei." | " Die Datei existiert evtl. nicht.").
QString GuessOf(int id) {
  const std::string_view s = res::String(id);
  const QString text = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
  const QString line = text.section(u'\n', 0, 0);
  const qsizetype end = line.indexOf(QStringLiteral(". "));
  return end < 0 ? QString() : line.mid(end + 1);
}

bool OneOf(int err, std::initializer_list<int> errs) {
  for (int e : errs)
    if (e == err) return true;
  return false;
}

}  // namespace

QString MessageReason::First(const QString& message, int err) {
  const std::string reason = SystemReason(err);
  if (reason.empty()) return message;
  QString body = message;
  while (body.endsWith(u'\n')) body.chop(1);
  // A missing source fits the guess; a source that exists but cannot be read does not.
  const QString sourceGuess = GuessOf(res::IDS_OPEN_SOURCE_FAILED);
  if (err != ENOENT && !sourceGuess.isEmpty()) body.replace(sourceGuess, QString());
  // "already opened by another program or the same file as the source" does not fit a
  // folder that is missing, not writable or read-only.
  const QString targetGuess = GuessOf(res::IDS_OPEN_TARGET_FAILED);
  if (OneOf(err, {EACCES, EPERM, EROFS, ENOENT, ENOTDIR, EISDIR, ENOSPC, EDQUOT}) &&
      !targetGuess.isEmpty())
    body.replace(targetGuess, QString());
  return QString::fromLocal8Bit(reason.substr(1)) + QStringLiteral("\n\n") + body;
}

QString MessageReason::Short(const QString& message, int err) {
  const bool reasonFirst = !SystemReason(err).empty();
  QStringList kept;
  for (const QString& line : First(message, err).split(u'\n')) {
    const QString t = line.trimmed();
    if (t.isEmpty()) {
      if (kept.isEmpty()) continue;
      if (reasonFirst && kept.size() == 1) continue;  // the gap after the reason
      break;
    }
    if (t.startsWith(QStringLiteral("Dateiname")) || t.startsWith(QStringLiteral("Eingabedatei")))
      break;
    kept << t;
  }
  return kept.join(u' ');
}

}  // namespace zv
