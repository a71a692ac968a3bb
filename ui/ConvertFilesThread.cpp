#include "ui/ConvertFilesThread.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include "app/TextConverter.h"
#include "engine/BinaryProbe.h"
#include "res/ControlIds.h"
#include "res/DesktopTexts.h"
#include "res/StringTable.h"
#include "ui/RepairNote.h"
#include "ui/RunHost.h"
#include "ui/WindowMessageEvent.h"
#include "ui/ZarvendiDlg.h"

namespace zv {
namespace {

// The buttons of the options dialog do not follow the numbering of the text types. UTF-8 came
// last and is the last button of each group, so older stored indexes keep their meaning.
constexpr TextType kSourceTypes[] = {
    TextTypes::Autodetect, TextTypes::DOS,        TextTypes::Windows, TextTypes::MacOS,
    TextTypes::StandardSz, TextTypes::StandardSs, TextTypes::UTF8};
constexpr TextType kTargetTypes[] = {TextTypes::DOS,        TextTypes::Windows,    TextTypes::MacOS,
                                     TextTypes::StandardSz, TextTypes::StandardSs, TextTypes::UTF8};
constexpr TextType kEncodings[] = {TextTypes::Autodetect, TextTypes::DOS, TextTypes::Windows,
                                   TextTypes::MacOS, TextTypes::UTF8};

QString Text(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Whether the file's first bytes make it a binary file, by the library's rule. A file that
// cannot be read is left to the converter, which tells why.
bool IsBinaryFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = f.read(static_cast<qint64>(kBinaryProbeBytes));
  return LooksBinary(reinterpret_cast<const std::uint8_t*>(head.constData()),
                     static_cast<std::size_t>(head.size()));
}

}  // namespace

std::optional<TextType> ConvertFilesThread::SourceTypeOf(std::int32_t i) {
  if (i < 0 || i >= static_cast<std::int32_t>(std::size(kSourceTypes))) return std::nullopt;
  return kSourceTypes[i];
}

std::optional<TextType> ConvertFilesThread::TargetTypeOf(std::int32_t i) {
  if (i < 0 || i >= static_cast<std::int32_t>(std::size(kTargetTypes))) return std::nullopt;
  return kTargetTypes[i];
}

TextType ConvertFilesThread::EncodingOf(std::int32_t i) {
  if (i < 0 || i >= static_cast<std::int32_t>(std::size(kEncodings))) return TextTypes::Autodetect;
  return kEncodings[i];
}

QThread* ConvertFilesThread::Start(CZarvendiDlg* dlg) {
  QThread* thread = QThread::create([dlg] { Run(dlg); });
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
  return thread;
}

std::int32_t ConvertFilesThread::Run(CZarvendiDlg* dlg) {
  QString folder = dlg->SendItemText(res::IDC_TARGET);
  if (!folder.endsWith(u'/')) folder += u'/';
  std::int32_t result = 1;
  RunHost* host = dlg->RunEngineHost();

  // The list is disabled during the run: its rows stay where they are, except the converted
  // ones, which leave it. Before each file the worker waits while the user is asked whether
  // to stop the run.
  int row = 0;
  while (!WaitUnlessCancelled(dlg->m_bCancelRequested) && row < dlg->SendListCount()) {
    const QString source = dlg->SendListText(row);
    const qsizetype slash = source.lastIndexOf(u'/');
    const std::optional<TextType> from = SourceTypeOf(dlg->m_nSourceIndex);
    const std::optional<TextType> to = TargetTypeOf(dlg->m_nTargetIndex);
    if (!from || !to) {  // Start refuses such indexes; never convert with an undefined type
      result = 0;
      break;
    }
    dlg->SendFileStarted(row, *from == TextTypes::Autodetect);
    Outcome outcome = Outcome::Failed;
    QString reason;
    if (slash < 0) {
      reason = Text(res::String(res::IDS_ENTRY_WITHOUT_FOLDER));
    } else if (IsBinaryFile(source)) {
      // Binary files are skipped in every mode, as the command line does.
      outcome = Outcome::Skipped;
      reason = Text(res::kSkippedBinary);
    } else {
      const QString target = folder + source.mid(slash + 1);
      const QByteArray src = QFile::encodeName(source);
      const QByteArray dest = QFile::encodeName(target);
      if (host) host->BeginFile();
      CTextConverter converter(src.constData(), *from, dest.constData(), *to,
                               dlg->FileProgressWindow(), 0);
      converter.SetCancelFlag(&dlg->m_bCancelRequested);
      // The restore choices act only where the source is a transliteration, chosen or detected;
      // so does the encoding of a transliteration.
      converter.SetRestoreOptions(dlg->RunRestoreOptions());
      converter.SetRepair(dlg->m_repair);
      if (*from == TextTypes::Autodetect || IsTransliterationType(*from))
        converter.SetSourceEncoding(EncodingOf(dlg->m_sourceEncoding));
      if (IsTransliterationType(*to))
        converter.SetTargetEncoding(EncodingOf(dlg->m_targetEncoding));
      if (converter.Convert() == 1) {
        outcome = Outcome::Converted;
        reason = RepairNote::Note(converter.LeftUnrepaired());  // the summary names them
      } else if (dlg->m_bCancelRequested == CancelState::Cancel) {
        outcome = Outcome::Cancelled;
      } else if (host && host->Declined()) {
        outcome = Outcome::Skipped;
        reason = Text(res::kSkippedExisting);
      } else {
        reason = host ? host->Message() : QString();
        if (reason.isEmpty()) reason = Text(res::kFailedWithoutReason);
      }
    }
    if (outcome != Outcome::Converted) result = 0;
    dlg->SendFileDone(row, outcome, reason);
    if (outcome != Outcome::Converted) ++row;  // a converted entry has left the list
    if (outcome == Outcome::Cancelled) break;
  }

  // Posted after the last update: the dialog sees the end only once the list is final.
  QCoreApplication::postEvent(dlg, new WindowMessageEvent(Msg::RunFinished, 0, 0));
  return result;
}

}  // namespace zv
