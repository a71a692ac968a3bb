// Helpers of the dialog tests: scripted answers to message boxes, a driver for modal dialogs
// that acts on them once they are shown, and the GUI host installed for a test's lifetime.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

#include "platform/EngineHost.h"
#include "ui/AppMessageBox.h"
#include "ui/GuiHost.h"

namespace zv::test {

// Answers every box from a script and records it. Without a scripted answer a box gets its
// default button, or No (Yes/No) or OK.
class ScriptedBoxes {
 public:
  ScriptedBoxes() {
    m_previous = AppMessageBox::SetAnswerer([this](const BoxRequest& r) {
      boxes.push_back(r);
      if (onBox) onBox(r);
      if (!answers.empty()) {
        const auto a = answers.front();
        answers.pop_front();
        return a;
      }
      return (r.buttons & QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
    });
  }
  ~ScriptedBoxes() { AppMessageBox::SetAnswerer(std::move(m_previous)); }
  ScriptedBoxes(const ScriptedBoxes&) = delete;
  ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

  std::deque<QMessageBox::StandardButton> answers;
  std::vector<BoxRequest> boxes;
  std::function<void(const BoxRequest&)> onBox;

  QStringList Texts() const {
    QStringList t;
    for (const auto& b : boxes) t << b.text;
    return t;
  }

 private:
  BoxAnswerer m_previous;
};

// The real boxes while it lives, in a test whose fixture scripts them: the keyboard and the
// default buttons then act as they do for a user.
class RealBoxes {
 public:
  RealBoxes() : m_scripted(AppMessageBox::SetAnswerer({})) {}
  ~RealBoxes() { AppMessageBox::SetAnswerer(std::move(m_scripted)); }
  RealBoxes(const RealBoxes&) = delete;
  RealBoxes& operator=(const RealBoxes&) = delete;

  // The message boxes open now.
  static int Open() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      n += qobject_cast<QMessageBox*>(w) && w->isVisible();
    return n;
  }

 private:
  BoxAnswerer m_scripted;
};

// Acts on every dialog of type D when it is shown, on the next turn of the event loop (the
// dialog's own modal loop).
template <class D>
class ModalDriver : public QObject {
 public:
  explicit ModalDriver(std::function<void(D*)> action) : m_action(std::move(action)) {
    qApp->installEventFilter(this);
  }
  ~ModalDriver() override { qApp->removeEventFilter(this); }
  int shown = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show) {
      if (auto* d = qobject_cast<D*>(o)) {
        ++shown;
        QTimer::singleShot(0, d, [this, d] { m_action(d); });
      }
    }
    return false;
  }

 private:
  std::function<void(D*)> m_action;
};

// Chooses entry a of an open menu as a user does: it becomes the active entry and Return
// activates it, so the menu closes and hands it back to its caller.
inline void Choose(QMenu* menu, QAction* a) {
  menu->setActiveAction(a);
  QTest::keyClick(menu, Qt::Key_Return);
}

// The GUI host as the process's engine host while it lives.
class InstalledGuiHost {
 public:
  InstalledGuiHost() { m_previous = InstallEngineHost(&host); }
  ~InstalledGuiHost() { InstallEngineHost(m_previous); }
  GuiHost host;

 private:
  IEngineHost* m_previous = nullptr;
};

}  // namespace zv::test
