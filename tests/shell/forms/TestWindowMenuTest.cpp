// The telegram test window in the running program, in a child process offscreen: an entry
// of the View menu list shows its own window, and the same entry with Shift held shows
// the "Test Window" instead; "&QelRS Test Tool" shows the serial protocol test window.
#include <QAction>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "InChild.h"
#include "OffscreenApp.h"
#include "ShownWindows.h"
#include "TempFolder.h"
#include "platform/Dialogs.h"
#include "shell/forms/commander/MenuList.h"
#include "shell/forms/startup/MainForm.h"

using namespace vt;
using vt::test::ExpectChildPasses;
using vt::test::RunPolled;
using vt::test::Shown;
using vt::test::ViewEntry;

namespace {

// The exit code is the first step not done.
int ShiftOnAViewEntry(const std::filesystem::path& Home) {
  const TOffscreenApp app(Home);
  TMainForm form(Utf8ToWide(VT_PROGRAM), {"-NoAuto"});
  SetMessageDlgHandler([](const std::u16string&, TMsgDlgType, TMsgDlgButtons) { return mrOk; });
  form.FormCreate();
  int step = 1;
  RunPolled(form, std::chrono::seconds(60), [&] { std::_Exit(step); }, [&] {
    QAction* entry = ViewEntry(form, "&Script task manager");
    if (!entry) return;
    switch (step) {
      case 1:  // Shift held: the test window, not the entry's own
        QTest::keyPress(QApplication::topLevelWidgets().first(), Qt::Key_Shift, Qt::ShiftModifier);
        entry->trigger();
        if (Shown("ScrTaManForm")) std::_Exit(11);
        if (Shown("TestWindow")) ++step;
        return;
      case 2:  // released: the entry's own window
        QTest::keyRelease(QApplication::topLevelWidgets().first(), Qt::Key_Shift);
        entry->trigger();
        if (Shown("ScrTaManForm")) ++step;
        return;
      case 3:  // the serial protocol test window has its entry
        if (QAction* tool = ViewEntry(form, "&QelRS Test Tool")) tool->trigger();
        if (Shown("CommTestForm")) std::_Exit(0);
        return;
    }
  });
  return 9;
}

TEST(TestWindowMenu, ShiftOnAViewEntryShowsTheTestWindow) {
  TempFolder home;
  ExpectChildPasses([&] { return ShiftOnAViewEntry(home.Path()); });
}

}  // namespace
