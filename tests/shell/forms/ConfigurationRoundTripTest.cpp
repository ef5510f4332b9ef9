// A drive's configuration on its whole road through the program, in a child process of
// the test, offscreen: saved from the automatic login's drive into a file, opened from it
// as an offline device through the login dialog (which loads the file's values into it;
// its oscilloscope lists the default recordings, which the commander's F6 reaches),
// saved again from there and loaded into a drive of the older release, whose differences
// end in the import log.
#include <QAction>
#include <QComboBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "FileText.h"
#include "Launcher.h"
#include "OlderReleaseWarnings.h"
#include "ParameterValues.h"
#include "devices/ConfigurationWindows.h"
#include "devices/ImportWarnings.h"
#include "devices/services/ModuleService.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "runtime/files/ProgramFolders.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

// The offline device's oscilloscope holds the bundled default recordings, and the
// commander's oscilloscope command selects the first of them.
bool OscilloscopeReached(TDevice* Offline) {
  const auto* service = Offline->Sibling<TOsciService>("OsciService");
  // The default recordings, then those the drive's configuration carries under names of
  // their own.
  if (!service || service->ServiceStatus() != dsStarted || service->GetClientsCount() != 4 ||
      service->GetClient(0)->FName != "Default" || service->GetClient(1)->FName != "Temperature" ||
      service->GetClient(2)->FName != "Default (2)" || service->GetClient(3)->FName != "Temperature (2)")
    return false;
  TTreeAppForm* commander = TheCommander();
  if (!commander) return false;
  const int index = commander->DeviceCbo->findText(QString::fromStdString(Offline->GetModelCaption()));
  if (index < 0) return false;
  commander->DeviceCbo->setCurrentIndex(index);
  commander->ActionListUpdate();
  QAction* oscilloscope = commander->Action("StartOscilloscopeAct");
  if (!oscilloscope->isEnabled()) return false;
  oscilloscope->trigger();
  const AnsiString path = commander->EntryManager()->GetPathStr();
  fs::create_directories(VT_SCREENSHOT_DIR);
  commander->grab().save(QString(VT_SCREENSHOT_DIR) + "/OfflineOscilloscope.png");
  return path.ends_with("\\Oscilloscopes\\Default") || path.ends_with("\\Oscilloscopes\\Default\\");
}

int CarryAConfiguration() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  // The automatic login's drive (USER without a password) with a velocity gain of its
  // own; a drive of the older release that stands, so nothing asks to stop it.
  drivesim::TDriveSim source(
      {DrivePty(dir), "--user-password=", "--parameter=0x3001,4,0x0F,2500"});
  drivesim::TDriveSim older({"--udp4", "--running=0", "--firmware=older"});
  TChildProgram run(home, dir, program);
  TMainForm& form = run.Form;
  // The newer-firmware question is answered Yes, every other box OK.
  std::vector<std::string> questions;
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons Buttons) {
    questions.push_back(WideToUtf8(Text));
    run.Errors.push_back(questions.back());
    return Buttons & MsgDlgButton(mbYes) ? mrYes : mrOk;
  });
  std::vector<std::string> logBoxes;
  SetImportLogBoxHandler([&](const WideString& LogFileName) { logBoxes.push_back(WideToUtf8(LogFileName)); });
  const std::string saved = (dir.Path() / "drive.vxc2").string();
  const std::string again = (dir.Path() / "offline.vxc2").string();
  int ended = 0;
  bool succeeded = false;
  const TConfigFeedback feedback = [&](TDevice*, bool Success) {
    ++ended;
    succeeded = Success;
  };

  run.Drive([&] {
    switch (run.Step) {
      case 1:
        if (!run.Ready("Box1")) return;
        ModuleServiceOf("Box1")->SaveAllWithFeedback(saved, feedback);
        ++run.Step;
        return;
      case 2:  // saved; opened offline as the user does
        if (ended != 1) return;
        if (!succeeded || !fs::exists(saved)) run.Finish(run.Step);
        run.Login();
        ++run.Step;
        return;
      case 3:
        if (!form.LoginDialog()->isVisible()) return;
        form.LoginDialog()->findChild<QRadioButton*>("OfflineRadio")->setChecked(true);
        form.LoginDialog()->findChild<QLineEdit*>("OfflineEdit")->setText(QString::fromStdString(saved));
        form.LoginDialog()->findChild<QLineEdit*>("UserEdt")->setText("USER");
        form.LoginDialog()->findChild<QPushButton*>("OKBtn")->click();
        ++run.Step;
        return;
      case 4: {  // the offline device holds the drive's values once its load has ended
        if (!run.Ready("BOX2") || ModuleServiceOf("BOX2")->ExecuteCommand() != ecIdle) return;
        if (!run.Settled()) return;
        const TDevice* offline = DeviceManager()->GetDevice("BOX2");
        const TDevice* drive = DeviceManager()->GetDevice("Box1");
        if (offline->DeviceType() != dtOffline || ScaledText(offline, 12289) != "2500") run.Finish(run.Step);
        for (int upid : {12288, 12291, 12298, 12310})
          if (ScaledText(offline, upid) != ScaledText(drive, upid)) run.Finish(40);
        // Its own trees take the configuration without a question or a warning, the drive
        // values the save could not read ("***") passed over.
        if (!questions.empty() || !logBoxes.empty() || ImportWarnings().MsgCount() != 0) run.Finish(run.Step);
        if (!OscilloscopeReached(DeviceManager()->GetDevice("BOX2"))) run.Finish(41);
        ModuleServiceOf("BOX2")->SaveAllWithFeedback(again, feedback);
        ++run.Step;
        return;
      }
      case 5:
        if (ended != 2) return;
        if (!succeeded) run.Finish(run.Step);
        run.Login();
        ++run.Step;
        return;
      case 6:
        if (run.FillDialog(older.Udp4Ports().at(0))) ++run.Step;
        return;
      case 7:
        if (!run.Ready("BOX3")) return;
        ImportWarnings().Clear();
        ModuleServiceOf("BOX3")->LoadAllWithFeedback(again, feedback);
        ++run.Step;
        return;
      case 8: {  // loaded after the newer-firmware question and the tree message
        if (ended != 3) return;
        if (!run.Settled()) return;
        const TDevice* target = DeviceManager()->GetDevice("BOX3");
        if (!succeeded || questions.size() != 2 ||
            questions[1].find("Compatible parameter trees: \r   VXOS_VX2_V4S1_0\r") == std::string::npos)
          run.Finish(run.Step);
        // The offline device's value arrived; the rest as the older release takes it.
        if (ScaledText(target, 12289) != "2500" || ScaledText(target, 12288) != "400" ||
            ScaledText(target, 12310) != "0" || ScaledText(target, 12299) != "100")
          run.Finish(run.Step);
        std::vector<std::string> lines;
        for (const TImpWarnItem& item : ImportWarnings().Items()) lines.push_back(TImportWarnings::LogLine(item));
        // The log box named the import log in the user's folder, which holds every warning.
        const std::string logs = WideToUtf8(AppDataDir) + "LOG/ImpLog_";
        if (logBoxes.size() != 1 || logBoxes[0].rfind(logs, 0) != 0 || !logBoxes[0].ends_with(".log"))
        {
          for (const std::string& name : logBoxes) std::fprintf(stderr, "log box: %s\n", name.c_str());
          run.Finish(80);
        }
        const std::string log = FileText(logBoxes[0]);
        for (const std::string& line : OlderReleaseWarnings) {
          if (std::find(lines.begin(), lines.end(), line) == lines.end()) {
            std::fprintf(stderr, "missing warning: %s\n", line.c_str());
            run.Finish(81);
          }
          if (log.find(line + "\r\n") == std::string::npos) run.Finish(82);
        }
        if (log.find("Configuration File Name: " + again + "\r\n") == std::string::npos) run.Finish(83);
        run.Finish(0);
      }
    }
  });
}

TEST(ConfigurationRoundTrip, FromADriveThroughAnOfflineDeviceIntoTheOlderRelease) {
  ExpectChildPasses(CarryAConfiguration);
}

}  // namespace
