// Script tasks with the script classes that open windows, offscreen: the classes as the
// program announces them, the event dispatcher, and the finding and driving of a
// window a running script shows, also from inside its modal loop.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "ScriptingFixture.h"
#include "platform/Dialogs.h"
#include "scripting/EventDispatcher.h"
#include "scripting/ScriptClassTable.h"
#include "scripting/forms/ScriptWindowClasses.h"
#include "ui/ScaleResult.h"

namespace vt::test {

class ScriptWindowsTest : public ScriptingTest {
 protected:
  void SetUp() override {
    ScriptingTest::SetUp();
    InstallEventDispatcher(std::make_unique<TEventDispatcher>());
    RegisterScriptClasses(*StorageManager, ScriptWindowClasses());
    SetShowMessageHandler([this](const std::u16string& Text) { Messages.push_back(Text); });
  }
  void TearDown() override {
    SetShowMessageHandler(nullptr);
    SetScaleResult(1.0);
    ScriptingTest::TearDown();
    InstallEventDispatcher(nullptr);
  }

  // Scripts of Code as one block.
  TScriptTask* Start(const std::string& Code) { return StartScript("[B " + Code + " ]"); }
  std::string RunBlock(const std::string& Code) { return RunScript("[B " + Code + " ]"); }

  // The shown top-level window of that object name, or none.
  static QWidget* Shown(const char* Name) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == QLatin1String(Name)) return w;
    return nullptr;
  }
  QWidget* WaitShown(const char* Name) {
    QWidget* found = nullptr;
    RunUntil([&] { return (found = Shown(Name)) != nullptr; });
    return found;
  }
  // Runs Action on the window once it is shown, also when a modal loop shows it.
  static void WhenShown(const char* Name, std::function<void(QWidget*)> Action) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, Name, Action] {
      if (QWidget* w = Shown(Name)) {
        timer->stop();
        timer->deleteLater();
        Action(w);
      }
    });
    timer->start(5);
  }

  std::vector<std::u16string> Messages;
};

}  // namespace vt::test
