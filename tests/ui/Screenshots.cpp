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

#include "engine/EngineHost.h"
#include "platform/PosixEndpointFile.h"
#include "res/ControlIds.h"
#include "res/DialogTemplates.h"
#include "ui/AboutDlg.h"
#include "ui/GuiHost.h"
#include "ui/HLink.h"
#include "ui/HLinkSheet.h"
#include "ui/OptionsDlg.h"
#include "ui/QtTranslation.h"
#include "ui/ZarvendiDlg.h"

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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallQtTranslation(app);
  PosixEndpointFile::Install();
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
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
    GuiHost host;
    CZarvendiDlg dlg;
    host.SetOwner(&dlg);
    host.SetRunFlag(&dlg.m_bCancelRequested);
    IEngineHost* previous = InstallEngineHost(&host);
    dlg.m_strTargetFolder = out.path();
    dlg.m_nSourceIndex = 1;  // DOS
    dlg.m_nTargetIndex = 1;  // Windows
    dlg.show();
    QStringList sources;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
      QFile f(in.filePath(QString::fromLatin1(name)));
      if (f.open(QIODevice::WriteOnly)) f.write("Gr\x81\xE1" "e\n");
      sources << f.fileName();
    }
    dlg.AddPaths(sources);
    ConfirmOptions confirm;
    app.installEventFilter(&confirm);
    dlg.OnOK();
    for (int i = 0; i < 300 && dlg.m_bRunning; ++i) Wait(20);
    app.removeEventFilter(&confirm);
    InstallEngineHost(previous);

    dlg.m_strTargetFolder = QStringLiteral("/home/anna/Dokumente/Texte für das Vereinsarchiv/Windows");
    dlg.SetItemText(res::IDC_TARGET, dlg.m_strTargetFolder);
    auto* list = dlg.ItemAs<QListWidget>(res::IDC_LIST);
    QStringList samples;
    for (const char* name : {"Brief an Jürgen.txt", "Einkaufsliste.txt",
                             "Gedichte aus dem Nachlass der Großmutter/Schöne Grüße.txt",
                             "Protokoll 2024-03.txt"})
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
    dlg.m_bCapitals = true;  // one box checked, one not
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
    // The licence lies beside the program; the About box reads it from there.
    CAboutDlg dlg;
    ok = Save(dlg, file("about-box")) && ok;
    CHLinkSheet sheet(134, nullptr, 0);
    sheet.m_page.m_pLink = dlg.m_linkWeb;
    ok = Save(sheet, file("link-properties")) && ok;
  }
  return ok ? 0 : 1;
}
