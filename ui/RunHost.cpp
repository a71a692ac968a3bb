/*
 * Answers the engine's overwrite question and keeps one message per file. BeginFile clears the
 * message and the declined mark, so it has to run before each file; the policy outlives it, which
 * lets an answer given for one file hold for those after it.
 */
#include "ui/RunHost.h"

#include "res/DesktopTexts.h"
#include "ui/AppMessageBox.h"
#include "ui/MessageReason.h"

namespace zv {
namespace {

QString Text(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

RunHost::RunHost(IEngineHost& inner, CancelFlag& run, QWidget* owner, Overwrite policy)
    : m_inner(inner), m_run(run), m_owner(owner), m_policy(policy) {}

void RunHost::BeginFile() {
  m_message.clear();
  m_declined = false;
}

// The first message wins: once one is held, later ones are dropped until BeginFile clears it.
void RunHost::Keep(const std::string& text, int error) {
  if (m_message.isEmpty())
    m_message = MessageReason::Short(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), error);
}

bool RunHost::AskYesNo(const std::string& text) {
  // The engine asks only whether an existing target is to be overwritten.
  bool yes = m_policy == Overwrite::All;
  if (m_policy == Overwrite::Ask) {
    const auto answer = AppMessageBox::ShowForRun(
        m_run, m_owner, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
        QMessageBox::Question,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll | QMessageBox::NoToAll,
        QMessageBox::No,
        {{QMessageBox::Yes, Text(res::kOverwriteYes)},
         {QMessageBox::No, Text(res::kOverwriteNo)},
         {QMessageBox::YesToAll, Text(res::kOverwriteAll)},
         {QMessageBox::NoToAll, Text(res::kSkipAll)}});
    // An answer for all replaces the policy, so the next call shows no box: All gives yes, None
    // gives no.
    if (answer == QMessageBox::YesToAll) m_policy = Overwrite::All;
    if (answer == QMessageBox::NoToAll) m_policy = Overwrite::None;
    yes = answer == QMessageBox::Yes || answer == QMessageBox::YesToAll;
  }
  m_declined = !yes;
  return yes;
}

}  // namespace zv
