#include "ui/ConvertFilesThread.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include "engine/TextConverter.h"
#include "res/ControlIds.h"
#include "res/StringTable.h"
#include "ui/AppMessageBox.h"
#include "ui/WindowMessageEvent.h"
#include "ui/ZarvendiDlg.h"

namespace zv {
namespace {

// The buttons of the options dialog do not follow the numbering of the text types. UTF-8 came
// last and is the last button of each group, so older stored indexes keep their meaning.
constexpr TextType kSourceTypes[] = {TextTypes::Autodetect, TextTypes::DOS, TextTypes::Windows,
                                     TextTypes::MacOS, TextTypes::StandardSz, TextTypes::StandardSs,
                                     TextTypes::UTF8};
constexpr TextType kTargetTypes[] = {TextTypes::DOS, TextTypes::Windows, TextTypes::MacOS,
                                     TextTypes::StandardSz, TextTypes::StandardSs, TextTypes::UTF8};

}  // namespace

std::optional<TextType> ConvertFilesThread::SourceTypeOf(std::int32_t i) {
  if (i < 0 || i >= static_cast<std::int32_t>(std::size(kSourceTypes))) return std::nullopt;
  return kSourceTypes[i];
}

std::optional<TextType> ConvertFilesThread::TargetTypeOf(std::int32_t i) {
  if (i < 0 || i >= static_cast<std::int32_t>(std::size(kTargetTypes))) return std::nullopt;
  return kTargetTypes[i];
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

  // Before each file the worker waits while the user is asked whether to stop the run.
  while (!WaitUnlessCancelled(dlg->m_bCancelRequested) && dlg->SendListCount() > 0) {
    const QString source = dlg->SendListText(0);
    const qsizetype slash = source.lastIndexOf(u'/');
    if (slash < 0) {
      const std::string_view text = res::String(res::IDS_ENTRY_WITHOUT_FOLDER);
      AppMessageBox::ShowForRun(dlg->m_bCancelRequested, dlg,
                                QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                                QMessageBox::Critical);
      break;
    }
    const QString target = folder + source.mid(slash + 1);
    const std::optional<TextType> from = SourceTypeOf(dlg->m_nSourceIndex);
    const std::optional<TextType> to = TargetTypeOf(dlg->m_nTargetIndex);
    if (!from || !to) {  // Start refuses such indexes; never convert with an undefined type
      result = 0;
      break;
    }
    dlg->SendFileStarted(*from == TextTypes::Autodetect);
    {
      const QByteArray src = QFile::encodeName(source);
      const QByteArray dest = QFile::encodeName(target);
      CTextConverter converter(src.constData(), *from, dest.constData(), *to,
                               dlg->ProgressWindow(), 0);
      converter.SetCancelFlag(&dlg->m_bCancelRequested);
      // The restore choices act only where the source is a transliteration, chosen or detected.
      converter.SetRestoreOptions(RestoreOptions{dlg->m_bCapitals, dlg->m_bSwiss, nullptr});
      result = converter.Convert();
      if (result == 1) {
        const int left = dlg->SendListDelete(0);
        dlg->SendSetItemText(res::IDC_COUNT, QString::number(left));
      }
    }
    if (result != 1) break;
  }

  // Posted after the last update: the dialog sees the end only once the list is final.
  QCoreApplication::postEvent(dlg, new WindowMessageEvent(Msg::RunFinished, 0, 0));
  return result;
}

}  // namespace zv
