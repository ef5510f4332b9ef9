// Project files in the whole program, in a child process of the test, offscreen: a UDP
// drive's project is exported (the automatic login's drive unticked in the save dialog),
// named in the drive by the first 32 characters of its 40-character file name, and
// imported offline through the open-project dialog into a new offline device with the
// drive's values; one drive's configuration is imported by the user's level, a corrupt
// file refused; "Save All" of a drive that stops answering ends without a file and
// refuses a second export meanwhile.
#include <QFileDialog>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "ChildProgram.h"
#include "Launcher.h"
#include "ParameterValues.h"
#include "Screenshots.h"
#include "TestUtil.h"
#include "config/forms/SaveConfigDialog.h"
#include "devices/ImportWarnings.h"
#include "runtime/settings/Translations.h"
#include "shell/forms/projects/OpenProjectDialog.h"
#include "shell/projects/ProjectFiles.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Arrays.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

// 35 characters and the extension.
constexpr char ProjectName[] = "ProjectOfTwoDrivesSavedForTheTest01.vxc2";
constexpr std::int32_t VelocityGain = 12289;

// The written container: "Info" with its type alone, one configuration of the UDP drive.
bool ContainerOfTheDrive(const fs::path& File) {
  const TRef<TSLDictionary> top = ReadProjectFile(File.string());
  const auto* info = As<TSLDictionary>(top->FindObjectAnsi("Info"));
  const auto* items = As<TSLArray>(top->FindObjectAnsi("Items"));
  if (!IsProjectContainer(*top) || info->GetCount() != 1 || !items || items->GetCount() != 1) return false;
  const auto* config = As<TSLDictionary>(items->GetObjAtIndex(0));
  const auto* configInfo = config ? As<TSLDictionary>(config->FindObjectAnsi("Info")) : nullptr;
  return configInfo && configInfo->GetStrWithName(u"Port") == u"ETH 127.0.0.1" &&
         configInfo->GetStrWithName(u"Type") == u"Vorlix configuration";
}

int ExportAndImportAProject() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim pty({DrivePty(dir), "--user-password="});
  // A drive that stands: the project's name is written without the question to stop it.
  drivesim::TDriveSim udp({"--udp4", "--running=0", "--user-password=", "--parameter=0x3001,4,0x0F,2500"});
  TChildProgram run(home, dir, program);
  TMainForm& form = run.Form;
  const fs::path project = dir.Path() / ProjectName;
  SetSaveDialogHandler([&](const std::u16string&, const std::u16string&, const std::u16string&) {
    return PathToWide(project);
  });
  const std::string shortName = std::string(ProjectName).substr(0, 32);

  run.Drive([&] {
    TTreeAppForm* commander = TheCommander();
    switch (run.Step) {
      case 1:
        if (!run.Ready("Box1")) return;
        run.Login();
        ++run.Step;
        return;
      case 2:
        if (run.FillDialog(udp.Udp4Ports().at(0), "USER")) ++run.Step;
        return;
      case 3:
        if (!run.Ready("BOX2") || ModuleServiceOf("BOX2")->ExecuteCommand() != ecIdle) return;
        if (Trigger("AcSave2", "BOX2")) ++run.Step;
        return;
      case 4: {  // only the UDP drive ticked
        auto* dialog = ShownModal<TSaveConfDlgForm>();
        if (!dialog) return;
        if (dialog->LineCount() != 2) run.Finish(40);
        dialog->Line(0)->DevCheckBox->setChecked(false);
        KeepScreenshot(dialog, "ProjectExportDialog");
        dialog->NextBtn->click();
        ++run.Step;
        return;
      }
      case 5: {  // written under the name chosen, the drive's keys in the list
        if (!commander || commander->ProjectSave().Running() || !fs::exists(project)) return;
        if (!ContainerOfTheDrive(project) || commander->FFileNameOnly != shortName) run.Finish(50);
        const std::string label = DeviceManager()->GetDevice("BOX2")->GetDeviceLabel();
        if (label.rfind("002", 0) != 0 || !label.ends_with(" ETH127.0.0.1") ||
            std::none_of(commander->FIntNameList.begin(), commander->FIntNameList.end(),
                         [&](const TIntNameEntry& Entry) { return Entry.Name.rfind(label, 0) == 0; }))
          run.Finish(51);
        if (DeviceManager()->GetDevice("BOX2")->SaveSelected) run.Finish(52);  // cleared after the save
        ++run.Step;
        return;
      }
      case 6:  // the file's name in the drive: its first 32 characters
        if (ValueText(DeviceManager()->GetDevice("BOX2"), ProjectFileUPID) != shortName) return;
        udp.Set("values=1");
        ++run.Step;
        return;
      case 7:
        if (!Logged(udp, "value 02D0 stored: " + SpacedHex(shortName))) return;
        if (Trigger("AcOpen2", "BOX2")) ++run.Step;
        return;
      case 8:  // the project chosen in the open dialog
        if (ChooseFile(project)) ++run.Step;
        return;
      case 9: {  // one row, from the drive's port; opened offline
        TOpenprojectconfig* dialog = form.OpenProjectDialog();
        if (!dialog->isVisible() || dialog->ItemList.size() != 1) return;
        if (dialog->ItemList[0]->ConfigPortLabel->text() != "ETH 127.0.0.1") run.Finish(90);
        KeepScreenshot(dialog, "OpenProjectDialog");
        dialog->AllOfflineBtn->click();
        dialog->OpenProjectBtn->click();
        ++run.Step;
        return;
      }
      case 10: {  // an offline device in the tree with the drive's values
        if (form.OpenProjectDialog()->isVisible() || !run.Ready("BOX3") ||
            ModuleServiceOf("BOX3")->ExecuteCommand() != ecIdle)
          return;
        const TDevice* offline = DeviceManager()->GetDevice("BOX3");
        const std::string success = WideToUtf8(GetInfoSysText(u"ImportSuccessfully"));
        if (offline->DeviceType() != dtOffline || ScaledText(offline, VelocityGain) != "2500" ||
            std::find(run.Errors.begin(), run.Errors.end(), success) == run.Errors.end())
          run.Finish(100);
        if (!commander || commander->DeviceCbo->findText(QString::fromStdString(offline->GetModelCaption())) < 0)
          run.Finish(101);
        KeepScreenshot(commander, "ImportedProjectOffline");
        run.Finish(0);
      }
    }
  });
}

// "Save All" of the automatic login's drive, silent meanwhile: a second export is refused
// while the first waits, which ends after its time without a file.
int SaveAllOfASilentDrive() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim pty({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  const fs::path project = dir.Path() / "all.vxc2";
  run.KeepShownMessages();
  const auto has = [&](const std::string& Text) {
    return std::any_of(run.Errors.begin(), run.Errors.end(),
                       [&](const std::string& Error) { return Error.find(Text) != std::string::npos; });
  };

  run.Drive([&] {
    TTreeAppForm* commander = TheCommander();
    switch (run.Step) {
      case 1:
        if (!commander || !run.Ready("Box1") || ModuleServiceOf("Box1")->ExecuteCommand() != ecIdle)
          return;
        pty.Set("silent=1");
        commander->ProjectSave().TimeoutMs = 1500;
        if (!commander->SaveAll(project.string()) || !commander->FSaveAllFlag) run.Finish(10);
        if (commander->SaveAll((dir.Path() / "second.vxc2").string())) run.Finish(11);
        if (!has("An export is running: '" + project.string() + "' is written first.")) run.Finish(12);
        ++run.Step;
        return;
      case 2:
        // The box that says so shows once the scheduler's step that stopped the export has ended.
        if (commander->ProjectSave().Running() ||
            !has("The export was stopped: Box1 did not answer in time. The project file '" + project.string() +
                 "' was not written."))
          return;
        if (fs::exists(project) || fs::exists(dir.Path() / "second.vxc2")) run.Finish(20);
        run.Finish(0);
    }
  });
}

// "Import..." of one drive's configuration: loaded whole into a GUEST's drive, as the user
// allows into a USER's; a file that is no configuration says so. A cancelled "Export..."
// starts nothing.
int ImportASingleConfiguration() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  // Drives that stand: a load asks nothing.
  drivesim::TDriveSim pty({DrivePty(dir), "--user-password=", "--running=0"});
  drivesim::TDriveSim udp({"--udp4", "--running=0"});
  TChildProgram run(home, dir, program);
  TMainForm& form = run.Form;
  const fs::path single = dir.Path() / "single.vxc2";
  const fs::path broken = dir.Path() / "broken.vxc2";
  {
    std::ofstream(broken) << "[D /Info [D /Type 'Vorlix project' ";
  }
  int saved = 0;
  bool exportAsked = false;
  SetSaveDialogHandler([&](const std::u16string&, const std::u16string&, const std::u16string&) {
    exportAsked = true;
    return std::u16string();
  });

  run.Drive([&] {
    switch (run.Step) {
      case 1:
        if (!run.Ready("Box1")) return;
        ModuleServiceOf("Box1")->SaveAllWithFeedback(single.string(), [&](TDevice*, bool) { ++saved; });
        ++run.Step;
        return;
      case 2:
        if (saved == 1 && Trigger("AcOpen2", "Box1")) ++run.Step;
        return;
      case 3:
        if (ChooseFile(broken)) ++run.Step;
        return;
      case 4:
        if (std::find(run.Errors.begin(), run.Errors.end(), "File corrupted!") == run.Errors.end()) return;
        if (ModuleServiceOf("Box1")->ExecuteCommand() != ecIdle) run.Finish(40);
        if (Trigger("AcOpen2", "Box1")) ++run.Step;
        return;
      case 5:
        if (ChooseFile(single)) ++run.Step;
        return;
      case 6: {  // the USER's drive has loaded the file as the user allows
        TModuleService* module = ModuleServiceOf("Box1");
        // A load that ended has named its import log.
        if (module->ExecuteCommand() != ecIdle || ImportWarnings().FileName().empty()) return;
        if (module->LoadAllFlag || module->FileName() != single.string() || form.FTempFileName != single.string() ||
            std::any_of(run.Errors.begin(), run.Errors.end(),
                        [](const std::string& E) { return E.starts_with("Error by configuration download!"); }))
          run.Finish(60);
        run.Login();
        ++run.Step;
        return;
      }
      case 7:
        if (run.FillDialog(udp.Udp4Ports().at(0))) ++run.Step;
        return;
      case 8:
        if (!run.Ready("BOX2") || ModuleServiceOf("BOX2")->ExecuteCommand() != ecIdle) return;
        if (Trigger("AcOpen2", "BOX2")) ++run.Step;
        return;
      case 9:
        if (ChooseFile(single)) ++run.Step;
        return;
      case 10:  // the GUEST's drive loads every item
        if (!ModuleServiceOf("BOX2")->LoadAllFlag || ModuleServiceOf("BOX2")->ExecuteCommand() != ecIdle) return;
        if (Trigger("AcSave2", "BOX2")) ++run.Step;
        return;
      case 11: {
        auto* dialog = ShownModal<TSaveConfDlgForm>();
        if (!dialog) return;
        dialog->CancelBtn->click();
        ++run.Step;
        return;
      }
      case 12:
        if (ShownModal<QDialog>()) return;
        if (exportAsked || TheCommander()->ProjectSave().Running()) run.Finish(120);
        run.Finish(0);
    }
  });
}

TEST(ProjectFiles, ExportedFromADriveAndImportedOffline) {
  ExpectChildPasses(ExportAndImportAProject);
}

TEST(ProjectFiles, SaveAllOfADriveThatStopsAnsweringWritesNothing) {
  ExpectChildPasses(SaveAllOfASilentDrive);
}

}  // namespace

TEST(ProjectFiles, ImportsASingleConfigurationByTheUsersLevel) {
  ExpectChildPasses(ImportASingleConfiguration);
}
