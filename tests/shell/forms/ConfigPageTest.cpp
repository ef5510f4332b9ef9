// The whole program in a child process of the test, offscreen: a developer logged in to
// a drive whose motor wizard has run opens its "Config" entry, takes control, switches
// the motor on, homes it and sends the move after the warning (drivesim takes the rise,
// then the fall command, and the page draws the recording of the move), sets new gains, and leaves the page with "Old
// Values", which switches the motor off and writes the old gains back. Before the wizard has run the page stays locked.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>

#include "ChildProgram.h"
#include "DriveValues.h"
#include "Launcher.h"
#include "config/forms/ConfigPageDialogs.h"

using namespace vt;
using namespace vt::test;

namespace {

// The shown control of that name in the commander, none while it is not shown.
template <class T>
T* Shown(const char* Name) {
  TTreeAppForm* commander = TheCommander();
  if (!commander) return nullptr;
  for (T* control : commander->findChildren<T*>(Name))
    if (control->isVisible()) return control;
  return nullptr;
}

AnsiString PathOf(const char* Device, const char* Entry) {
  return "Project:\\\\" + DeviceManager()->GetDevice(Device)->GetModelCaption() + "\\" + Entry;
}

// Logs the developer in to the drive on Port and opens its "Config" entry; true once
// the page shows.
struct TOpenConfig {
  TChildProgram& Run;
  std::uint16_t Port;
  int Stage = 0;
  bool operator()() {
    switch (Stage) {
      case 0:
        if (!Run.Ready("Box1")) return false;
        Run.Login();
        ++Stage;
        return false;
      case 1:
        if (Run.FillDialog(Port, "DEVELOPER", DeveloperPassword)) ++Stage;
        return false;
      case 2:
        if (!Run.Ready("BOX2") || !ChooseDevice("BOX2")) return false;
        ++Stage;
        [[fallthrough]];
      default:
        // The tree may list the entry only at its next update: asked again until it shows.
        if (Shown<QCheckBox>("TakeControlChkBox")) return true;
        TheCommander()->EntryManager()->SetPathStr(PathOf("BOX2", "Config"));
        return false;
    }
  }
};

int CommissionTheMotor() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim serial({DrivePty(dir), "--user-password="});
  // The motor wizard has run on this drive (6253 = 1).
  drivesim::TDriveSim sim({"--udp4", "--parameter=6253,2,15,1"});
  TChildProgram run(home, dir, program);
  TOpenConfig open{run, sim.Udp4Ports().at(0)};
  int polls = 0;
  // Reading drivesim's dump is slow: every tenth tick.
  const auto driveHas = [&](std::uint16_t UPID, const char* Bytes) {
    return ++polls % 10 == 0 && DriveValue(sim, UPID, true) == Bytes;
  };
  run.Drive([&] {
    switch (run.Step) {
      case 1: {
        if (!open()) return;
        auto* take = Shown<QCheckBox>("TakeControlChkBox");
        // The gains as the drive holds them; without control nothing can be switched on.
        if (!take->isEnabled() || Shown<QLabel>("ActualPLbl")->text() != "150") return;
        // A commander as large as the page, as the user would have it.
        TheCommander()->resize(1920, 1000);
        if (Shown<QLabel>("WizardLbl") || Shown<QCheckBox>("SwitchOnChkBox")->isEnabled() ||
            Shown<QPushButton>("SendMoveBtn")->isEnabled() || Shown<QLineEdit>("PEdt")->text() != "150" ||
            Shown<QLineEdit>("RisePositionEdt")->text() != "10" || !Shown<QRadioButton>("RiseVAIRadio")->isChecked())
          run.Finish(run.Step);
        take->click();
        ++run.Step;
        return;
      }
      case 2: {
        auto* on = Shown<QCheckBox>("SwitchOnChkBox");
        if (!on->isEnabled()) return;
        on->click();
        Shown<QCheckBox>("HomeChkBox")->click();
        ++run.Step;
        return;
      }
      case 3: {  // on and homed: the recorder's demand position at 0
        auto* send = Shown<QPushButton>("SendMoveBtn");
        if (Shown<QLabel>("MotorStateValueLbl")->text() != "Switched On" || !send->isEnabled() ||
            !driveHas(7050, "00 00 00 00"))
          return;
        Screenshot(TheCommander(), "ConfigPage.png");
        QTimer::singleShot(0, send, &QPushButton::click);
        ++run.Step;
        return;
      }
      case 4: {  // the move warning, confirmed
        auto* warning = ShownModal<TMoveWarningForm>();
        if (!warning) return;
        warning->grab().save(QString(VT_SCREENSHOT_DIR) + "/MoveWarning.png");
        warning->OKBtn->click();
        ++run.Step;
        return;
      }
      case 5: {  // the rise, then the fall command taken and the recording drawn; new gains set
        if (Shown<QLabel>("ActPosMaxLbl")->text() == "Max:" || !driveHas(6049, "02 01")) return;
        if (Shown<QLabel>("ActPosMinLbl")->text() != "Min: 0 mm") run.Finish(run.Step);
        Screenshot(TheCommander(), "ConfigPageRecording.png");
        Shown<QLineEdit>("PEdt")->setText("200");
        Shown<QLineEdit>("DEdt")->setText("3");
        Shown<QLineEdit>("IEdt")->setText("12");
        Shown<QPushButton>("SetValuesBtn")->click();
        ++run.Step;
        return;
      }
      case 6:
        if (!driveHas(5026, "C8 00 00 00") || Shown<QLabel>("ActualPLbl")->text() != "200") return;
        if (DriveValue(sim, 5027, true) != "03 00 00 00" || DriveValue(sim, 5028, true) != "0C 00 00 00")
          run.Finish(run.Step);
        // Leaving the page from the event loop, as a click in the tree does.
        QTimer::singleShot(0, [] { TheCommander()->EntryManager()->SetPathStr(PathOf("BOX2", "Parameters")); });
        ++run.Step;
        return;
      case 7: {
        auto* leave = ShownModal<TConfigPageCloseWindow>();
        if (!leave) return;
        leave->grab().save(QString(VT_SCREENSHOT_DIR) + "/LeaveConfigPage.png");
        if (!leave->SwitchOffChkBox->isChecked() || leave->OKBtn->isVisible() || !leave->OldValuesBtn->isVisible() ||
            leave->OldPLbl->text() != "150" || leave->NewPLbl->text() != "200")
          run.Finish(run.Step);
        leave->OldValuesBtn->click();
        ++run.Step;
        return;
      }
      case 8:  // closed by the service once the motor is off; the old gains back
        if (ShownModal<TConfigPageCloseWindow>() || !driveHas(5026, "96 00 00 00")) return;
        if (!run.Settled()) return;
        // Switched off; the home bit stays as the user left it.
        if (DriveValue(sim, 6004, true) != "00 08" || DriveValue(sim, 5028, true) != "0A 00 00 00")
          run.Finish(run.Step);
        run.Finish(run.Errors.empty() ? 0 : 100 + run.Step);
    }
  });
}

TEST(ConfigPage, TheDeveloperMovesTheMotorAndTunesItsGains) {
  ExpectChildPasses(CommissionTheMotor);
}

int StayLocked() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim serial({DrivePty(dir), "--user-password="});
  drivesim::TDriveSim sim({"--udp4"});
  TChildProgram run(home, dir, program);
  TOpenConfig open{run, sim.Udp4Ports().at(0)};
  run.Drive([&] {
    if (!open() || !Shown<QLabel>("WizardLbl") || Shown<QLabel>("ActualPLbl")->text() != "150") return;
    TheCommander()->resize(1280, 800);
    QApplication::processEvents();
    if (!Screenshot(TheCommander(), "ConfigPageLocked.png").empty()) run.Finish(4);
    for (const char* name : {"TakeControlChkBox", "SwitchOnChkBox", "HomeChkBox"})
      if (Shown<QCheckBox>(name)->isEnabled()) run.Finish(1);
    for (const char* name : {"SendMoveBtn", "SetValuesBtn"})
      if (Shown<QPushButton>(name)->isEnabled()) run.Finish(2);
    run.Finish(run.Errors.empty() ? 0 : 3);
  });
}

TEST(ConfigPage, BeforeTheMotorWizardThePageStaysLocked) {
  ExpectChildPasses(StayLocked);
}

}  // namespace
