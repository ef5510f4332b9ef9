// The variable list's keys in the whole program, offscreen, on a drive of drivesim: with
// the list focused, Ctrl+R reads its variable, Ctrl+W is the list's Write Variable and
// Del removes it, although the commander has shortcuts of the same keys (Export Raw
// Data, the motor wizard) that used to take them.
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ChildProgram.h"
#include "VariableSteps.h"
#include "variables/forms/ExpListView.h"
#include "variables/forms/VarAppView.h"

using namespace vt;
using namespace vt::test;

namespace {

// The drive's requests that name UPID 1000h with command Command ("88": read).
long RequestsOfUpid(const drivesim::TDriveSim& Sim, const std::string& Command) {
  const std::vector<std::string> lines = Sim.LogLines();
  return std::ranges::count_if(lines, [&](const std::string& Line) {
    return Line.find("in: " + Command) != std::string::npos && Line.find("00 10") != std::string::npos;
  });
}

int KeysOfTheList() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password=", "--udp4"});
  TChildProgram run(home, dir, program);
  TVarAppViewForm* list = nullptr;
  long reads = 0;
  int commanderKeys = 0;  // the commander's actions of the same keys, triggered
  int ticks = 0;
  const auto key = [&](Qt::Key Key, Qt::KeyboardModifiers Modifiers) {
    list->ListView->setFocus();
    QTimer::singleShot(0, list->ListView, [&list, Key, Modifiers] { QTest::keyClick(list->ListView, Key, Modifiers); });
  };
  run.Drive([&] {
    if (!run.LoggedIn(sim.Udp4Ports().at(0), "DEVELOPER", DeveloperPassword)) return;
    switch (run.Step) {
      case 3:  // User Defined ▸ "UPID" 1000h
        if (!run.ReadyToSelect("BOX2")) return;
        if (!(list = OpenView<TVarAppViewForm>(TheCommander(), DriveEntry("BOX2", "Variables\\User Defined")))) return;
        for (const char* action : {"ExportRawDataAct", "MotorWizardAct"})
          QObject::connect(TheCommander()->Action(action), &QAction::triggered, [&] { ++commanderKeys; });
        QTimer::singleShot(0, list->AcNewWithUPID, &QAction::trigger);
        ++run.Step;
        return;
      case 4:
        if (ChooseInBrowser("1000h", false)) ++run.Step;
        return;
      case 5:  // the row selected and focused, the commander's actions of the keys enabled: Ctrl+R reads it
        if (list->ListView->topLevelItemCount() != 1 || QApplication::activeModalWidget()) return;
        // The list's own Read Variable follows the new row at its next idle check, and a read
        // asked while the list still works on the new row would be dropped.
        if (!list->AcReadVar->isEnabled() || list->FStatus != TVarAppViewForm::stReady) return;
        TheCommander()->ActionListUpdate();
        for (const char* action : {"ExportRawDataAct", "MotorWizardAct"})
          if (!TheCommander()->Action(action)->isEnabled()) run.Finish(run.Step);
        // The new variable is the selected row.
        if (list->ListView->currentItem() != list->ListView->topLevelItem(0) ||
            !list->ListView->topLevelItem(0)->isSelected())
          run.Finish(59);
        reads = RequestsOfUpid(sim, "88");
        key(Qt::Key_R, Qt::ControlModifier);
        ++run.Step;
        return;
      case 6:  // read, and not the commander's Ctrl+R; then Ctrl+W
        if (commanderKeys != 0) run.Finish(run.Step);
        if (RequestsOfUpid(sim, "88") <= reads) return;
        key(Qt::Key_W, Qt::ControlModifier);
        ++run.Step;
        return;
      case 7:  // not the commander's Ctrl+W (Write Variable is off for this variable); Del removes it
        if (commanderKeys != 0) run.Finish(run.Step);
        // The read done too: the list takes no request while it works on one.
        if (++ticks < 10 || list->FStatus != TVarAppViewForm::stReady) return;
        key(Qt::Key_Delete, Qt::NoModifier);
        ++run.Step;
        return;
      case 8:
        if (list->ListView->topLevelItemCount() != 0) return;
        run.Finish(commanderKeys == 0 ? 0 : run.Step);
    }
  });
}

TEST(VariableListKeys, ReadWriteAndRemoveGoToTheListNotToTheCommander) {
  ExpectChildPasses(KeysOfTheList);
}

}  // namespace
