// Renders the dialogs with sample content into PNG files for the documentation:
//   xvfb-run -a build/tests/zarvendi_screenshots docs
// Not a test: it asserts nothing.
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>

#include "ui/AboutDlg.h"
#include "ui/HLink.h"
#include "ui/HLinkSheet.h"
#include "ui/OptionsDlg.h"
#include "ui/ZarvendiDlg.h"

using namespace zv;

namespace {

bool Save(QWidget& w, const QString& path) {
  w.show();
  w.raise();
  w.activateWindow();
  QApplication::processEvents();
  QTimer wait;
  QEventLoop loop;
  QTimer::singleShot(300, &loop, &QEventLoop::quit);
  loop.exec();
  return w.grab().save(path);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(dir);
  bool ok = true;

  {
    CZarvendiDlg dlg;
    dlg.m_strTargetFolder = QStringLiteral("/home/anna/Texte/Windows");
    dlg.show();
    auto* list = dlg.ItemAs<QListWidget>(CZarvendiDlg::IDC_LIST);
    for (const char* name : {"Brief an Jürgen.txt", "Einkaufsliste.txt", "Gedichte/Schöne Grüße.txt",
                             "Protokoll 2024-03.txt"})
      list->addItem(QStringLiteral("/home/anna/Texte/DOS/") + QString::fromUtf8(name));
    list->item(1)->setSelected(true);
    dlg.SetItemText(CZarvendiDlg::IDC_COUNT, QString::number(list->count()));
    dlg.ItemAs<QProgressBar>(CZarvendiDlg::IDC_PROGRESS)->setValue(40);
    ok = Save(dlg, dir + QStringLiteral("/main-dialog.png")) && ok;
  }
  {
    COptionsDlg dlg;
    dlg.m_nSourceIndex = 0;
    dlg.m_nTargetIndex = 1;
    ok = Save(dlg, dir + QStringLiteral("/options-dialog.png")) && ok;
  }
  {
    // The licence lies beside the program; the About box reads it from there.
    CAboutDlg dlg;
    ok = Save(dlg, QDir(dir).absoluteFilePath(QStringLiteral("about-box.png"))) && ok;
    CHLinkSheet sheet(134, nullptr, 0);
    sheet.m_page.m_pLink = dlg.m_linkWeb;
    ok = Save(sheet, QDir(dir).absoluteFilePath(QStringLiteral("link-properties.png"))) && ok;
  }
  return ok ? 0 : 1;
}
