// The commander's "Export" and "Export Raw Data" in the whole program, in a child process
// of the test, offscreen: with the automatic login's drive online and an offline device
// opened from its saved configuration, "Export" shows both drives, and Next in simple
// mode reads the online drive's variables that were never read while the offline device
// is left alone; "Export Raw Data" with Dec writes every parameter in decimal form and
// keeps the choice, and ends the file with its end mark. "Import Raw Data", shown once
// the user switched to SERVICE, takes the password exactly and writes the chosen file's
// parameters to the drive; an export of curves and command table cut after any line
// changes nothing. Drives logged out while their export is chosen are exported nowhere.
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QProgressDialog>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "ChildProgram.h"
#include "DriveValues.h"
#include "FileText.h"
#include "Launcher.h"
#include "Screenshots.h"
#include "config/forms/RawDataCheckForm.h"
#include "config/forms/SaveConfigDialog.h"
#include "controlpanel/CommandTableService.h"
#include "curves/Curve.h"
#include "curves/CurveService.h"
#include "devices/services/ModuleService.h"
#include "parameters/service/ParameterService.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"
#include "platform/PathResolver.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/files/TextLinesFile.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/devices/PasswordDialog.h"
#include "shell/projects/ProjectSave.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

void Visit(TDirItem& Section, std::set<TDirItem*>& Done, int& Unread) {
  if (!Done.insert(&Section).second) return;
  for (int i = 0; i < Section.GetCount(); ++i) Unread += Section.GetVarItem(i)->GetValid() ? 0 : 1;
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
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password="});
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
        if (!run.Ready("Box1")) return;
        ModuleServiceOf("Box1")->SaveAllWithFeedback(saved, feedback);
        ++run.Step;
        return;
      case 2:
        if (ended != 1) return;
        run.Login();
        ++run.Step;
        return;
      case 3:  // the saved configuration opened offline, as the user does
        if (!form.LoginDialog()->isVisible()) return;
        form.LoginDialog()->findChild<QRadioButton*>("OfflineRadio")->setChecked(true);
        form.LoginDialog()->findChild<QLineEdit*>("OfflineEdit")->setText(QString::fromStdString(saved));
        form.LoginDialog()->findChild<QLineEdit*>("UserEdt")->setText("USER");
        form.LoginDialog()->findChild<QPushButton*>("OKBtn")->click();
        ++run.Step;
        return;
      case 4: {
        if (!run.Ready("BOX2") || ModuleServiceOf("BOX2")->ExecuteCommand() != ecIdle) return;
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
        run.Finish(text.rfind("@FileType,PVL\r\n@FormatVersion,2\r\n\r\n@StartObject,Parameter\r\n", 0) == 0 &&
                           text.ends_with("\r\n@EndObject\r\n@EndOfFile\r\n") &&
                           text.find("\r\n1001, ") != std::string::npos && text.find("03E9h,") == std::string::npos
                       ? 0
                       : 81);
      }
    }
  });
}

TEST(ExportDialogs, ExportAndRawDataExportFromTheCommander) {
  ExpectChildPasses(ExportThroughTheCommander);
}

// Drives logged out while their export is chosen: "Export Raw Data" of one UDP drive,
// whose selection is still up when the drive has gone, then Ok; "All Parameters" and
// "Export" of two others, each logged out while its file is chosen; "Export" of the
// serial drive, whose selection closes with it, then Next. No file is written, the export
// says why, and nothing reaches the freed drives.
int LogOutWhileExporting() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password=", "--udp4", "--udp4",
                           "--udp4"});
  TChildProgram run(home, dir, program);
  run.KeepShownMessages();
  const fs::path file = dir.Path() / "export.pvl";
  int asked = 0;
  const char* goneWhileAsked = nullptr;  // the drive logged out while its file is chosen
  bool choosing = false;
  // A modal file dialog: the log-out asked for meanwhile ends while it is open.
  SetSaveDialogHandler([&](const std::u16string&, const std::u16string&, const std::u16string&) {
    ++asked;
    choosing = true;
    for (bool loggingOut = false; goneWhileAsked && DeviceManager()->DeviceExists(goneWhileAsked);) {
      loggingOut = loggingOut || Trigger("LogoutAct", goneWhileAsked);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    choosing = false;
    return PathToWide(file);
  });
  const auto exported = [&](int Asked) { return asked == Asked && !fs::exists(file); };
  // The selection shown: its drive goes.
  const auto logOutWhileShown = [&](QDialog* Selection, const char* Device) {
    if (Selection && Trigger("LogoutAct", Device)) ++run.Step;
  };
  // The drive's command, its file chosen while the drive goes.
  const auto logOutWhileAsked = [&](const char* Action, const char* Device) {
    goneWhileAsked = Device;
    if (Trigger(Action, Device)) ++run.Step;
  };
  const auto told = [&](const char* Text) {
    return std::any_of(run.Errors.begin(), run.Errors.end(),
                       [&](const std::string& Box) { return Box.find(Text) != std::string::npos; });
  };
  const auto noneShownAfter = [&](const char* Gone) {
    return !DeviceManager()->DeviceExists(Gone) && !ShownModal<QDialog>() && !choosing;
  };

  run.Drive([&] {
    switch (run.Step) {
      case 1:
      case 3:
      case 5:  // the UDP drives logged in one after the other
        if (Started(run.Step == 1 ? "Box1" : run.Step == 3 ? "BOX2" : "BOX3") &&
            run.Form.MainState == TMainForm::stReady) {
          run.Login();
          ++run.Step;
        }
        return;
      case 2:
      case 4:
      case 6:
        if (run.FillDialog(sim.Udp4Ports().at(run.Step / 2 - 1), "USER")) ++run.Step;
        return;
      case 7:
        if (run.Ready("BOX4") && Trigger("ExportRawDataAct", "BOX2"))
          ++run.Step;
        return;
      case 8:
        return logOutWhileShown(ShownModal<TRawDataCheckForm>(), "BOX2");
      case 9: {  // the dialog stays up, knowing no drive: Ok
        if (DeviceManager()->DeviceExists("BOX2")) return;
        auto* dialog = ShownModal<TRawDataCheckForm>();
        if (!dialog) run.Finish(90);
        dialog->OkBtn->click();
        ++run.Step;
        return;
      }
      case 10:
        if (ShownModal<QDialog>()) return;
        if (!exported(0)) run.Finish(100);
        return logOutWhileAsked("SaveParameterAct", "BOX3");
      case 11:
        if (!noneShownAfter("BOX3")) return;
        if (!exported(1)) run.Finish(110);
        return logOutWhileAsked("AcSave2", "BOX4");
      case 12:  // both drives' variables read; the file chosen
        if (auto* dialog = ShownModal<TSaveConfDlgForm>()) {
          QTimer::singleShot(0, dialog->NextBtn, &QPushButton::click);
          ++run.Step;
        }
        return;
      case 13:  // the save ended: written, or stopped with a word why
        if (!noneShownAfter("BOX4") || TheCommander()->ProjectSave().Running() ||
            (!told("BOX4 is gone") && !fs::exists(file)))
          return;
        if (!exported(2)) run.Finish(130);
        goneWhileAsked = nullptr;
        if (Trigger("AcSave2", "Box1")) ++run.Step;
        return;
      case 14:
        return logOutWhileShown(ShownModal<TSaveConfDlgForm>(), "Box1");
      case 15:  // the selection closed itself with its drive; Next all the same
        if (DeviceManager()->DeviceExists("Box1")) return;
        SaveConfDlgForm().NextBtn->click();
        ++run.Step;
        return;
      case 16:
        if (ShownModal<QDialog>()) return;
        run.Finish(exported(2) && SaveConfDlgForm().result() == QDialog::Rejected ? 0 : 160);
    }
  });
}

TEST(ExportDialogs, NothingOfADriveLoggedOutWhileItsExportIsChosen) {
  ExpectChildPasses(LogOutWhileExporting);
}

// The UDP port, which USER and SERVICE may write, to 9029 (2345h) in the import's hex lines.
constexpr const char* ImportedPort =
    "@FileType,PVL\r\n@FormatVersion,1\r\n\r\n@StartObject,Parameter\r\n@StartData\r\n2001h,00002345h,000Fh,UDP "
    "Port\r\n@EndData\r\n@EndObject\r\n\r\n";
constexpr const char* WrongImportPassword =
    "Wrong Password, you don't have the permission to import Raw Data! If you need this application then contact the "
    "Vorlix Support";

// Answers "Switch User" with User and Password; false while it is not shown.
bool AnswerSwitchUser(const char* User, const char* Password) {
  auto* dialog = ShownModal<TPasswordDlg>();
  if (!dialog) return false;
  dialog->UserEdt->setText(User);
  dialog->PasswordEdt->setText(Password);
  dialog->OKBtn->click();
  return true;
}

// Answers the import's password box with Text; false while it is not shown.
bool AnswerPassword(const QString& Text) {
  auto* box = ShownModal<QInputDialog>();
  if (!box) return false;
  if (box->windowTitle() != "Import Raw Data" ||
      box->labelText() != "This is a dangerous function please enter the password")
    return false;
  KeepScreenshot(box, "ImportRawDataPassword");
  box->setTextValue(Text);
  box->accept();
  return true;
}

// Types File's whole path into the open dialog and accepts it; Gone removes the file as
// the dialog closes, as a file that another program deletes meanwhile. (A chosen file
// would be named relative to the folder the dialog lists, which it reads later.)
bool ChooseCheckedFile(TChildProgram& Run, const fs::path& File, bool Gone) {
  auto* dialog = ShownModal<QFileDialog>();
  if (!dialog) return false;
  if (Gone) QObject::connect(dialog, &QDialog::accepted, [File] { fs::remove(File); });
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  if (!name) Run.Finish(1);
  name->setText(QString::fromStdString(File.string()));
  static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept, which checks the file
  if (dialog->isVisible()) Run.Finish(2);
  return true;
}

int ImportThroughTheCommander() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password=", "--running=0"});
  TChildProgram run(home, dir, program);
  run.KeepShownMessages();
  fs::create_directory(dir.Path() / "import");
  const fs::path file = dir.Path() / "import" / "port.pvl", gone = dir.Path() / "import" / "gone.pvl";
  std::ofstream(file, std::ios::binary) << ImportedPort;
  std::ofstream(gone, std::ios::binary) << ImportedPort;
  const QString refused[] = {"kwq", " KwQ", "KwQ ", ""};
  std::size_t tried = 0;
  auto lastPoll = std::chrono::steady_clock::now();
  const auto lastError = [&] { return run.Errors.empty() ? std::string() : run.Errors.back(); };

  run.Drive([&] {
    switch (run.Step) {
      case 1:  // a USER sees no import
        if (!run.Ready("Box1") || !Trigger("SwitchUser", "Box1")) return;
        if (TheCommander()->Action("ImportRawData_Act")->isVisible() || DriveValue(sim, 0x2001) == "45 23")
          run.Finish(10);
        ++run.Step;
        return;
      case 2:
        if (AnswerSwitchUser("service", "service")) ++run.Step;
        return;
      case 3:  // the password box refuses another case, blanks and nothing
        if (ShownModal<QDialog>()) return;
        if (tried > 0 && lastError() != WrongImportPassword) run.Finish(30);
        if (DeviceManager()->GetDevice("Box1")->GetUserPermission() != 7) run.Finish(31);
        if (Trigger("ImportRawData_Act", "Box1")) ++run.Step;
        return;
      case 4:
        if (!AnswerPassword(tried < std::size(refused) ? refused[tried] : "KwQ")) return;
        run.Step = ++tried <= std::size(refused) ? 3 : 5;
        return;
      case 5:  // a file gone before it is read
        if (ChooseCheckedFile(run, gone, true)) ++run.Step;
        return;
      case 6:
        if (ShownModal<QDialog>() || !run.Settled()) return;
        if (lastError() != "There is an Error by import raw data" || run.Errors.size() != std::size(refused) + 1)
          run.Finish(60);
        if (Trigger("ImportRawData_Act", "Box1")) ++run.Step;
        return;
      case 7:
        if (AnswerPassword("KwQ")) ++run.Step;
        return;
      case 8:
        if (ChooseCheckedFile(run, file, false)) ++run.Step;
        return;
      case 9:  // the drive holds the file's port; the folder is remembered
        if (std::chrono::steady_clock::now() - lastPoll < std::chrono::milliseconds(500)) return;
        lastPoll = std::chrono::steady_clock::now();
        if (DriveValue(sim, 0x2001, true) != "45 23") return;
        if (!run.Settled()) return;
        // The parameter service says when its write ended.
        std::erase(run.Errors, "finish with import RawData");
        run.Finish(run.Errors.size() == std::size(refused) + 1 &&
                           OpenSaveConfigDir == PathToWide(dir.Path() / "import") + u"/"
                       ? 0
                       : 90);
    }
  });
}

TEST(ExportDialogs, ImportRawDataWithItsPassword) {
  ExpectChildPasses(ImportThroughTheCommander);
}

// The drive's curves and lists as text: what a refused import must leave as it was.
std::string CurvesAndTable(TDevice& Device) {
  const auto& curves = *Device.Sibling<TCurveService>("CurveService");
  const auto& table = *Device.Sibling<TCommandTableService>("CommandTableService");
  std::string text;
  for (bool download : {false, true})
    for (int i = 0; i < (download ? curves.GetNumberOfDownloadCurves() : curves.GetNumberOfHelpCurves()); ++i) {
      const TCurve& curve = *(download ? curves.GetDownloadCurveAtIndex(i) : curves.GetHelpCurveAtIndex(i));
      text += Format("%s curve %d '%s' %d points;", download ? "download" : "help", curve.GetID(),
                     curve.GetCurveName(), curve.GetNoOfSetPoints());
    }
  for (int n = 1; n <= table.GetMaxNumOfEntries(); ++n)
    if (const TCommandTableEntry& entry = table.GetCommandTableEntry(n); entry.FCmdExistingOnPC)
      text += Format("entry %d '%s' next %d;", n, entry.FCmdName, entry.FNextSeqCmdID);
  return text;
}

// The drive's two curves and its command table, made five entries, exported by "Export
// Raw Data"; the export cut after every line and imported: each cut is refused, and
// nothing changed, the lists, the table and the drive (no write, no download started).
// A cut file chosen in "Import Raw Data" shows the import's error.
int CutExportsChangeNothing() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password=", "--running=0"});
  TChildProgram run(home, dir, program);
  run.KeepShownMessages();
  const fs::path whole = dir.Path() / "whole.pvl", cut = dir.Path() / "cut.pvl";
  SetSaveDialogHandler([&](const std::u16string&, const std::u16string&, const std::u16string&) {
    return PathToWide(whole);
  });
  std::string before;
  // Nothing is written to the drive or moved to it.
  const auto idle = [](TDevice& Device) {
    return ParameterServiceOf(&Device)->IsReady() && Device.Sibling<TCurveService>("CurveService")->GetReady() &&
           Device.Sibling<TCommandTableService>("CommandTableService")->GetReady();
  };

  run.Drive([&] {
    TDevice* box = DeviceManager()->DeviceExists("Box1") ? DeviceManager()->GetDevice("Box1") : nullptr;
    switch (run.Step) {
      case 1:
        if (!run.Ready("Box1") || !idle(*box) || !Trigger("SwitchUser", "Box1"))
          return;
        ++run.Step;
        return;
      case 2:
        if (AnswerSwitchUser("service", "service")) ++run.Step;
        return;
      case 3: {  // the sample table's three entries and two more
        if (ShownModal<QDialog>()) return;
        auto& table = *box->Sibling<TCommandTableService>("CommandTableService");
        const TMotionCmd* move = table.GetCTMotionCmdWithID(1, 0);
        std::vector<TMotionCmdParValue> values;
        table.InitMotionCmdParListForNewCmd(move, values);
        table.SetTableEntryData(1, "First", move, values, 2);
        table.SetTableEntryData(2, "Second", move, values, -1);
        before = CurvesAndTable(*box);
        if (std::count(before.begin(), before.end(), ';') != 7) run.Finish(30);
        if (Trigger("ExportRawDataAct", "Box1")) ++run.Step;
        return;
      }
      case 4: {
        TRawDataCheckForm* dialog = ShownModal<TRawDataCheckForm>();
        if (!dialog) return;
        if (!dialog->GetExportCurves() || !dialog->GetExportCommandTable()) run.Finish(40);
        dialog->OkBtn->click();
        ++run.Step;
        return;
      }
      case 5: {  // every cut refused, nothing changed
        if (ShownModal<QDialog>() || !fs::exists(whole)) return;
        const std::vector<AnsiString> lines = ReadTextLines(PathToWide(whole));
        if (std::count(lines.begin(), lines.end(), "@StartObject,CommandTableEntry") != 5 ||
            std::count(lines.begin(), lines.end(), "@StartObject,Curve") != 2)
          run.Finish(50);
        for (auto end = lines.begin(); end != lines.end(); ++end) {
          try {
            ImportRawDataLines(box, std::vector<AnsiString>(lines.begin(), end));
            run.Finish(51);
          } catch (const std::exception&) {
          }
        }
        if (CurvesAndTable(*box) != before || !idle(*box)) run.Finish(52);
        WriteTextLines(PathToWide(cut), std::vector<AnsiString>(lines.begin(), lines.end() - 30));
        if (Trigger("ImportRawData_Act", "Box1")) ++run.Step;
        return;
      }
      case 6:
        if (AnswerPassword("KwQ")) ++run.Step;
        return;
      case 7:
        if (ChooseCheckedFile(run, cut, false)) ++run.Step;
        return;
      case 8:  // once the import has read the file and refused it
        if (ShownModal<QDialog>() || ShownWindow<QProgressDialog>() || !run.Settled()) return;
        run.Finish(run.Errors == std::vector<std::string>{"There is an Error by import raw data"} &&
                           CurvesAndTable(*box) == before && idle(*box)
                       ? 0
                       : 80);
    }
  });
}

TEST(ExportDialogs, ACutRawDataExportChangesNothing) {
  ExpectChildPasses(CutExportsChangeNothing);
}

// Every parameter of a drive exported by "Export Raw Data", the drive changed by another
// import, then the export imported: the drive holds what it held before, every value,
// and no line of the file was refused.
int ExportedParametersComeBack() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password=", "--running=0"});
  TChildProgram run(home, dir, program);
  run.KeepShownMessages();
  const fs::path all = dir.Path() / "all.pvl", port = dir.Path() / "port.pvl";
  std::ofstream(port, std::ios::binary) << ImportedPort;
  SetSaveDialogHandler(
      [&](const std::u16string&, const std::u16string&, const std::u16string&) { return PathToWide(all); });
  std::map<std::uint16_t, std::pair<std::string, std::string>> before;
  auto lastPoll = std::chrono::steady_clock::now();
  // The drive's value of the port, asked at most twice a second.
  const auto portIs = [&](const std::string& Bytes) {
    if (std::chrono::steady_clock::now() - lastPoll < std::chrono::milliseconds(500)) return false;
    lastPoll = std::chrono::steady_clock::now();
    return DriveValue(sim, 0x2001, true) == Bytes;
  };
  // The imports ended so far: the parameter service says when each one's write ended.
  const auto Finished = [&] { return std::count(run.Errors.begin(), run.Errors.end(), "finish with import RawData"); };

  run.Drive([&] {
    switch (run.Step) {
      case 1:
        if (!run.Ready("Box1") || !Trigger("SwitchUser", "Box1")) return;
        ++run.Step;
        return;
      case 2:
        if (AnswerSwitchUser("service", "service")) ++run.Step;
        return;
      case 3:
        if (ShownModal<QDialog>() || !Trigger("ExportRawDataAct", "Box1")) return;
        before = DriveValues(sim);
        if (before.at(0x2001).second == "45 23") run.Finish(30);
        ++run.Step;
        return;
      case 4: {  // every parameter, in the dialog's own number form
        TRawDataCheckForm* dialog = ShownModal<TRawDataCheckForm>();
        if (!dialog) return;
        dialog->OkBtn->click();
        ++run.Step;
        return;
      }
      case 5:  // the port changed by another file
        if (ShownModal<QDialog>() || !fs::exists(all) || !Trigger("ImportRawData_Act", "Box1")) return;
        ++run.Step;
        return;
      case 6:
        if (AnswerPassword("KwQ")) ++run.Step;
        return;
      case 7:
        if (ChooseCheckedFile(run, port, false)) ++run.Step;
        return;
      case 8:  // once the first import has ended, or the second would find the service busy
        if (ShownModal<QDialog>() || Finished() < 1 || !portIs("45 23") || !Trigger("ImportRawData_Act", "Box1"))
          return;
        ++run.Step;
        return;
      case 9:
        if (AnswerPassword("KwQ")) ++run.Step;
        return;
      case 10:
        if (ChooseCheckedFile(run, all, false)) ++run.Step;
        return;
      case 11: {  // the export taken back: the port as before, every other value too, and no box
        // The port alone may be back before the rest is written.
        if (ShownModal<QDialog>() || Finished() < 2 || !portIs(before.at(0x2001).second))
          return;
        const bool quiet = std::all_of(run.Errors.begin(), run.Errors.end(),
                                       [](const std::string& Box) { return Box == "finish with import RawData"; });
        run.Finish(DriveValues(sim) != before ? 110 : quiet ? 0 : 111);
      }
    }
  });
}

TEST(ExportDialogs, ExportedParametersComeBackThroughTheImport) {
  ExpectChildPasses(ExportedParametersComeBack);
}

}  // namespace
