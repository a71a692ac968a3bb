// The GUI host: boxes raised from a worker thread appear on the GUI thread with the right
// icon and buttons and give their answer back; window messages reach the program's widgets.
#include <QProgressBar>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <thread>

#include <cerrno>
#include <cstring>
#include "res/StringTable.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GuiHost.h"
#include "ui/WindowMessageEvent.h"
#include "ui/WindowTable.h"

using namespace zv;
using zv::test::ScriptedBoxes;

namespace {

// Runs f on a thread of its own while the GUI thread keeps serving events.
template <class F>
void OnWorker(F f) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    f();
    done = true;
  });
  QTRY_VERIFY_WITH_TIMEOUT(done.load(), 20000);
  t.join();
}

class Recorder final : public QWidget {
 public:
  std::vector<std::uint32_t> messages;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == WindowMessageEvent::EventType()) {
      auto* m = static_cast<WindowMessageEvent*>(e);
      messages.push_back(m->msg);
      m->reply = static_cast<std::int32_t>(m->w + 1);
      return true;
    }
    return QWidget::event(e);
  }
};

}  // namespace

class GuiHostTest : public QObject {
  Q_OBJECT

 private slots:
  void boxesFromAWorkerRunOnTheGuiThread();
  void boxesOfARunWaitWhileItIsPaused();
  void progressPositionSentFromAWorker();
  void messagesToOtherWidgetsAndToGoneWindows();
  void systemReasonLeadsTheEngineMessages_data();
  void systemReasonLeadsTheEngineMessages();
};

void GuiHostTest::boxesFromAWorkerRunOnTheGuiThread() {
  ScriptedBoxes boxes;
  boxes.answers = {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok};
  GuiHost host;
  bool yes = false;
  bool no = true;
  OnWorker([&] {
    host.ShowError("Fehler ä");
    yes = host.AskYesNo("Frage 1");
    no = host.AskYesNo("Frage 2");
    host.ShowMessage("Hinweis");
  });
  QVERIFY(yes);
  QVERIFY(!no);
  QCOMPARE(boxes.Texts(), (QStringList{"Fehler ä", "Frage 1", "Frage 2", "Hinweis"}));
  for (const auto& b : boxes.boxes) QVERIFY(b.onGuiThread);
  QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
  QCOMPARE(boxes.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QCOMPARE(boxes.boxes[1].icon, QMessageBox::Question);
  QCOMPARE(boxes.boxes[1].buttons, QMessageBox::Yes | QMessageBox::No);
  // The engine's only question is whether to overwrite an existing file: Enter keeps it.
  QCOMPARE(boxes.boxes[1].defaultButton, QMessageBox::No);
  QCOMPARE(boxes.boxes[3].icon, QMessageBox::Warning);
}

void GuiHostTest::boxesOfARunWaitWhileItIsPaused() {
  ScriptedBoxes boxes;
  boxes.answers = {QMessageBox::Yes};
  CancelFlag run{CancelState::Paused};
  GuiHost host;
  host.SetRunFlag(&run);
  std::atomic<bool> done{false};
  bool yes = false;
  std::thread worker([&] {
    yes = host.AskYesNo("Frage 1");
    done = true;
  });
  // While the run is paused (its cancel question is open) nothing is asked.
  QTest::qWait(300);
  QVERIFY(boxes.boxes.empty());
  QVERIFY(!done);
  SetCancelState(run, CancelState::Go);
  QTRY_VERIFY_WITH_TIMEOUT(done.load(), 20000);
  worker.join();
  QVERIFY(yes);
  QCOMPARE(boxes.Texts(), QStringList{"Frage 1"});

  // A cancelled run asks nothing more (No), but its errors are still shown.
  SetCancelState(run, CancelState::Cancel);
  bool no = true;
  OnWorker([&] {
    no = host.AskYesNo("Frage 2");
    host.ShowError("Fehler");
  });
  QVERIFY(!no);
  QCOMPARE(boxes.Texts(), (QStringList{"Frage 1", "Fehler"}));
}

void GuiHostTest::progressPositionSentFromAWorker() {
  GuiHost host;
  QProgressBar bar;
  bar.setRange(0, 100);
  bar.setValue(0);
  const WindowHandle h = WindowTable::Register(&bar);
  QVERIFY(h != 0);
  std::vector<int> seenByWorker;
  std::vector<std::int32_t> replies;
  QList<int> valuesOnGuiThread;
  connect(&bar, &QProgressBar::valueChanged, this, [&](int v) {
    QCOMPARE(QThread::currentThread(), qApp->thread());
    valuesOnGuiThread << v;
  });
  OnWorker([&] {
    for (std::uint32_t pos : {10u, 55u, 100u}) {
      replies.push_back(host.SendToWindow(h, Msg::PBM_SETPOS, pos, 0));
      // A sent message has been carried out when the call returns.
      seenByWorker.push_back(valuesOnGuiThread.isEmpty() ? -1 : valuesOnGuiThread.back());
    }
  });
  QCOMPARE(valuesOnGuiThread, (QList<int>{10, 55, 100}));
  QCOMPARE(seenByWorker, (std::vector<int>{10, 55, 100}));
  QCOMPARE(replies, (std::vector<std::int32_t>{0, 10, 55}));  // the previous position
}

void GuiHostTest::messagesToOtherWidgetsAndToGoneWindows() {
  GuiHost host;
  Recorder recorder;
  const WindowHandle h = WindowTable::Register(&recorder);
  std::int32_t reply = 0;
  OnWorker([&] {
    reply = host.SendToWindow(h, Msg::PassStart, 41, 0);
    host.PostToWindow(h, Msg::PassDone, 0, 0);
  });
  QCOMPARE(reply, 42);
  QTRY_COMPARE(recorder.messages, (std::vector<std::uint32_t>{Msg::PassStart, Msg::PassDone}));

  WindowHandle gone = 0;
  {
    QProgressBar bar;
    gone = WindowTable::Register(&bar);
  }
  QVERIFY(!WindowTable::Find(gone));
  OnWorker([&] { reply = host.SendToWindow(gone, Msg::PBM_SETPOS, 50, 0); });
  QCOMPARE(reply, 0);
  QCOMPARE(host.SendToWindow(0x7fffffff, Msg::PBM_SETPOS, 50, 0), 0);
}

QTEST_MAIN(GuiHostTest)
void GuiHostTest::systemReasonLeadsTheEngineMessages_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<int>("error");
  QTest::addColumn<QString>("shown");
  const auto str = [](int id) {
    const auto t = res::String(id);
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
  };
  const auto why = [](int err) { return QString::fromLocal8Bit(std::strerror(err)); };
  const QString src =
      str(res::IDS_OPEN_SOURCE_FAILED);  // "... Die Datei existiert evtl. nicht.\n..."
  const QString dest = str(res::IDS_OPEN_TARGET_FAILED);
  const QString names = QStringLiteral("Eingabedatei:\n\t/q/a.txt\n\nAusgabedatei:\n\t/z/a.txt");
  // A source that exists but may not be read: the guess that it is missing goes.
  QTest::newRow("source, no permission")
      << src + "/q/a.txt" << EACCES
      << why(EACCES) + "\n\nFehler beim Öffnen der Eingabedatei.\nDateiname :\n/q/a.txt";
  // A missing source: the guess fits and stays, after the reason.
  QTest::newRow("source, missing")
      << src + "/q/a.txt" << ENOENT << why(ENOENT) + "\n\n" + src + "/q/a.txt";
  // A target folder that is missing or may not be written: no word of another program.
  QTest::newRow("target, folder missing")
      << dest + names << ENOENT
      << why(ENOENT) + "\n\nFehler beim Öffnen der Ausgabedatei.\n\n" + names;
  QTest::newRow("target, no permission")
      << dest + names << EACCES
      << why(EACCES) + "\n\nFehler beim Öffnen der Ausgabedatei.\n\n" + names;
  // Another job holds the target: the message says so itself, and stays as it is.
  QTest::newRow("target, held") << dest + names << EWOULDBLOCK << dest + names;
  QTest::newRow("no reason") << str(res::IDS_WRITE_FAILED) + "/z/a.txt" << 0
                             << str(res::IDS_WRITE_FAILED) + "/z/a.txt";
}

void GuiHostTest::systemReasonLeadsTheEngineMessages() {
  QFETCH(QString, message);
  QFETCH(int, error);
  QFETCH(QString, shown);
  ScriptedBoxes boxes;
  GuiHost host;
  host.ShowSystemError(message.toStdString(), error);
  QCOMPARE(boxes.Texts(), QStringList{shown});
}

#include "GuiHostTest.moc"
