// Renders the dialogs with sample content into PNG files for the documentation, with Qt's
// German translation loaded as the program loads it:
//   export LANG=de_DE.UTF-8 QT_QPA_PLATFORM=offscreen
//   build/tests/zarvendi_screenshots docs
//   QT_SCALE_FACTOR=2 build/tests/zarvendi_screenshots docs -2x
// The second argument is appended to every file name. Not a test: it asserts nothing.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/EngineHost.h"
#include "platform/PosixEndpointFile.h"
#include "res/ControlIds.h"
#include "res/DesktopTexts.h"
#include "res/DialogTemplates.h"
#include "res/StringTable.h"
#include "ui/AboutDlg.h"
#include "ui/GuiHost.h"
#include "ui/HLink.h"
#include "ui/HLinkSheet.h"
#include "ui/OptionsDlg.h"
#include "ui/PreviewDlg.h"
#include "ui/QtTranslation.h"
#include "ui/RunSummaryDlg.h"
#include "ui/ZarvendiDlg.h"

#include <QTreeWidget>

using namespace zv;

namespace {

void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool Save(QWidget& w, const QString& path) {
  w.show();
  w.raise();
  w.activateWindow();
  QApplication::processEvents();
  Wait(300);
  return w.grab().save(path);
}

// Presses OK in the options dialog that Start opens.
struct ConfirmOptions : QObject {
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show)
      if (auto* d = qobject_cast<COptionsDlg*>(o))
        QTimer::singleShot(0, d, [d] { d->ItemAs<QAbstractButton>(res::IDOK)->click(); });
    return false;
  }
};

// Runs dlg over sources into out as a user does (Start, OK in the options dialog), with the
// GUI host as the engine's host, and waits for the end of the run.
void RunOnce(CZarvendiDlg& dlg, const QString& out, const QStringList& sources) {
  GuiHost host;
  host.SetOwner(&dlg);
  host.SetRunFlag(&dlg.m_bCancelRequested);
  IEngineHost* previous = InstallEngineHost(&host);
  dlg.m_strTargetFolder = out;
  dlg.SetItemText(res::IDC_TARGET, out);
  dlg.show();
  dlg.AddPaths(sources);
  ConfirmOptions confirm;
  qApp->installEventFilter(&confirm);
  dlg.OnOK();
  for (int i = 0; i < 300 && dlg.m_bRunning; ++i) Wait(20);
  qApp->removeEventFilter(&confirm);
  InstallEngineHost(previous);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallQtTranslation(app);
  PosixEndpointFile::Install();
  // Taken whole now: a dialog of the run may change the working folder.
  const QString dir =
      QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".")).absolutePath();
  const QString suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  const auto file = [&](const char* name) {
    return QDir(dir).absoluteFilePath(QString::fromLatin1(name) + suffix + QStringLiteral(".png"));
  };
  QDir().mkpath(dir);
  bool ok = true;

  {
    // A real run over three small files first: its summary stays in the status line.
    QTemporaryDir in;
    QTemporaryDir out;
    CZarvendiDlg dlg;
    dlg.m_nSourceIndex = 1;  // DOS
    dlg.m_nTargetIndex = 1;  // Windows
    QStringList sources;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
      QFile f(in.filePath(QString::fromLatin1(name)));
      if (f.open(QIODevice::WriteOnly))
        f.write(
            "Gr\x81\xE1"
            "e\n");
      sources << f.fileName();
    }
    RunOnce(dlg, out.path(), sources);

    dlg.m_strTargetFolder =
        QStringLiteral("/home/anna/Dokumente/Texte für das Vereinsarchiv/Windows");
    dlg.SetItemText(res::IDC_TARGET, dlg.m_strTargetFolder);
    auto* list = dlg.ItemAs<QListWidget>(res::IDC_LIST);
    QStringList samples;
    for (const char* name :
         {"Brief an Jürgen.txt", "Einkaufsliste.txt",
          "Gedichte aus dem Nachlass der Großmutter/Schöne Grüße.txt", "Protokoll 2024-03.txt"})
      samples << QStringLiteral("/home/anna/Texte/DOS/") + QString::fromUtf8(name);
    for (const QString& s : samples) {
      auto* item = new QListWidgetItem(s, list);
      item->setToolTip(s);
    }
    list->item(1)->setSelected(true);
    dlg.SetItemText(res::IDC_COUNT, QString::number(list->count()));
    ok = Save(dlg, file("main-dialog")) && ok;
    // Larger: the list and the target folder take the room, the buttons stay at the edges.
    dlg.resize(dlg.size() + QSize(220, 90));
    ok = Save(dlg, file("main-dialog-large")) && ok;
  }
  {
    COptionsDlg dlg;
    dlg.m_nSourceIndex = 0;
    dlg.m_nTargetIndex = 1;
    dlg.m_capitals = true;  // one box checked, one not
    ok = Save(dlg, file("options-dialog")) && ok;
  }
  {
    // The question asked when a run is to be cancelled, with Qt's German buttons.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Zarvendi"),
                    QStringLiteral("Bearbeitung wirklich abbrechen ?"),
                    QMessageBox::Yes | QMessageBox::No);
    ok = Save(box, file("cancel-question")) && ok;
  }
  {
    // The question whether to overwrite an existing target, with its four answers.
    const auto text = [](std::string_view t) {
      return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    };
    QMessageBox box(
        QMessageBox::Question, QStringLiteral("Zarvendi"),
        text(res::String(res::IDS_TARGET_EXISTS)) +
            QStringLiteral("/home/anna/Texte/Windows/Brief an Jürgen.txt"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll | QMessageBox::NoToAll);
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(text(res::kOverwriteYes));
    box.button(QMessageBox::No)->setText(text(res::kOverwriteNo));
    box.button(QMessageBox::YesToAll)->setText(text(res::kOverwriteAll));
    box.button(QMessageBox::NoToAll)->setText(text(res::kSkipAll));
    ok = Save(box, file("overwrite-question")) && ok;
  }
  {
    // The preview of two small files, one of them transliterated.
    QTemporaryDir in;
    QStringList files;
    const QByteArray texts[] = {
        "Sehr geehrte Frau Mueller,\nvielen Dank fuer Ihren Brief aus der Schlossstrasse.\n"
        "Die Aerzte sind ueber die Massnahmen froh, aber die Masse ist gross.\n",
        "Einkaufsliste: Aepfel, Kaese, Broetchen, Suessigkeiten\n"};
    int n = 0;
    for (const char* name : {"Brief an Frau Müller.txt", "Einkaufsliste.txt"}) {
      QFile f(in.filePath(QString::fromUtf8(name)));
      if (f.open(QIODevice::WriteOnly)) f.write(texts[n++]);
      files << f.fileName();
    }
    PreviewDlg preview;
    PreviewDlg::Job job;
    job.files = files;
    job.from = TextTypes::StandardSs;
    job.to = TextTypes::UTF8;
    preview.Start(job);
    for (int i = 0; i < 300 && !preview.Done(); ++i) Wait(10);
    preview.Tree()->setCurrentItem(preview.Tree()->topLevelItem(0)->child(1));
    ok = Save(preview, file("preview")) && ok;
  }
  {
    // A run with failures: a character the target lacks, a binary file and a target that
    // exists (the options say to skip such files); and a file that a program read in the
    // wrong encoding, repaired but for two places. Its summary over the main dialog.
    QTemporaryDir in;
    QTemporaryDir out;
    CZarvendiDlg dlg;
    dlg.m_nSourceIndex = 6;  // UTF-8
    dlg.m_nTargetIndex = 0;  // DOS
    dlg.m_overwrite = 2;     // skip existing targets
    dlg.m_repair = true;
    QStringList sources;
    for (const char* name : {"Brief.txt", "Protokoll.txt", "Notizen.txt"}) {
      QFile f(in.filePath(QString::fromLatin1(name)));
      if (f.open(QIODevice::WriteOnly))
        f.write(
            "Gr\xC3\xBC\xC3\x9F"
            "e\n");
      sources << f.fileName();
    }
    QFile(out.filePath("Protokoll.txt")).open(QIODevice::WriteOnly);
    QFile euro(in.filePath("Preisliste.txt"));
    if (euro.open(QIODevice::WriteOnly)) euro.write("K\xC3\xA4se\nPreis: 5 \xE2\x82\xAC\n");
    euro.close();
    sources.insert(1, euro.fileName());
    QFile bin(in.filePath("Bild.txt"));
    if (bin.open(QIODevice::WriteOnly)) bin.write(QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    bin.close();
    sources << bin.fileName();
    QFile damaged(in.filePath("Gruss aus Muenchen.txt"));
    if (damaged.open(QIODevice::WriteOnly))
      damaged.write(
          "Gr\xC3\x83\xC2\xBC\xC3\x83\xC5\xB8"
          "e aus M\xC3\x83\xC2\xBCnchen, sch\xC3\x83\xC2\xB6ne T\xC3\x83\xC2\xBCr\n"
          "Gr\xC3\x83\xC2\xBC\xC3\x83\xC5\xB8"
          "e \xC2\xB0 und f\xC3\x83?r\n");
    damaged.close();
    sources << damaged.fileName();
    RunOnce(dlg, out.path(), sources);
    ok = Save(dlg, file("main-dialog-after-failures")) && ok;
    if (RunSummaryDlg* summary = dlg.Summary())
      ok = Save(*summary, file("run-summary")) && ok;
    else
      ok = false;
  }
  {
    // The licence lies beside the program; the About box reads it from there.
    CAboutDlg dlg;
    ok = Save(dlg, file("about-box")) && ok;
    CHLinkSheet sheet(134, nullptr, 0);
    sheet.m_page.m_pLink = dlg.m_linkWeb;
    ok = Save(sheet, file("link-properties")) && ok;
  }
  return ok ? 0 : 1;
}
