// The commander's drive commands in the whole program, in a child process of the test,
// offscreen, on the automatic login's serial drive and a UDP drive logged in as GUEST:
// Stop asks only while the firmware runs and sends nothing after Cancel, and starts a
// stopped drive; Reboot asks, its button blinks while the drive passes plug and play,
// and the drive comes back running; Blink reaches the drive, Go
// offline keeps the drive offline, and Logout removes the drive. The default-parameters
// dialog offers the safety instance by parameter 1377's low byte and defaults what the
// user ticks.
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "FileText.h"
#include "Launcher.h"
#include "SaveAllSteps.h"
#include "Screenshots.h"
#include "devices/services/StatusService.h"
#include "parameters/forms/DefaultParametersForm.h"
#include "platform/Format.h"
#include "platform/forms/QtDialogs.h"
#include "runtime/settings/Translations.h"
#include "scripting/forms/ScriptFileDialog.h"
#include "shell/forms/devices/StartAddrSizeDialog.h"
#include "shell/forms/startup/PortAppDlgForm.h"
#include "shell/startup/InstallValues.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

TStatusService* Status(const char* Device) {
  return DeviceManager()->GetDevice(Device)->Sibling<TStatusService>("StatusService");
}

// The requests the drive got that are exactly these bytes.
int Requests(const drivesim::TDriveSim& Sim, const std::string& Bytes) {
  const std::vector<std::string> lines = Sim.LogLines();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& Line) {
    return Line.ends_with(" in: " + Bytes);
  }));
}

int ImageOf(const char* Action) { return TheCommander()->Action(Action)->property("ImageIndex").toInt(); }

// Whether the tree names the drive on a pseudo-terminal by the link's own name and shows
// the whole path as the node's tool tip.
bool ShowsItsPortShort(const char* Device) {
  const auto* tree = TheCommander()->findChild<QTreeWidget*>("MainTreeView");
  const AnsiString port = WideToAnsi(DeviceManager()->GetDevice(Device)->GetStrVar(u"PortName"));
  const QList<QTreeWidgetItem*> nodes = tree->findItems(", ID 0 on drive1.pty", Qt::MatchContains | Qt::MatchRecursive);
  return nodes.size() == 1 && nodes[0]->data(0, Qt::ToolTipRole).toString().toStdString() == port &&
         port.ends_with("/drive1.pty");
}

int DriveControl() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim serial({DrivePty(dir), "--user-password=", "--pnp-ms=1500"});
  drivesim::TDriveSim udp({"--udp4"});
  TChildProgram run(home, dir, program);
  std::vector<std::string> questions;
  TModalResult answer = mrCancel;
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons Buttons) {
    if (Buttons != (MsgDlgButton(mbYes) | MsgDlgButton(mbCancel))) {
      run.Errors.push_back(WideToUtf8(Text));
      return mrOk;
    }
    questions.push_back(WideToUtf8(Text));
    return answer;
  });
  const auto asked = [&](std::size_t Count, const char* Start) {
    return questions.size() == Count && questions.back().starts_with(Start);
  };
  bool blinked = false;

  run.Drive([&] {
    switch (run.Step) {
      case 1:
        if (!run.Ready("Box1") || !TheCommander()) return;
        if (!ShowsItsPortShort("Box1")) return;  // once the tree has followed
        run.Login();
        ++run.Step;
        return;
      case 2:
        if (run.FillDialog(udp.Udp4Ports().at(0))) ++run.Step;
        return;
      case 3:  // Stop while running asks; Cancel leaves the drive alone
        if (!run.Ready("BOX2") || !Status("Box1")->GetRunning()) return;
        if (Trigger("AcStop", "Box1")) ++run.Step;
        return;
      case 4:
        if (!asked(1, "The firmware of the drive is running.")) return;
        if (ImageOf("AcStop") != 52) run.Finish(40);
        answer = mrYes;
        if (Trigger("AcStop", "Box1")) ++run.Step;
        return;
      case 5:  // one stop sent, for the Yes; the button of a stopped drive starts it, unasked
        if (Status("Box1")->GetRunning() || ImageOf("AcStop") != 143) return;
        if (!asked(2, "The firmware") || Requests(serial, "21") != 1) run.Finish(50);
        KeepScreenshot(TheCommander(), "DeviceCommands");
        if (Trigger("AcStop", "Box1")) ++run.Step;
        return;
      case 6:
        if (Requests(serial, "20") != 1 || !Status("Box1")->GetRunning() || ImageOf("AcStop") != 52) return;
        if (questions.size() != 2 || Requests(serial, "21") != 1) run.Finish(60);
        if (Trigger("ResetAct", "Box1")) ++run.Step;
        return;
      case 7:  // the reboot button swaps its image while the drive passes plug and play
        if (!asked(3, "Do you really want to reboot")) return;
        if (Status("Box1")->GetPnPRunning() && ImageOf("ResetAct") == RebootImagePnP) ++run.Step;
        return;
      case 8:  // and the drive comes back running, as after a boot
        if (Status("Box1")->GetPnPRunning() || ImageOf("ResetAct") != RebootImage || !Status("Box1")->GetRunning())
          return;
        if (Requests(serial, "22") != 1) run.Finish(80);
        if (Trigger("BlinkDeviceAct", "BOX2")) ++run.Step;
        return;
      case 9:
        if (!Logged(udp, "blink")) return;
        blinked = true;
        if (Trigger("AcGoOffline", "BOX2")) ++run.Step;
        return;
      case 10:
        if (!asked(4, "Do you really want to take the drive offline?")) return;
        if (DeviceManager()->GetDevice("BOX2")->DeviceType() != dtOffline) return;
        if (Trigger("LogoutAct", "Box1")) ++run.Step;
        return;
      case 11:  // the logged-out drive is gone; the offline one stays offline
        if (DeviceManager()->DeviceExists("Box1")) return;
        if (!DeviceManager()->DeviceExists("BOX2") || DeviceManager()->GetDevice("BOX2")->DeviceType() != dtOffline ||
            !blinked || !Logged(serial, "in: 02"))
          run.Finish(110);
        run.Finish(0);
    }
  });
}

TEST(DeviceCommands, StopRebootBlinkGoOfflineAndLogout) {
  ExpectChildPasses(DriveControl);
}

// The visible windows named Name.
std::vector<QWidget*> VisibleWindows(const char* Name) {
  std::vector<QWidget*> shown;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == Name && w->isVisible()) shown.push_back(w);
  return shown;
}

// The one question named Name shown, on top and modal, once the burst that asked for it
// was served; none while it is not there yet (or when more than one is: step Step fails).
QWidget* TheOneQuestion(TChildProgram& Run, const char* Name) {
  const std::vector<QWidget*> shown = VisibleWindows(Name);
  if (shown.empty()) return nullptr;
  if (shown.size() != 1 || QApplication::activeModalWidget() != shown.front()) Run.Finish(Run.Step * 10);
  return shown.front();
}

// The same command several times in one go, as impatient clicks or a held key queue it.
void Burst(const char* Action) {
  for (int i = 0; i < 4; ++i)
    QTimer::singleShot(0, TheCommander()->Action(Action), &QAction::trigger);
}

// Bursts of close, stop, go-offline and log-out requests in the whole program, with the
// real message boxes: each question shows once, on top, and its answer counts; a second
// log-out is part of the first.
int Bursts() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim serial({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  InstallQtDialogs();
  const auto click = [](QWidget* Dialog, const char* Button) { Dialog->findChild<QPushButton*>(Button)->click(); };
  run.AtEnd = [&] { return VisibleWindows("MessageDlg").empty() ? 0 : 200; };

  run.Drive([&] {
    switch (run.Step) {
      case 1:
        if (!run.Ready("Box1") || !Status("Box1")->GetRunning() || !ChooseDevice("Box1"))
          return;
        // Closes asked for in every way at once: the window's close and close events of their own.
        for (int i = 0; i < 3; ++i) {
          QTimer::singleShot(0, TheCommander(), &QWidget::close);
          QCoreApplication::postEvent(TheCommander(), new QCloseEvent);
        }
        ++run.Step;
        return;
      case 2:  // No keeps the window
        if (QWidget* question = TheOneQuestion(run, "CloseDlgForm")) {
          click(question, "CancelBtn");
          ++run.Step;
        }
        return;
      case 3:
        if (!VisibleWindows("CloseDlgForm").empty() || !TheCommander()) return;
        Burst("AcStop");
        ++run.Step;
        return;
      case 4:
        if (QWidget* question = TheOneQuestion(run, "MessageDlg")) {
          click(question, "Yes");
          ++run.Step;
        }
        return;
      case 5:  // one stop for the one Yes
        if (Status("Box1")->GetRunning() || !VisibleWindows("MessageDlg").empty()) return;
        if (Requests(serial, "21") != 1) run.Finish(50);
        Burst("AcGoOffline");
        ++run.Step;
        return;
      case 6:
        if (QWidget* question = TheOneQuestion(run, "MessageDlg")) {
          click(question, "Cancel");
          ++run.Step;
        }
        return;
      case 7:
        if (!VisibleWindows("MessageDlg").empty()) return;
        if (DeviceManager()->GetDevice("Box1")->DeviceType() == dtOffline) run.Finish(70);
        Burst("LogoutAct");
        ++run.Step;
        return;
      case 8:  // logged out once: no error, and the tree follows
        if (!VisibleWindows("MessageDlg").empty()) run.Finish(80);
        // The tree follows the removal a moment later; a bracket left open would keep it
        // updating for good, and the run's deadline fails the step.
        if (DeviceManager()->DeviceExists("Box1") || DeviceManager()->ModelManager().Updating() ||
            TheCommander()->DeviceCbo->count() != 0)
          return;
        // Without a drive the window closes without a question, and so ends the program.
        for (int i = 0; i < 4; ++i) QTimer::singleShot(0, TheCommander(), &QWidget::close);
        ++run.Step;
        return;
    }
  });
}

TEST(DeviceCommands, BurstsOfRequestsAskOnce) {
  ExpectChildPasses(Bursts);
}

// The default-parameters dialog of each drive: the safety box by parameter 1377's low
// byte; on the drive without it the application instance ticked alone is defaulted.
int Defaults() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim serial({DrivePty(dir), "--user-password="});
  drivesim::TDriveSim udp({"--udp4", "--parameter=1377,2,15,345"});  // 0x159: low byte 0x59
  TChildProgram run(home, dir, program);

  run.Drive([&] {
    if (!run.LoggedIn(udp.Udp4Ports().at(0), "GUEST")) return;
    switch (run.Step) {
      case 3:
        if (!run.Ready("BOX2")) return;
        if (Trigger("Default", "BOX2")) ++run.Step;
        return;
      case 4: {
        TDefParsForm* form = ShownModal<TDefParsForm>();
        if (!form) return;
        if (!form->SafetyCB->isVisible() || !form->SafetyCB->isEnabled()) run.Finish(40);
        KeepScreenshot(form, "DefaultParametersWithSafety");
        form->reject();
        ++run.Step;
        return;
      }
      case 5:
        if (ShownModal<TDefParsForm>() || !Trigger("Default", "Box1")) return;
        ++run.Step;
        return;
      case 6: {
        TDefParsForm* form = ShownModal<TDefParsForm>();
        if (!form) return;
        if (form->SafetyCB->isVisible()) run.Finish(60);
        form->AppSoftwareCB->click();
        form->accept();
        ++run.Step;
        return;
      }
      case 7:  // the application instance alone, on the drive
        if (Requests(serial, "89 08 03") != 1) return;
        if (Requests(serial, "89 08 00") + Requests(serial, "89 08 01") + Requests(serial, "89 08 02") != 0)
          run.Finish(70);
        run.Finish(0);
    }
  });
}

TEST(DeviceCommands, DefaultsOfferTheSafetyInstanceByTheDrive) {
  ExpectChildPasses(Defaults);
}

// "Save Image..." in the whole program: hidden from USER, offered to SERVICE; a start
// address that is not hexadecimal is refused with the parser's message, "1000" and "200"
// save the 512 bytes of the drive's flash from 4096 into the file the user names.
int SaveImage() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  std::string flash, hex;
  for (int i = 0; i < 512; ++i) flash += static_cast<char>(i * 7 + 3);
  for (unsigned char c : flash) hex += Format("%2.2X", c);
  drivesim::TDriveSim serial({DrivePty(dir), "--user-password="});
  drivesim::TDriveSim udp({"--udp4", "--flash=0x1000," + hex});
  TChildProgram run(home, dir, program);
  run.KeepShownMessages();
  const fs::path image = dir.Path() / "image.hx2";
  std::string expected = "Start 4096\r\nSize 512\r\n";
  for (std::size_t at = 0; at < hex.size(); at += 32) expected += hex.substr(at, 32) + "\r\n";
  const auto fill = [](const char* Start, const char* Size) {
    TStartAddrSizeDialog* dialog = ShownModal<TStartAddrSizeDialog>();
    if (!dialog) return false;
    dialog->StartAddrEdit->setText(Start);
    dialog->SizeEdit->setText(Size);
    KeepScreenshot(dialog, "SaveImageDialog");
    dialog->OKBtn->click();
    return true;
  };

  run.Drive([&] {
    switch (run.Step) {
      case 1:
        if (!run.Ready("Box1") || !SelectInDeviceCbo("Box1")) return;
        TheCommander()->ActionListUpdate();
        if (TheCommander()->Action("Backup")->isVisible()) run.Finish(10);
        run.Login();
        ++run.Step;
        return;
      case 2:
        if (run.FillDialog(udp.Udp4Ports().at(0), "SERVICE", "service")) ++run.Step;
        return;
      case 3:
        if (!run.Ready("BOX2")) return;
        if (TheCommander()->Action("Backup")->text() != "Save Image...") run.Finish(30);
        if (Trigger("Backup", "BOX2")) ++run.Step;
        return;
      case 4:
        if (!fill("10G0", "200")) return;
        ++run.Step;
        return;
      case 5:
        if (run.Errors.empty()) return;
        if (run.Errors.back() != "'$10G0' is not a valid integer value") run.Finish(50);
        if (Trigger("Backup", "BOX2")) ++run.Step;
        return;
      case 6:
        if (fill("1000", "200")) ++run.Step;
        return;
      case 7: {
        TScriptFileDialog* dialog = ShownModal<TScriptFileDialog>();
        if (!dialog) return;
        // The user types the file's name.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!name) run.Finish(70);
        name->setText(QString::fromStdString(image.string()));
        QMetaObject::invokeMethod(dialog, "accept");
        ++run.Step;
        return;
      }
      case 8:
        if (!fs::exists(image) || FileText(image).size() < expected.size()) return;
        run.Finish(FileText(image) == expected ? 0 : 80);
    }
  });
}

TEST(DeviceCommands, SaveImageWritesTheDrivesFlash) {
  ExpectChildPasses(SaveImage);
}

// "Install Firmware" in the whole program: the script the user picks in the data
// folder's "Firmware" gets the install settings and changes two of them; the port name
// only in its letter case, which is no change, the address for real, which is stored
// and marks the settings to be written at exit.
int InstallFirmware() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim serial({DrivePty(dir), "--user-password="});
  const std::string script =
      "[B\r\n"
      "  InstPortName 'ETH' eq [B /InstPortName 'eth' def] if\r\n"
      "  /InstIPAddress InstIPAddress 1 add def\r\n"
      "]\r\n";
  TChildProgram run(home, dir, program);
  // The data folder may differ from the program's: the user installs all the same.
  run.AnswerMessages(mrYes);
  std::int64_t address = 0;
  const auto setting = [](const char* Name) { return InstallSection().FindObjectAnsi(Name); };

  run.Drive([&] {
    switch (run.Step) {
      case 1:
        if (!run.Ready("Box1") || !TheCommander()) return;
        address = dynamic_cast<TSLLongint*>(setting("InstIPAddress"))->GetLongintValue();
        if (Trigger("AcRunScript", "Box1")) ++run.Step;
        return;
      case 2: {
        auto* dialog = ShownModal<QFileDialog>();
        if (!dialog) return;
        if (!dialog->directory().absolutePath().endsWith("/Firmware")) run.Finish(20);
        std::ofstream(dialog->directory().absoluteFilePath("Install.sct").toStdString(), std::ios::binary) << script;
        dialog->selectFile("Install.sct");
        QMetaObject::invokeMethod(dialog, "accept");
        ++run.Step;
        return;
      }
      case 3:
        if (!run.Form.FInstallConfigChangedByScript) return;
        if (dynamic_cast<TSLString*>(setting("InstPortName"))->StringValue() != u"ETH") run.Finish(30);
        run.Finish(dynamic_cast<TSLLongint*>(setting("InstIPAddress"))->GetLongintValue() == address + 1 ? 0 : 31);
    }
  });
}

TEST(DeviceCommands, InstallFirmwareTakesBackTheChangedInstallSettings) {
  ExpectChildPasses(InstallFirmware);
}

// "Get data to program folder" in the whole program: a folder that is not there is only
// made when the user asks for it; the copy there keeps its data beside itself.
int PortableCopy() {
  TempFolder home, dir, target;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim serial({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  run.KeepShownMessages();
  const fs::path copy = target.Path() / "Stick" / "Vorlix";

  run.Drive([&] {
    switch (run.Step) {
      case 1:
        if (!run.Ready("Box1") || !TheCommander()) return;
        if (Trigger("GetDataToPrgmAct", "Box1")) ++run.Step;
        return;
      case 2: {
        TPortAppDlgForm* dialog = ShownModal<TPortAppDlgForm>();
        if (!dialog) return;
        if (!dialog->PathEdt->text().endsWith("/Vorlix_PortApp")) run.Finish(20);
        dialog->PathEdt->setText(QString::fromStdString(copy.string()));
        dialog->OkBtn->click();
        if (dialog->WarnLbl->text().isEmpty() || fs::exists(copy) || !dialog->isVisible()) run.Finish(21);
        // The texts are the language table's.
        if (GetInfoSysText(u"PortAppWarnExists") == u"PortAppWarnExists" ||
            dialog->WarnLbl->text() != ToQString(GetInfoSysText(u"PortAppWarnExists")) ||
            dialog->windowTitle() != ToQString(GetInfoSysText(u"Portable_App_Title")))
          run.Finish(22);
        KeepScreenshot(dialog, "PortableCopy");
        dialog->NewFolderChkBox->setChecked(true);
        dialog->OkBtn->click();
        ++run.Step;
        return;
      }
      case 3:
        if (ShownModal<TPortAppDlgForm>() || !run.Settled()) return;
        if (!run.Errors.empty() || FileText(copy / "ViewConfig.ini").find("/AppDataFolder 0") == std::string::npos)
          run.Finish(30);
        run.Finish(0);
    }
  });
}

TEST(DeviceCommands, PortableCopyMakesTheFolderOnlyWhenAsked) {
  ExpectChildPasses(PortableCopy);
}

// "Save All" in the whole program, as the close question's Save: the variables are read
// again as DEVELOPER, and when the user cancels the file's name the drive has its own
// user back.
int SaveAllCancelled() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim serial({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  std::u16string proposed;
  SetSaveDialogHandler([&](const std::u16string& Filter, const std::u16string&, const std::u16string& FileName) {
    if (Filter == u"Configuration (*.vxc2)|*.vxc2") proposed = FileName;
    return std::u16string();
  });
  const auto user = [] { return DeviceManager()->GetDevice("Box1")->GetStrVar(u"UserName"); };

  run.Drive([&] {
    switch (run.Step) {
      case 1:
        // Save All saves from the current drive.
        if (!run.Ready("Box1") || !ChooseDevice("Box1")) return;
        QTimer::singleShot(0, [] { TheCommander()->close(); });
        ++run.Step;
        return;
      case 2:
        if (AnswerCloseWithSave()) ++run.Step;
        return;
      case 3:
        if (SaveAllReadingEverything()) ++run.Step;
        return;
      case 4:  // the file's name proposed, cancelled: USER again, the window still there
        if (proposed.empty()) return;
        if (proposed.find(u"Config_on_Close") == std::u16string::npos || user() != u"USER" || !TheCommander())
          run.Finish(40);
        run.Finish(0);
    }
  });
}

TEST(DeviceCommands, SaveAllCancelledGivesTheDrivesTheirUsersBack) {
  ExpectChildPasses(SaveAllCancelled);
}

}  // namespace
