// Workspace files in the whole program, offscreen against drivesim: two drives logged in
// (the automatic login on a pseudo-terminal, the dialog's over UDP on a port of its own as
// SERVICE) are saved with "Save Login...", closed, and logged in again with "Open
// Login..." after a file that is no workspace was refused; and a workspace of three drives whose second is
// silent goes on with the third, unless Abort was pressed, and whose third has no user
// name of its own, so the workspace login window gives it one.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ChildProgram.h"
#include "Launcher.h"
#include "runtime/files/ProgramFolders.h"
#include "shell/forms/projects/WorkspaceLoginForm.h"
#include "shell/projects/Workspace.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

// Loopback addresses of this file's UDP drives: the dialog's drive on a port of its own,
// the others on the drives' default port.
constexpr std::uint32_t DialogDrive = 0x7F003929;  // 127.0.57.41
const char* const WorkspaceDrives[] = {"127.0.57.42", "127.0.57.43", "127.0.57.44"};
constexpr std::uint32_t WorkspaceDriveIP[] = {0x7F00392A, 0x7F00392B, 0x7F00392C};

// Accepts the open dialog shown with File typed in; false while none is shown.
bool AnswerOpenDialog(const fs::path& File) {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog && dialog->isVisible()) {
      dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(File.string()));
      static_cast<QDialog*>(dialog)->accept();
      return true;
    }
  return false;
}

// The commander's action, as its menu item is chosen, once the current event is done.
void Choose(const char* Action) {
  QTimer::singleShot(0, [Action] { TheCommander()->Action(Action)->trigger(); });
}

// Every device goes: shut down, then destroyed.
void CloseAll() {
  for (int i = 0; i < DeviceManager()->GetDeviceCount(); ++i)
    DeviceManager()->GetDeviceAtIndex(i)->ShutDownServices(
        [](TDevice* Device) { DeviceManager()->DestroyDevice(Device); });
}

int SaveCloseAndOpen() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  // USER has no password, as the automatic login wants; SERVICE has "service".
  drivesim::TDriveSim sim(
      {DrivePty(dir), "--udp4=127.0.57.41:20471", "--user-password="});
  TChildProgram run(home, dir, program);
  TMainForm& form = run.Form;
  const fs::path saved = dir.Path() / "login.vws", corrupted = dir.Path() / "other.vws";
  std::ofstream(corrupted) << "[D /Info [D /Type 'Vorlix Workspace' /Version 1 ] ]\r\n";
  WideString proposed, perUserFolder;
  SetSaveDialogHandler([&](const std::u16string& Filter, const std::u16string&, const std::u16string& FileName) {
    proposed = FileName;
    return Filter == u"Vorlix Workspace (*.vws)|*.vws" ? PathToWide(saved) : std::u16string();
  });
  const auto bothStarted = [&] { return Started("BOX1") && run.Ready("BOX2"); };

  run.Drive([&] {
    switch (run.Step) {
      case 1:
        if (!run.Ready("Box1")) return;
        run.Login();
        ++run.Step;
        return;
      case 2: {  // the dialog: Ethernet, the drive's address on a port of its own, SERVICE
        TDeviceLoginDialog* dialog = form.LoginDialog();
        if (!dialog->isVisible()) return;
        dialog->findChild<QRadioButton*>("ETHRadio")->setChecked(true);
        dialog->findChild<TToggleSwitch*>("EthVersionSwitch")->SetState(tssOff);
        dialog->findChild<TIP4Edit*>("IP4Edit")->SetIPValue(DialogDrive);
        dialog->findChild<QCheckBox*>("DefPortChkBox")->setChecked(false);
        dialog->findChild<QLineEdit*>("IPPortEdit")->setText("20471");
        dialog->findChild<QLineEdit*>("UserEdt")->setText("SERVICE");
        dialog->findChild<QLineEdit*>("PasswordEdt")->setText("service");
        dialog->findChild<QPushButton*>("OKBtn")->click();
        ++run.Step;
        return;
      }
      case 3:
        if (!run.Ready("BOX2")) return;
        TheCommander()->ActionListUpdate();
        if (!TheCommander()->Action("SaveWorkSpace")->isEnabled()) run.Finish(run.Step);
        perUserFolder = OpenSaveWorkspaceDir;
        Choose("SaveWorkSpace");
        ++run.Step;
        return;
      case 4: {  // both drives in the file, the dialog opened in the per-user folder
        if (!fs::exists(saved)) return;
        if (proposed != perUserFolder || !perUserFolder.ends_with(u"Configurations/VWS/") ||
            ReadWorkspaceDevices(PathToWide(saved))->Count() != 2)
          run.Finish(run.Step);
        // One drive's workspace, as the interface switch writes it.
        const fs::path one = dir.Path() / "one.vws";
        TheCommander()->SaveDeviceLogin(PathToWide(one), DeviceManager()->GetDevice("BOX2"));
        const TRef<TSLArray> entries = ReadWorkspaceDevices(PathToWide(one));
        if (entries->Count() != 1 ||
            CheckedCast<TSLDictionary>(entries->ItemAt(0))->GetStrWithName(u"PortName") != u"ETH")
          run.Finish(run.Step);
        CloseAll();
        ++run.Step;
        return;
      }
      case 5:  // nothing left: a file that is no workspace is refused and opens nothing
        if (DeviceManager()->GetDeviceCount() != 0) return;
        TheCommander()->ActionListUpdate();
        if (TheCommander()->Action("SaveWorkSpace")->isEnabled()) run.Finish(run.Step);
        Choose("OpenWorkSpace");
        ++run.Step;
        return;
      case 6:
      case 8:
        if (AnswerOpenDialog(run.Step == 6 ? corrupted : saved)) ++run.Step;
        return;
      case 7:
        if (run.Errors.empty()) return;
        if (run.Errors != std::vector<std::string>{"File corrupted!"} || DeviceManager()->GetDeviceCount() != 0 ||
            form.MainState != TMainForm::stReady || !form.WorkspaceLoginWindow()->WorkspaceFlag ||
            !form.WorkspaceLoginWindow()->UseforallChBox->isChecked())
          run.Finish(run.Step);
        Choose("OpenWorkSpace");
        ++run.Step;
        return;
      case 9: {  // both in again, each with its own port and login
        if (!bothStarted() || !run.Settled()) return;
        const TDevice* serial = DeviceManager()->GetDevice("BOX1");
        const TDevice* udp = DeviceManager()->GetDevice("BOX2");
        const bool same = serial->GetStrVar(u"PortName") == PathToWide(dir.Path() / "drive1.pty") &&
                          serial->InterfaceType == ifRS232 && udp->GetStrVar(u"UserName") == u"SERVICE" &&
                          udp->InterfaceType == ifEthernet && udp->DeviceIP == static_cast<std::int32_t>(DialogDrive) &&
                          udp->DevicePort == 20471;
        fs::create_directories(VT_SCREENSHOT_DIR);
        TheCommander()->grab().save(QString(VT_SCREENSHOT_DIR) + "/workspace-reopened.png");
        run.Finish(same && run.Errors.size() == 1 ? 0 : run.Step);
      }
    }
  });
}

// The workspace of the three UDP drives, as "Save Login..." writes it: GUEST, but the
// third drive without a user name, which the workspace login window gives it.
void WriteThreeDrives(const fs::path& File) {
  std::ofstream out(File);
  out << "[D /Info [D /Type 'Vorlix Workspace' /Version 1 ] /Devices [A ";
  for (std::uint32_t ip : WorkspaceDriveIP)
    out << "[D /PortName 'ETH' /IPAddress " << ip << " /DevMACID 0 /UserName '"
        << (ip == WorkspaceDriveIP[2] ? "" : "GUEST") << "' /Password '' ] ";
  out << "] ]\r\n";
}

// The devices of the workspace drives that exist, by their addresses' last numbers.
std::string WorkspaceDevices() {
  std::string found;
  for (int i = 0; i < DeviceManager()->GetDeviceCount(); ++i) {
    const TDevice* device = DeviceManager()->GetDeviceAtIndex(i);
    if (device->InterfaceType == ifEthernet) found += std::to_string(device->DeviceIP & 0xFF) + " ";
  }
  return found;
}

int ThreeDrivesTheSecondSilent() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  std::vector<std::string> args{DrivePty(dir), "--user-password="};
  for (const char* address : WorkspaceDrives) args.push_back(std::string("--udp4=") + address + ":20000");
  drivesim::TDriveSim sim(args);
  sim.Set("2 silent=1");  // the second workspace drive (drive 0 is the pseudo-terminal's)
  TChildProgram run(home, dir, program);
  TMainForm& form = run.Form;
  const fs::path file = dir.Path() / "three.vws";
  WriteThreeDrives(file);
  bool answering = false;
  const auto open = [&] {
    Choose("OpenWorkSpace");
    answering = true;
  };
  const auto waitsForSilent = [&] {
    return form.MainState == TMainForm::stWorkSpaceWaitDevice && form.CurrentDevice &&
           form.CurrentDevice->DeviceIP == static_cast<std::int32_t>(WorkspaceDriveIP[1]);
  };

  run.Drive([&] {
    if (answering && AnswerOpenDialog(file)) answering = false;
    switch (run.Step) {
      case 1:
        if (!run.Ready("Box1")) return;
        open();
        ++run.Step;
        return;
      case 2:  // a second workspace is refused while the first one logs in
        if (!waitsForSilent()) return;
        TheCommander()->OpenLogin(PathToWide(file));
        if (run.Errors !=
            std::vector<std::string>{"A login is in progress. Open the workspace again when it has ended."})
          run.Finish(run.Step);
        run.Errors.clear();
        ++run.Step;
        return;
      case 3:  // the silent drive failed and is gone, the third is in
        if (form.MainState != TMainForm::stReady || form.CurrentDevice || !run.Settled()) return;
        if (WorkspaceDevices() != "42 44 " || run.Errors.empty() ||
            DeviceManager()->GetDevice("BOX3")->GetStrVar(u"UserName") != u"User")
          run.Finish(run.Step);
        CloseAll();
        ++run.Step;
        return;
      case 4:
        if (DeviceManager()->GetDeviceCount() != 0) return;
        run.Errors.clear();
        open();
        ++run.Step;
        return;
      case 5:  // Abort while the silent drive is waited for
        if (!waitsForSilent() || !form.LoginInfoForm || !form.LoginInfoForm->isVisible()) return;
        form.LoginInfoForm->AbortBtn->click();
        ++run.Step;
        return;
      case 6:  // the silent drive is gone, the third was not started
        if (form.MainState != TMainForm::stReady || form.CurrentDevice || WorkspaceDevices() != "42 ") return;
        run.Finish(Shows(form, "An error has occurred during the login process!") ? 0 : run.Step);
    }
  });
}

TEST(WorkspaceLogin, SavedClosedAndOpenedAgainBothDrivesLogIn) {
  ExpectChildPasses(SaveCloseAndOpen);
}

TEST(WorkspaceLogin, ASilentDriveIsSkippedUnlessAbortWasPressed) {
  ExpectChildPasses(ThreeDrivesTheSecondSilent);
}

}  // namespace
