// The commander's "Export" and "Export Raw Data" in the whole program, in a child process
// of the test, offscreen: with the automatic login's drive online and an offline device
// opened from its saved configuration, "Export" shows both drives, and Next in simple
// mode reads the online drive's variables that were never read while the offline device
// is left alone; "Export Raw Data" with Dec writes every parameter in decimal form and
// keeps the choice.
#include <QAction>
#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ChildProgram.h"
#include "Launcher.h"
#include "FileText.h"
#include "Screenshots.h"
#include "config/forms/RawDataCheckForm.h"
#include "config/forms/SaveConfigDialog.h"
#include "devices/services/ModuleService.h"
#include "platform/Dialogs.h"
#include "platform/PathResolver.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

void Visit(TDirItem& Section, std::set<TDirItem*>& Done, int& Unread) {
  if (!Done.insert(&Section).second) return;
  for (int i = 0; i < Section.GetCount(); ++i) Unread += Section.GetVarItem(i)->GetValueStr().empty() ? 1 : 0;
  for (int i = 0; i < Section.GetDirCount(); ++i) Visit(*Section.GetDirItem(i), Done, Unread);
}

// The drive's variables without a value; -1 without a variable service.
int UnreadVariables(const char* Device) {
  const auto* service = DeviceManager()->GetDevice(Device)->Sibling<TVariableService>("VariableService");
  if (!service) return -1;
  std::set<TDirItem*> done;
  int unread = 0;
  for (int i = 0; i < service->DirCount(); ++i) Visit(*service->GetDirItem(i), done, unread);
  return unread;
}

int ExportThroughTheCommander() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({"--pty=" + (dir.Path() / "drive1.pty").string(), "--user-password="});
  TChildProgram run(home, dir, program);
  TMainForm& form = run.Form;
  const std::string saved = (dir.Path() / "drive.vxc2").string();
  const fs::path parameters = dir.Path() / "parameters.pvl";
  // The project file of "Export" is not chosen: the dialog's choice stays in the drives.
  SetSaveDialogHandler([&](const std::u16string& Filter, const std::u16string&, const std::u16string&) {
    return Filter.find(u"vxc2") == std::u16string::npos ? PathToWide(parameters) : std::u16string();
  });
  int ended = 0;
  int offlineUnread = 0;
  const TConfigFeedback feedback = [&](TDevice*, bool) { ++ended; };

  run.Drive([&] {
    switch (run.Step) {
      case 1:
        if (!Started("Box1") || form.MainState != stReady) return;
        ModuleServiceOf("Box1")->SaveAllWithFeedback(saved, feedback);
        ++run.Step;
        return;
      case 2:
        if (ended != 1) return;
        run.Login();
        ++run.Step;
        return;
      case 3:  // the saved configuration opened offline, as the user does
        if (!form.DeviceLoginDialog->isVisible()) return;
        form.DeviceLoginDialog->findChild<QRadioButton*>("OfflineRadio")->setChecked(true);
        form.DeviceLoginDialog->findChild<QLineEdit*>("OfflineEdit")->setText(QString::fromStdString(saved));
        form.DeviceLoginDialog->findChild<QLineEdit*>("UserEdt")->setText("USER");
        form.DeviceLoginDialog->findChild<QPushButton*>("OKBtn")->click();
        ++run.Step;
        return;
      case 4: {
        if (!Started("BOX2") || form.MainState != stReady || ModuleServiceOf("BOX2")->ExecuteCommand() != ecIdle) return;
        // The online drive has variables nobody read yet.
        if (UnreadVariables("Box1") <= 0) run.Finish(40);
        offlineUnread = UnreadVariables("BOX2");
        if (Trigger("AcSave2", "Box1")) ++run.Step;
        return;
      }
      case 5: {  // both drives listed, ticked; Next in simple mode
        TSaveConfDlgForm* dialog = ShownModal<TSaveConfDlgForm>();
        if (!dialog) return;
        if (dialog->LineCount() != 2 || dialog->Line(0)->DevName != DeviceManager()->GetDevice("Box1")->Caption() ||
            dialog->Line(1)->PortLabel->text() != "offline" || !dialog->Line(1)->DevCheckBox->isChecked())
          run.Finish(50);
        KeepScreenshot(dialog, "ExportDialogInTheProgram");
        dialog->NextBtn->click();
        ++run.Step;
        return;
      }
      case 6:  // the variables read, the wait window gone, the offline drive untouched
        if (ShownModal<QDialog>() || UnreadVariables("Box1") != 0) return;
        if (UnreadVariables("BOX2") != offlineUnread || !DeviceManager()->GetDevice("Box1")->SaveSelected ||
            !DeviceManager()->GetDevice("BOX2")->SaveSelected ||
            DeviceManager()->GetDevice("Box1")->GetStrVar(u"UserName") != u"USER")
          run.Finish(60);
        if (Trigger("ExportRawDataAct", "Box1")) ++run.Step;
        return;
      case 7: {
        TRawDataCheckForm* dialog = ShownModal<TRawDataCheckForm>();
        if (!dialog) return;
        if (!RawDataExportInHex() || !dialog->GetExportParameters()) run.Finish(70);
        KeepScreenshot(dialog, "RawDataDialogInTheProgram");
        dialog->DecReadio->click();
        dialog->OkBtn->click();
        ++run.Step;
        return;
      }
      case 8: {  // the choice holds, and the file holds every parameter in that form
        if (ShownModal<QDialog>()) return;
        if (RawDataExportInHex() || !fs::exists(parameters)) run.Finish(80);
        const std::string text = FileText(parameters);
        run.Finish(text.rfind("@FileType,PVL\r\n@FormatVersion,1\r\n\r\n@StartObject,Parameter\r\n", 0) == 0 &&
                           text.find("\r\n1001, ") != std::string::npos && text.find("03E9h,") == std::string::npos
                       ? 0
                       : 81);
      }
    }
  });
}

TEST(ExportDialogs, ExportAndRawDataExportFromTheCommander) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(ExportThroughTheCommander()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
