// The script windows in the running program, in a child process offscreen: a script started
// with "-Debug" stops at its start in the "Script Debugger"; run on, it loops until the View
// menu's "&Script task manager" lists it and aborts it.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "InChild.h"
#include "OffscreenApp.h"
#include "ShownWindows.h"
#include "TempFolder.h"
#include "platform/Dialogs.h"
#include "scripting/forms/ScriptDebuggerWindow.h"
#include "shell/forms/commander/MenuList.h"
#include "shell/forms/startup/MainForm.h"

using namespace vt;
using vt::test::ExpectChildPasses;
using vt::test::RunPolled;
using vt::test::Shown;
using vt::test::ViewEntry;

namespace {

// Each step returns whether it is done; the child's exit code is the first step not done.
int DebugAndAbortALoop(const std::filesystem::path& Home) {
  const TOffscreenApp app(Home);
  const std::filesystem::path script = Home / "loop.sct";
  std::ofstream(script, std::ios::binary) << "[B\r\n  -1 [B 1 pop] repeat\r\n]\r\n";
  TMainForm form(Utf8ToWide(VT_PROGRAM), {"-NoAuto", "-script:" + script.string(), "-Debug"});
  SetMessageDlgHandler([](const std::u16string&, TMsgDlgType, TMsgDlgButtons) { return mrYes; });
  form.FormCreate();
  int step = 1;
  RunPolled(form, std::chrono::seconds(60), [&] { std::_Exit(step); }, [&] {
    auto* debugger = dynamic_cast<TScrView*>(Shown("ScrView"));
    QTreeWidget* list = nullptr;
    switch (step) {
      case 1:  // stopped at the start, the keys enabled
        if (!debugger || !debugger->findChild<QAction*>("RunAction")->isEnabled()) return;
        if (debugger->windowTitle() != "ScriptDebugger - [loop.sct]") std::_Exit(11);
        if (debugger->findChild<QTabWidget*>("ScriptPgCtrl")->tabText(0) != "loop.sct") std::_Exit(12);
        debugger->findChild<QAction*>("RunAction")->trigger();
        ++step;
        return;
      case 2:  // the task manager from the View menu list
        if (QAction* entry = ViewEntry(form, "&Script task manager")) entry->trigger();
        if (Shown("ScrTaManForm")) ++step;
        return;
      case 3:  // the loop listed as running; aborted
        list = Shown("ScrTaManForm")->findChild<QTreeWidget*>("ScriptTaskList");
        if (list->topLevelItemCount() != 1 || list->topLevelItem(0)->text(2) != "Running") return;
        list->setCurrentItem(list->topLevelItem(0));
        Shown("ScrTaManForm")->findChild<QPushButton*>("AbortBitBtn")->click();
        ++step;
        return;
      case 4:
        list = Shown("ScrTaManForm")->findChild<QTreeWidget*>("ScriptTaskList");
        if (list->topLevelItemCount() == 0) std::_Exit(0);
        return;
    }
  });
  return 9;
}

TEST(ScriptWindows, DebuggedLoopIsListedAndAbortedFromTheTaskManager) {
  TempFolder home;
  ExpectChildPasses([&] { return DebugAndAbortALoop(home.Path()); });
}

}  // namespace
