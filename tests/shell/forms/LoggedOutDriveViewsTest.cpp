// The whole program in a child process of the test, offscreen: every view below the
// automatically logged-in drive shown in a commander window of its own, and each once
// more, one after the other, in the first window; then the drive logged out. The views
// hold the drive's services, which the log-out frees before the views hide; their idle
// checks, shown or hidden, and the project's view shown next touch none of them.
#include <QAction>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProgram.h"
#include "Launcher.h"

using namespace vt;
using namespace vt::test;

namespace {

// The captions of the entries below the drive's node.
std::vector<AnsiString> LoggedOutDriveEntries(const TDevice& Device) {
  std::vector<AnsiString> entries;
  const TModelItem* node = Device.Model();
  for (int i = 0; i < node->GetChildCount(); ++i) entries.push_back(node->GetChild(i)->Caption());
  return entries;
}

std::vector<TTreeAppForm*> LoggedOutDriveCommanders() {
  std::vector<TTreeAppForm*> commanders;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* commander = dynamic_cast<TTreeAppForm*>(w); commander && commander->isVisible())
      commanders.push_back(commander);
  return commanders;
}

int ShowEveryViewAndLogOut() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password=",
                           "--msg=0x0201,0x10,3:0", "--err=0x1001,0xA8,1:0"});
  TChildProgram run(home, dir, program);
  std::vector<AnsiString> entries;
  AnsiString drive;  // the path of the drive's node
  std::size_t opened = 1, shown = 0;
  int ticks = 0;
  const auto show = [&](TTreeAppForm* Commander, const AnsiString& Entry) {
    Commander->EntryManager()->SetPathStr(drive + "\\" + Entry);
  };
  run.Drive([&] {
    TTreeAppForm* commander = TheCommander();
    const std::vector<TTreeAppForm*> commanders = LoggedOutDriveCommanders();
    switch (run.Step) {
      case 1:
        if (!run.ReadyToSelect("Box1") || !ChooseDevice("Box1")) return;
        entries = LoggedOutDriveEntries(*DeviceManager()->GetDevice("Box1"));
        drive = "Project:\\\\" + DeviceManager()->GetDevice("Box1")->GetDevicePath();
        if (entries.size() < 8) run.Finish(10);  // the bundled profile's views
        ++run.Step;
        return;
      case 2:  // a window for each entry, as Ctrl+N opens it, one after the other
        if (commanders.size() == opened && opened < entries.size()) {
          QTimer::singleShot(0, commander->Action("NewCommanderAct"), &QAction::trigger);
          ++opened;
        }
        if (commanders.size() == entries.size()) ++run.Step;
        return;
      case 3:  // one view a tick in the first window, so that each is shown and served
        show(commander, entries[shown]);
        if (++shown == entries.size()) ++run.Step;
        return;
      case 4:  // and each in a window of its own
        for (std::size_t i = 0; i < entries.size(); ++i) show(commanders[i], entries[i]);
        ++run.Step;
        return;
      case 5:
        if (++ticks > 10 && Trigger("LogoutAct", "Box1")) ++run.Step;
        return;
      case 6:  // gone: the views' idle checks run a while, then the project is shown
        if (DeviceManager()->DeviceExists("Box1") || ++ticks < 35) return;
        for (TTreeAppForm* each : commanders) each->EntryManager()->SetPathStr("Project:\\\\");
        ++run.Step;
        return;
      case 7:
        if (++ticks < 60) return;
        run.Finish(run.Errors.empty() ? 0 : 70);
    }
  });
}

TEST(LoggedOutDriveViews, NoViewReachesTheServicesTheLogOutFreed) {
  ExpectChildPasses(ShowEveryViewAndLogOut);
}

}  // namespace
