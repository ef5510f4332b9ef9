// The whole program in a child process of the test, offscreen: a drive logged out while a
// view's modal question or file dialog is open, as a script's Device.DestroyDevice can do
// then (the scheduler runs on inside the dialog). The automatically logged-in drive goes
// while the curve list asks before an upload, a second drive while the message list's save
// dialog is open; each view then does nothing: no upload, no file, no error box.
#include <QAction>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

#include "ChildProgram.h"
#include "Launcher.h"
#include "curves/forms/CurveListView.h"
#include "logs/forms/MsgViewForm.h"

using namespace vt;
using namespace vt::test;

namespace {

// The device's services freed and the device gone, as the script's command does it.
void DestroyDeviceAsAScript(const char* Name) {
  TDevice* device = DeviceManager()->GetDevice(Name);
  device->FreeServices();
  DeviceManager()->DestroyDevice(device);
}

int LogOutDuringTheDialogs() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim serial({DrivePty(dir), "--user-password="});
  drivesim::TDriveSim udp({"--udp4", "--msg=0x0201,0x10,3:0"});
  TChildProgram run(home, dir, program);
  const fs::path file = home.Path() / "messages.txt";
  int asked = 0;
  const auto show = [](const char* Device, const char* Entry) {
    TheCommander()->EntryManager()->SetPathStr("Project:\\\\" + DeviceManager()->GetDevice(Device)->GetDevicePath() +
                                               "\\" + Entry);
  };
  run.Drive([&] {
    TTreeAppForm* commander = TheCommander();
    switch (run.Step) {
      case 1:
        if (!commander || !run.Ready("Box1")) return;
        run.Login();
        ++run.Step;
        return;
      case 2:
        if (run.FillDialog(udp.Udp4Ports().at(0))) ++run.Step;
        return;
      case 3:
        if (!run.ReadyToSelect("BOX2") || !ChooseDevice("Box1")) return;
        show("Box1", "Curves");
        ++run.Step;
        return;
      case 4: {  // the upload's question: the drive goes before the answer
        auto* form = ShownIn<TCurveListViewForm>(commander);
        if (!form || form->DownloadCurveView->topLevelItemCount() != 2 || !form->Upload->isEnabled()) return;
        SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
          if (asked++ == 0) {
            DestroyDeviceAsAScript("Box1");
            return mrYes;
          }
          run.Errors.push_back(WideToUtf8(Text));
          return mrOk;
        });
        form->Upload->trigger();
        if (asked != 1 || DeviceManager()->DeviceExists("Box1") || ShownIn<TCurveListViewForm>(commander))
          run.Finish(40);
        ++run.Step;
        return;
      }
      case 5:  // after the commander's own selection that the first drive's logout brings
        if (!run.ReadyToSelect("BOX2") || !ChooseDevice("BOX2")) return;
        show("BOX2", "Messages");
        ++run.Step;
        return;
      case 6: {  // the save dialog: the drive goes before the file is chosen
        auto* form = ShownIn<TMsgViewForm>(commander);
        if (!form || form->ListView1->topLevelItemCount() != 1 || !form->SaveAct->isEnabled()) return;
        SetSaveDialogHandler([&](const std::u16string&, const std::u16string&, const std::u16string&) {
          DestroyDeviceAsAScript("BOX2");
          return PathToWide(file);
        });
        form->SaveAct->trigger();
        if (DeviceManager()->DeviceExists("BOX2") || ShownIn<TMsgViewForm>(commander) || fs::exists(file))
          run.Finish(60);
        ++run.Step;
        return;
      }
      case 7:
        if (!run.Settled()) return;
        run.Finish(run.Errors.empty() ? 0 : 61);
    }
  });
}

TEST(LogOutDuringQuestions, TheViewsDoNothingForTheDriveThatWent) {
  ExpectChildPasses(LogOutDuringTheDialogs);
}

}  // namespace
