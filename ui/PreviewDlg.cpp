#include "ui/PreviewDlg.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

#include "engine/BinaryProbe.h"
#include "engine/ConversionJob.h"
#include "engine/RepairedSource.h"
#include "engine/Transcoder.h"
#include "engine/WordChanges.h"
#include "engine/restore/KeepWords.h"
#include "res/DesktopTexts.h"
#include "res/DialogTemplates.h"
#include "ui/AppIcons.h"
#include "ui/RepairNote.h"
#include "ui/StoppableSource.h"

namespace zv {
namespace {

QString Text(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

constexpr int kWordRole = Qt::UserRole + 1;  // the source's word of a line
constexpr std::size_t kPiece = 64 * 1024;

// "Standard (ss)" or "Standard (ss), UTF-8": the form and, for a transliteration whose
// encoding is known, the encoding.
QString FormText(TextType type, TextType encoding) {
  QString form = Text(TypeLabel(type));
  if (IsTransliterationType(type) && IsValidType(encoding) && !IsTransliterationType(encoding))
    form += QStringLiteral(", ") + Text(TypeLabel(encoding));
  return form;
}

}  // namespace

PreviewDlg::PreviewDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("preview"));
  setWindowTitle(Text(res::kPreviewCaption));
  setWindowIcon(AppIcons::Icon(res::IDR_MAINFRAME));
  auto* layout = new QVBoxLayout(this);
  m_hint = new QLabel(Text(res::kPreviewHint), this);
  m_hint->setWordWrap(true);
  layout->addWidget(m_hint);
  m_tree = new QTreeWidget(this);
  m_tree->setHeaderLabels(
      {Text(res::kPreviewFile), Text(res::kPreviewFound), Text(res::kPreviewChanges)});
  m_tree->setUniformRowHeights(true);
  m_tree->header()->setStretchLastSection(true);
  layout->addWidget(m_tree, 1);
  auto* buttons = new QDialogButtonBox(this);
  m_keep = buttons->addButton(Text(res::kPreviewKeep), QDialogButtonBox::ActionRole);
  m_keep->setEnabled(false);
  QPushButton* close = buttons->addButton(Text(res::kClose), QDialogButtonBox::AcceptRole);
  close->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(m_keep, &QPushButton::clicked, this, &PreviewDlg::KeepMarkedWord);
  connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    m_keep->setEnabled(item && item->data(0, kWordRole).isValid());
  });
  layout->addWidget(buttons);
  resize(fontMetrics().averageCharWidth() * 100, fontMetrics().height() * 26);
  m_tree->setColumnWidth(0, fontMetrics().averageCharWidth() * 40);
  m_tree->setColumnWidth(1, fontMetrics().averageCharWidth() * 22);
}

PreviewDlg::~PreviewDlg() { Stop(); }

void PreviewDlg::Stop() {
  if (m_stop) m_stop->store(true);
  if (m_thread) {
    // The thread reports only through queued calls, which a destroyed dialog never runs.
    while (m_thread && !m_thread->wait(10)) QCoreApplication::processEvents();
  }
  // What it reported last, before the next preview starts over.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void PreviewDlg::Start(const Job& job) {
  Stop();
  m_job = job;
  m_tree->clear();
  for (const QString& file : job.files) {
    auto* item =
        new QTreeWidgetItem(m_tree, {QFileInfo(file).fileName(), Text(res::kPreviewRunning)});
    item->setToolTip(0, file);
  }
  m_pending = static_cast<int>(job.files.size());
  m_stop = std::make_shared<std::atomic<bool>>(false);
  auto stop = m_stop;
  QThread* thread = QThread::create([this, job, stop] { Run(job, stop); });
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  m_thread = thread;
  thread->start();
}

// On the preview's thread: each file, read up to kPreviewBytes, is detected and then converted
// in pieces into nothing but the comparison of words.
void PreviewDlg::Run(const Job& job, std::shared_ptr<std::atomic<bool>> stop) {
  zv::KeepWords keep;
  keep.AddList(job.keepWords.toStdString(), nullptr);
  for (int i = 0; i < job.files.size() && !*stop; ++i) {
    Found found;
    QFile file(job.files[i]);
    QByteArray head;
    if (!file.open(QIODevice::ReadOnly)) {
      found.failure = file.errorString();
    } else {
      // With repair, only the bytes that tell a binary file are taken from here: the text
      // itself comes repaired.
      head = file.read(job.repair ? static_cast<qint64>(kBinaryProbeBytes) : kPreviewBytes);
      found.bounded = !file.atEnd();
      file.close();
    }
    if (!found.failure.isEmpty()) {
      // reported below
    } else if (LooksBinary(reinterpret_cast<const std::uint8_t*>(head.constData()),
                           static_cast<std::size_t>(head.size()))) {
      found.failure = Text(res::kPreviewBinary);
    } else if (job.repair) {
      const QStringList rows = ReadRepaired(job.files[i], *stop, head, found);
      if (!rows.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, i, rows] { AddRows(i, rows); }, Qt::QueuedConnection);
    }
    // A longer file is looked at up to its last whole line within the bound.
    if (found.bounded) {
      const qsizetype nl = head.lastIndexOf('\n');
      if (nl > 0) head.truncate(nl + 1);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(head.constData());
    const auto size = static_cast<std::size_t>(head.size());
    TextType from = job.from;
    TextType encoding = IsTransliterationType(from) ? job.sourceEncoding : from;
    // With repair, a text of UTF-8 lines and 8-bit lines is converted line by line: UTF-8
    // where it is valid, this code page elsewhere. Autodetect: the text is not so.
    TextType mixedLines = TextTypes::Autodetect;
    if (found.failure.isEmpty()) {
      // What the text is, where the run would find it out: the form when it is to be
      // detected, the encoding of a transliteration when the user named none.
      if (from == TextTypes::Autodetect || encoding == TextTypes::Autodetect) {
        ConversionJob look(bytes, static_cast<std::int32_t>(size), TextTypes::Autodetect, nullptr,
                           job.to);
        Detection d;
        look.Detect(&d);
        if (from == TextTypes::Autodetect)
          from = d.kind == Detection::Kind::Binary ? TextTypes::Windows : d.type;
        if (encoding == TextTypes::Autodetect || !IsTransliterationType(from))
          encoding = IsTransliterationType(from) ? d.encoding : from;
        if (d.kind == Detection::Kind::Ascii && job.from == TextTypes::Autodetect)
          found.form = Text(res::kPreviewAscii);
        if (d.kind == Detection::Kind::Mixed && job.repair) {
          mixedLines = d.encoding;
          encoding = TextTypes::UTF8;
          const QString form =
              IsTransliterationType(from) ? FormText(from, encoding) : Text(TypeLabel(encoding));
          found.form = Text(res::kPreviewMixedLines).arg(form, Text(TypeLabel(mixedLines)));
        } else if (d.kind == Detection::Kind::Mixed) {
          found.failure = Text(res::kPreviewMixed).arg(d.mixedLine);
        }
      }
      if (found.form.isEmpty()) found.form = FormText(from, encoding);
      if (!found.damage.isEmpty())
        found.form = Text(res::kPreviewDamaged).arg(found.form, found.damage);
      // A text without 8-bit characters reads alike in every encoding.
      if (!IsValidType(encoding) || IsTransliterationType(encoding)) encoding = TextTypes::Windows;
    }
    if (found.failure.isEmpty()) {
      // The encoding written for a transliterated target: the one named, or the source's.
      const TextType written = !IsTransliterationType(job.to)                ? job.to
                               : job.targetEncoding != TextTypes::Autodetect ? job.targetEncoding
                                                                             : encoding;
      // A text of mixed lines goes through the transcoder into the encoding written (UTF-8 for
      // a target that has none of its own) before the conversion, as in the run.
      Transcoder lines;
      std::vector<std::uint8_t> transcoded;
      const bool mixed = mixedLines != TextTypes::Autodetect;
      const TextType into = IsEncodingType(written) ? written : TextTypes::UTF8;
      if (mixed) lines.Begin(TextTypes::UTF8, into, 850, Unconvertible::Fail, mixedLines);
      const TextType stepsFrom = mixed && !IsTransliterationType(from) ? into : from;
      ConversionJob push(stepsFrom, job.to);
      push.SetRestoreOptions(RestoreOptions{job.capitals, job.swiss, &keep});
      if (IsTransliterationType(from)) push.SetSourceEncoding(mixed ? into : encoding);
      if (IsTransliterationType(job.to)) push.SetTargetEncoding(written);
      QList<Word> words;
      WordChanges changes([&](std::uint64_t line, const std::string& a, const std::string& b) {
        if (found.words++ < static_cast<std::uint64_t>(kListedWords))
          words.append({line, QString::fromStdString(a), QString::fromStdString(b)});
      });
      changes.SetRepairCodePage(mixedLines);
      changes.Start(from, job.to, 850, encoding, mixed ? into : written);
      std::vector<std::uint8_t> out;
      bool ok = true;
      for (std::size_t at = 0; ok && at <= size && !*stop;) {
        const std::size_t n = std::min(kPiece, size - at);
        const bool last = at + n >= size;
        std::size_t got = 0;
        const std::uint8_t* piece = bytes + at;
        std::size_t pieceSize = n;
        if (mixed) {
          transcoded.clear();
          ok = lines.Feed(piece, n, transcoded) && (!last || lines.Finish(transcoded));
          piece = transcoded.data();
          pieceSize = transcoded.size();
        }
        out.resize(push.PushOutputBound(pieceSize));
        ok = push.Feed(piece, pieceSize, out.data(), out.size(), &got) == 1 && ok;
        changes.Source(bytes + at, n);
        changes.Target(out.data(), got);
        if (ok && last) {
          out.resize(push.PushOutputBound(0));
          ok = push.Finish(out.data(), out.size(), &got) == 1;
          changes.Target(out.data(), got);
          changes.Finish();
        }
        if (!words.isEmpty()) {
          QMetaObject::invokeMethod(
              this, [this, i, words] { AddWords(i, words); }, Qt::QueuedConnection);
          words.clear();
        }
        at += n;
        if (last) break;
      }
      if (!ok) {
        const bool inLines = mixed && lines.LastFailure().line != 0;
        found.failure =
            Text(res::kPreviewFails).arg(inLines ? lines.LastFailure().line : push.Status().line);
      }
      found.letters = changes.LettersChanged();
    }
    QMetaObject::invokeMethod(
        this, [this, i, found] { FinishFile(i, found); }, Qt::QueuedConnection);
  }
}

// With repair: the file read through the repair, which looks at all of it for damage and
// tells every word it changes and every place it leaves; the head becomes the first
// kPreviewBytes of the repaired text. The rows that list the repair, at most kListedWords of
// each kind.
QStringList PreviewDlg::ReadRepaired(const QString& path, const std::atomic<bool>& stop,
                                     QByteArray& head, Found& found) {
  QStringList rows;
  RepairedSource source(std::make_unique<StoppableSource>(CreateEndpointFile(), stop));
  source.SetListener([&](std::uint64_t line, const std::string& a, const std::string& b) {
    if (found.repaired++ < static_cast<std::uint64_t>(kListedWords))
      rows << Text(res::kPreviewRepaired)
                  .arg(line)
                  .arg(QString::fromStdString(a), QString::fromStdString(b));
  });
  head.clear();
  if (!source.Open(QFile::encodeName(path).toStdString(), OpenMode::Read)) {
    found.failure = qt_error_string(source.LastError());
    return {};
  }
  // Piece by piece: a small file takes no more room than it needs.
  std::vector<std::uint8_t> piece(kPiece);
  for (;;) {
    const auto n = static_cast<std::uint32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(kPiece), kPreviewBytes - head.size()));
    const std::uint32_t got = source.Read(piece.data(), n);
    head.append(reinterpret_cast<const char*>(piece.data()), static_cast<qsizetype>(got));
    if (got < n || head.size() == kPreviewBytes) break;
  }
  found.bounded = head.size() == kPreviewBytes && source.Read(piece.data(), 1) == 1;
  if (source.ReadFailed()) {
    found.failure = qt_error_string(source.LastError());
    return {};
  }
  const std::int32_t chain = source.Found().chain;
  if (chain < 0) return rows;
  found.damage = QString::fromStdString(MangleChainName(chain));
  if (found.repaired > static_cast<std::uint64_t>(kListedWords))
    rows << Text(res::kPreviewMore).arg(found.repaired - kListedWords);
  const auto& left = source.Left();
  found.left = left.size();
  for (std::size_t k = 0; k < left.size() && k < static_cast<std::size_t>(kListedWords); ++k)
    rows << Text(res::kPreviewUnrepaired).arg(RepairNote::Place(left[k]));
  if (left.size() > static_cast<std::size_t>(kListedWords))
    rows << Text(res::kPreviewMore).arg(left.size() - kListedWords);
  return rows;
}

void PreviewDlg::AddRows(int file, const QStringList& rows) {
  QTreeWidgetItem* top = m_tree->topLevelItem(file);
  if (!top) return;
  for (const QString& row : rows) (new QTreeWidgetItem(top, {row}))->setFirstColumnSpanned(true);
  top->setExpanded(true);
}

void PreviewDlg::AddWords(int file, const QList<Word>& words) {
  QTreeWidgetItem* top = m_tree->topLevelItem(file);
  if (!top) return;
  for (const Word& w : words) {
    auto* line = new QTreeWidgetItem(top, {Text(res::kPreviewWord).arg(w.line).arg(w.from, w.to)});
    line->setFirstColumnSpanned(true);
    line->setData(0, kWordRole, w.from);
  }
  top->setExpanded(true);
}

void PreviewDlg::FinishFile(int file, const Found& found) {
  --m_pending;
  QTreeWidgetItem* top = m_tree->topLevelItem(file);
  if (top) {
    top->setText(1, found.failure.isEmpty() ? found.form : found.failure);
    QString count = Text(res::kPreviewCount).arg(found.letters).arg(found.words);
    if (!found.damage.isEmpty())
      count +=
          QStringLiteral(", ") + Text(res::kPreviewRepairCount).arg(found.repaired).arg(found.left);
    if (found.words > static_cast<std::uint64_t>(kListedWords))
      new QTreeWidgetItem(top, {Text(res::kPreviewMore).arg(found.words - kListedWords)});
    if (found.bounded) count += u' ' + Text(res::kPreviewBounded).arg(kPreviewBytes >> 20);
    top->setText(2, found.failure.isEmpty() || !found.form.isEmpty() ? count : QString());
  }
  emit FileDone(file);
}

bool PreviewDlg::KeepMarkedWord() {
  QTreeWidgetItem* item = m_tree->currentItem();
  if (!item || !item->data(0, kWordRole).isValid()) return false;
  const QString word = item->data(0, kWordRole).toString();
  zv::KeepWords check;
  if (!check.Add(word.toStdString())) return false;
  QString list = m_job.keepWords;
  if (!list.isEmpty() && !list.endsWith(u'\n')) list += u'\n';
  m_job.keepWords = list + word + u'\n';
  Start(m_job);  // the preview again, with the word kept
  return true;
}

}  // namespace zv
