// The commander's own modal steps, each with the drive going while it is open (see
// ModalStepSweep.h).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>

#include <unistd.h>

#include "ModalStepSweep.h"
#include "SaveAllSteps.h"
#include "config/forms/RawDataCheckForm.h"
#include "config/forms/SaveConfigDialog.h"
#include "devices/services/ModuleService.h"
#include "parameters/forms/ParameterView.h"
#include "parameters/forms/SearchParForm.h"
#include "report/ParameterTreePrint.h"
#include "runtime/files/ProgramFolders.h"
#include "shell/forms/commander/SearchNextForm.h"
#include "shell/forms/devices/PasswordDialog.h"
#include "shell/forms/devices/ShowSwitchIntfForm.h"
#include "shell/forms/devices/StartAddrSizeDialog.h"
#include "shell/forms/startup/PortAppDlgForm.h"
#include "sl/storage/StorageManager.h"

using namespace vt;
using namespace vt::test;

namespace {

// The search dialog given Text.
std::function<QDialog*()> AfterSearchFor(const char* Text) {
  return After<TSearchParForm, TSearchNextForm>("Button1",
                                                [Text](TSearchParForm& Dialog) { Dialog.UPIDEdit->setText(Text); });
}

// The close question's Save, then "Save All"'s own dialog; with OK the other drive is saved
// all the same, in a file asked for afterwards.
QDialog* SaveAll() { return AnswerCloseWithSave() ? nullptr : ShownModal<TSaveAllV1>(); }

// "Save All" as the close question's Save offers it: the variables as they were read, then
// the file.
QDialog* SaveAllFile() {
  if (AnswerCloseWithSave()) return nullptr;
  return After<TSaveAllV1>("OK", [](TSaveAllV1& Dialog) { Dialog.nSave->setChecked(true); })();
}

// The print of the parameter view, once it is shown.
bool PrintParameters(const char* Device) {
  if (!ShownIn<TParAppViewForm>(TheCommander())) {
    Trigger("ShowParameterService", Device);
    return false;
  }
  return !ParameterTreePrint().Busy() && Trigger("FilePrint", Device);
}

// The export, once the one the run before started for the other drive has ended.
bool Export(const char* Device) { return !TheCommander()->ProjectSave().Running() && Trigger("AcSave2", Device); }

// An install script that does nothing.
std::u16string EmptyScript() {
  const fs::path script = fs::temp_directory_path() / ("ModalStepsCommander-" + std::to_string(getpid()) + ".sct");
  std::ofstream(script, std::ios::binary) << "[B\r\n]\r\n";
  return PathToWide(script);
}

TEST(ModalStepsCommander, NothingReachesTheDriveThatWentWhileAStepWasOpen) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "Switch User", .Open = Command("SwitchUser")},
        {.Name = "Import Configuration", .Open = Command("AcOpen2")},
        {.Name = "Save Image", .Open = Command("Backup")},
        {.Name = "Stop", .Open = Command("AcStop")},
        {.Name = "Reboot", .Open = Command("ResetAct")},
        {.Name = "Go Offline", .Open = Command("AcGoOffline")},
        {.Name = "Install Firmware", .Open = Command("SetupAct")},
        {.Name = "Load Configuration", .Open = Command("LoadMotDefAct")},
        {.Name = "Advanced Save", .Open = Command("AdvancedSave")},
        {.Name = "Save All Variables", .Open = Command("ExitAct"), .Step = SaveAll, .Allowed = {"save dialog"}},
        {.Name = "Save All Variables, file", .Open = Command("ExitAct"), .Step = SaveAllFile},
        {.Name = "Export Configuration", .Open = Command("AcSave2")},
        // The other drive chosen is exported all the same, and its file name written to it; an
        // export that still held the drive that went stops, saying so once its step has ended.
        // The advanced choice reads no variables first, which takes long on the serial line.
        {.Name = "Export Configuration, file",
         .Open = Export,
         .Step = After<TSaveConfDlgForm>(
             "NextBtn", [](TSaveConfDlgForm& Dialog) { Dialog.AdvancedOptionChkBox->setChecked(true); }),
         .Allowed = {"The drive is running", "The export was stopped: BOX2 is gone"}},
        {.Name = "Export Raw Data", .Open = Command("ExportRawDataAct")},
        {.Name = "Export Raw Data, file",
         .Open = Command("ExportRawDataAct"),
         .Step = After<TRawDataCheckForm>("OkBtn")},
        {.Name = "Import Raw Data", .Open = Command("ImportRawData_Act"), .Allowed = {"Wrong Password"}},
        {.Name = "Import Raw Data, file",
         .Open = Command("ImportRawData_Act"),
         .Step = After<QInputDialog>(nullptr, [](QInputDialog& Dialog) { Dialog.setTextValue("KwQ"); })},
        {.Name = "All Parameters", .Open = Command("SaveParameterAct")},
        {.Name = "Changed Parameters", .Open = Command("SaveParameterChangesAct")},
        {.Name = "Find UPID", .Open = Command("FindAct")},
        {.Name = "Find Caption", .Open = Command("FindCapAct")},
        {.Name = "Find Caption, match", .Open = Command("FindCapAct"), .Step = AfterSearchFor("position")},
        {.Name = "Find Caption, none", .Open = Command("FindCapAct"), .Step = AfterSearchFor("no such caption")},
        {.Name = "Print Parameters", .Open = PrintParameters},
        {.Name = "Print Parameters, question", .Open = PrintParameters, .Step = After<QDialog>(nullptr)},
        {.Name = "Default Parameters", .Open = Command("Default")},
        {.Name = "Install Firmware by Script", .Open = Command("AcRunScript"), .File = EmptyScript},
        {.Name = "Save Workspace", .Open = Command("SaveWorkSpace")},
        // The workspace saved just before lists the drive that stays logged in.
        {.Name = "Open Workspace", .Open = Command("OpenWorkSpace"), .Allowed = {"is occupied"}},
        {.Name = "Get Data to Program Folder", .Open = Command("GetDataToPrgmAct")},
        {.Name = "About", .Open = Command("AboutMenuItem")},
        // Save asks in turn what to save (left as Escape does).
        {.Name = "Close question", .Open = Command("ExitAct"), .Ending = {"YesBtn"}},
    });
  });
}

// Switch User given a wrong name: its box is the step. The dialog that comes again after
// the box must not come for a drive that went.
bool SwitchUserWrongly(const char* Device) {
  if (!Trigger("SwitchUser", Device)) return false;
  WhenShown<TPasswordDlg>([](TPasswordDlg& Dialog) {
    Dialog.UserEdt->setText("NOBODY");
    QTimer::singleShot(0, &Dialog, &QDialog::accept);
    PollInThisRun([] {
      if (DeviceManager()->DeviceExists(TModalStepSweep::Drive) || !ShownModal<TPasswordDlg>()) return false;
      ShowMessage(u"Switch User came again for a drive that went");
      return true;
    });
  });
  return true;
}

// The firmware folders of the program and of the user differ: each holds a file the other
// does not.
bool FirmwareFoldersDiffer(const char* Device) {
  MainForm->Settings.FirmwareFolderFlag = true;
  for (const WideString& folder : {WorkDir, AppDataDirLocal}) {
    const fs::path firmware = WideToPath(folder + u"Firmware");
    fs::create_directories(firmware);
    std::ofstream(firmware / (folder == WorkDir ? "ProgramNotes.txt" : "UserNotes.txt"));
  }
  return Trigger("AcRunScript", Device);
}

// A folder in which the portable copy cannot write its probe file.
std::u16string UnwritableCopyFolder() {
  const fs::path folder = fs::temp_directory_path() / ("ModalStepsCommander-" + std::to_string(getpid()) + "-copy");
  fs::create_directories(folder / "TempFile.txt");
  return PathToWide(folder);
}

// The steps a command reaches only with odd input or an odd drive.
TEST(ModalStepsCommander, StepsOfCommandsGivenOddInput) {
  ExpectChildPasses([] {
    return SweepModalSteps({
        {.Name = "Switch User, a wrong name",
         .Open = SwitchUserWrongly,
         .Step = NoDialog,
         .Boxes = {"Wrong user name or password!"}},
        {.Name = "Install Firmware by Script, the folders differ",
         .Open = FirmwareFoldersDiffer,
         .File = EmptyScript},
        {.Name = "Get Data to Program Folder, Browse",
         .Open = Command("GetDataToPrgmAct"),
         .Step = After<TPortAppDlgForm, QFileDialog>("BrowseBtn"),
         .File = [] { return PathToWide(fs::temp_directory_path()); }},
        {.Name = "Get Data to Program Folder, the copy fails",
         .Open = Command("GetDataToPrgmAct"),
         .Step = After<TPortAppDlgForm>("OkBtn",
                                        [](TPortAppDlgForm& Dialog) {
                                          Dialog.PathEdt->setText(QString::fromStdU16String(UnwritableCopyFolder()));
                                        }),
         .Boxes = {"could not write"}},
    });
  });
}

// The close question's Yes after the drive went while it was open: the program ends, as
// its own end runs, with nothing reported.
int YesAfterTheDriveWent() {
  const TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim serial({DrivePty(dir), "--user-password="}), udp({"--udp4"});
  TChildProgram run(home, dir, program);
  run.KeepShownMessages();
  run.AtEnd = [&run] {
    run.Form.FormClose();
    return run.Step == 4 && run.Errors.empty() ? 0 : run.Step;
  };
  run.Drive([&] {
    if (!run.LoggedIn(udp.Udp4Ports().at(0), "DEVELOPER", DeveloperPassword)) return;
    auto* question = ShownModal<TCloseDlgForm>();
    if (run.Step == 3 && run.ReadyToSelect(TModalStepSweep::Drive) && Trigger("ExitAct", TModalStepSweep::Drive)) {
      ++run.Step;
    } else if (run.Step == 4 && question) {
      if (!LogOutNow(TModalStepSweep::Drive)) run.Finish(run.Step);
      question->YesBtn->click();
    }
  });
}

TEST(ModalStepsCommander, YesOnTheCloseQuestionAfterTheDriveWentEndsTheProgram) {
  ExpectChildPasses(YesAfterTheDriveWent);
}

// The drive's configuration saved once into Saved, then a copy changed by Change loaded
// from File, as the commander's import does once its file is chosen.
std::function<bool(const char*)> LoadChanged(fs::path Saved, fs::path File,
                                             std::function<void(TSLDictionary&)> Change) {
  return [=](const char* Device) {
    TModuleService* module = IdleModule(Device);
    if (!module || !SavedOnce(*module, Saved)) return false;
    const TRef<TSLStorageObject> saved(TheStorageManager().GetObject(Saved.string()));
    auto* config = CheckedCast<TSLDictionary>(saved->GetData());
    Change(*config);
    const TRef<TSLStorageObject> changed(TheStorageManager().CreateObject(File.string()));
    changed->SetData(config);
    changed->Write();
    module->SetFileName(File.string());
    module->Load();
    return true;
  };
}

// The parameter items' system tree named Tree.
std::function<void(TSLDictionary&)> SystemTree(const char16_t* Tree) {
  return [Tree](TSLDictionary& Config) {
    auto* items = CheckedCast<TSLArray>(Config.GetObjWithName(u"Items"));
    for (int i = 0; i < items->GetCount(); ++i) {
      auto* data =
          As<TSLDictionary>(CheckedCast<TSLDictionary>(items->GetObjAtIndex(i))->FindObject(u"ParameterTreeData"));
      if (data && data->GetStrWithName(u"TreeName").starts_with(u"VXOS")) data->SetStrWithName(u"TreeName", Tree);
    }
  };
}

void OtherControllerType(TSLDictionary& Config) {
  CheckedCast<TSLDictionary>(Config.GetObjWithName(u"Info"))->SetIntWithName(u"ControllerType", 0x7FFF);
}

// The questions of a configuration's load, asked from inside the module service's job.
TEST(ModalStepsCommander, TheImportsQuestionsHoldNoLogOut) {
  ExpectChildPasses([] {
    const TempFolder files;
    const auto load = [&files](const char* Name, std::function<void(TSLDictionary&)> Change) {
      return LoadChanged(files.Path() / (std::string(Name) + ".saved.vxc2"),
                         files.Path() / (std::string(Name) + ".vxc2"), std::move(Change));
    };
    return SweepModalSteps({
        {.Name = "Import Configuration: newer firmware?", .Open = load("newer", SystemTree(u"VXOS_VX2_V4S2_0"))},
        {.Name = "Import Configuration: trees not all compatible",
         .Open = load("incompatible", SystemTree(u"VXNONE_VX2_V1S0_0"))},
        // The drive runs: it is stopped first.
        {.Name = "Import Configuration: another drive type",
         .Open = load("othertype", OtherControllerType),
         .Through = {"The drive is running"}},
    });
  });
}

// The steps of a drive whose interface can be switched.
TEST(ModalStepsCommander, StepsOfADriveWhoseInterfaceCanBeSwitched) {
  ExpectChildPasses([] {
    return SweepModalSteps({{.Name = "Switch Interface", .Open = Command("ShowSwitchIntf")},
                            // Another application, whose interface expects another motion-control tree:
                            // asked before the switch.
                            {.Name = "Switch Interface, another MC tree",
                             .Open = Command("ShowSwitchIntf"),
                             .Step = After<TShowSwitchIntfForm>("ContinueBtn",
                                                                [](TShowSwitchIntfForm& Form) {
                                                                  Form.ApplicationCbo->setCurrentIndex(1);
                                                                })}},
                           {"--parameter=1377,2,15,36", "--text-parameter=1180,16,4,IFSW_ETH_V2S0_0",
                            "--text-parameter=1240,16,4,APSW_VX2_V3S2_0"});
  });
}

}  // namespace
