// The whole program in a child process, offscreen, on a drive reached over UDP: Tools ▸
// Read Drive reads the drive's reluctance table from the RAM and its friction table
// from the ROM and draws one; Drive ▸ Reluctance and Friction Table Wizard writes the
// settings with the program stopped, restarts it, makes the measurement move, reads and
// plots both tables, and after Finish a new opening shows the drive's settings.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <filesystem>
#include <string>

#include "ChildProgram.h"
#include "Launcher.h"
#include "runtime/tasks/Services.h"
#include "tuning/forms/CorTblGraphForm.h"
#include "tuning/forms/CorrectionWindows.h"
#include "tuning/forms/ReadDriveForm.h"
#include "tuning/forms/RelFrictWizardForm.h"
#include "variables/VariableService.h"

using namespace vt;
using namespace vt::test;

namespace {

std::string Cell(const QTableWidget* Grid, int Row, int Column) {
  const QTableWidgetItem* item = Grid->item(Row, Column);
  return item ? item->text().toStdString() : std::string();
}

bool ReadIdle(const TReadDriveForm& Form, int Rows) {
  return Form.ReadDriveState() == TReadDriveForm::stIdle && Form.RelTblGrid->rowCount() == Rows;
}

int MeasureAndReadTheTables() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  // The wizard's command needs parameter 6253 set; a short measurement of 16 blocks.
  drivesim::TDriveSim sim({DrivePty(dir), "--udp4", "--user-password=",
                           "--command-set=3", "--parameter=0x186D,2,0x0F,1", "--linear-seconds=1",
                           "--linear-blocks=16"});
  TChildProgram run(home, dir, program);
  TReadDriveForm& reader = ReadDriveForm();
  TRelFrictWizardForm& wizard = RelFrictWizardForm();
  bool valuesAsked = false;
  run.Drive([&] {
    if (!run.LoggedIn(sim.Udp4Ports().at(0), "USER")) return;
    switch (run.Step) {
      case 3:
        if (!run.Ready("BOX2") || !Trigger("ReadDriveAct", "BOX2")) return;
        ++run.Step;
        return;
      case 4:  // the window for the drive whose module names its tables
        if (!reader.isVisible()) return;
        if (!reader.ReadHeaderBtn->isEnabled() || !reader.FrictionBtn->isEnabled() ||
            reader.DriveReadDrawBtn->isEnabled())
          run.Finish(40);
        reader.ReadHeaderBtn->click();
        ++run.Step;
        return;
      case 5:  // the sample reluctance table: 32 blocks from 0 to 100 mm
        if (!ReadIdle(reader, 70)) return;
        if (reader.StartAddress() != 0x8804B000 || Cell(reader.RelTblGrid, 4, 1) != "0" ||
            Cell(reader.RelTblGrid, 5, 1) != "1000000" || Cell(reader.RelTblGrid, 2, 1) != "33" ||
            Cell(reader.RelTblGrid, 6, 0) != "0" || Cell(reader.RelTblGrid, 69, 0) != "100" ||
            !reader.DriveReadDrawBtn->isEnabled())
          run.Finish(50);
        Screenshot(&reader, "ReadDrive.png");
        reader.RAMROMSwitch->click();
        if (reader.RAMROMLbl->text() != "read in ROM") run.Finish(51);
        reader.FrictionBtn->click();
        ++run.Step;
        return;
      case 6:  // the friction table from the ROM: a level of 350 mA with a ripple
        if (!ReadIdle(reader, 70) || Cell(reader.RelTblGrid, 6, 1) != "350") return;
        if (reader.StartAddress() != 0x80818000) run.Finish(60);
        reader.DriveReadDrawBtn->click();
        if (!CorTblGraphForm().isVisible() || CorTblGraphForm().Values().size() != 64) run.Finish(61);
        if (!Screenshot(&CorTblGraphForm(), "ReadDriveGraph.png").empty()) run.Finish(62);
        CorTblGraphForm().close();
        reader.CloseBtn->click();
        ++run.Step;
        return;
      case 7:  // the window released, the wizard opens on the drive's defaults
        if (reader.isVisible() || !Trigger("RelFrictAct", "BOX2")) return;
        ++run.Step;
        return;
      case 8:
        if (!wizard.isVisible()) return;
        if (wizard.PageLbl->text() != "1 / 7" || wizard.MaxPosUnitLbl->text() != "mm" ||
            !wizard.LinModeSystemRBtn->isChecked() || !wizard.SaveRAMRBtn->isChecked() ||
            !wizard.CompLinRBtn->isChecked())
          run.Finish(80);
        wizard.NextBtn->click();
        wizard.MaxPosEdt->setText("50");
        // A choice other than the default for each code the drive keeps.
        for (QAbstractButton* choice :
             std::initializer_list<QAbstractButton*>{wizard.CtrlSetBRBtn, wizard.LoadRelMotKeepRBtn,
                                                     wizard.LoadFrictMotClearTRBtn, wizard.FrictModeNegRBtn,
                                                     wizard.FrictDecModeOnRBtn})
          choice->click();
        wizard.EnRelChkBox->setChecked(false);
        for (int i = 0; i < 4; ++i) wizard.NextBtn->click();
        wizard.SaveROMRBtn->click();  // pages 2 and 3 share the storage choice
        if (!wizard.RomRelRdBtn->isChecked() || wizard.PageControl->currentIndex() != 5 ||
            wizard.NextBtn->isEnabled() || !wizard.StopFWBtn->isEnabled())
          run.Finish(81);
        wizard.StopFWBtn->click();
        ++run.Step;
        return;
      case 9:  // the settings went to the stopped drive, each code as chosen
        if (!wizard.StartFwBtn->isEnabled()) return;
        if (!valuesAsked) sim.Set("values=1");
        valuesAsked = true;
        if (!Logged(sim, "value 1450 working: ")) return;
        for (const char* stored : {"value 1735 working: 01", "value 007A working: 10", "value 007B working: 11",
                                   "value 1382 working: 07", "value 1396 working: 03", "value 1380 working: 00",
                                   "value 1450 working: 01"})
          if (!Logged(sim, stored)) {
            std::fprintf(stderr, "not stored: %s\n", stored);
            run.Finish(90);
          }
        wizard.StartFwBtn->click();
        ++run.Step;
        return;
      case 10:  // the program runs and has read its parameters again
        if (!wizard.MoveBtn->isEnabled()) return;
        wizard.MoveBtn->click();
        ++run.Step;
        return;
      case 11:
        if (!wizard.NextBtn->isEnabled()) return;
        Screenshot(&wizard, "CorrectionWizardMove.png");
        wizard.NextBtn->click();
        ++run.Step;
        return;
      case 12: {  // both tables of the measurement: 16 blocks from 0 to 50 mm
        if (!wizard.FinishBtn->isEnabled()) return;
        const QString rel = wizard.RelResultLbl->text(), frict = wizard.FrictResultLbl->text();
        if (wizard.RelGrid().Rows.size() != 38 || wizard.FrictGrid().Rows.size() != 38 ||
            wizard.FrictGrid().Rows[5][1] != "500000" || !rel.contains(" Min: ") || !rel.contains(" Mean: ") ||
            !frict.contains(" Max: 390"))
          run.Finish(120);
        Screenshot(&wizard, "CorrectionWizardResult.png");
        // Back and forth reads again; the figures are not appended twice.
        wizard.BackBtn->click();
        wizard.NextBtn->click();
        ++run.Step;
        return;
      }
      case 13:
        if (!wizard.FinishBtn->isEnabled()) return;
        if (wizard.RelResultLbl->text().count(" Min: ") != 1) run.Finish(130);
        wizard.FinishBtn->click();
        ++run.Step;
        return;
      case 14:  // after Finish the wizard opens on the drive's settings
        if (wizard.isVisible() || !Trigger("RelFrictAct", "BOX2")) return;
        ++run.Step;
        return;
      case 15:
        if (!wizard.isVisible()) return;
        if (!wizard.MaxPosEdt->text().startsWith("50") || !wizard.SaveROMRBtn->isChecked() ||
            !wizard.CtrlSetBRBtn->isChecked() || !wizard.LoadRelMotKeepRBtn->isChecked() ||
            !wizard.LoadFrictMotClearTRBtn->isChecked() || !wizard.FrictModeNegRBtn->isChecked() ||
            !wizard.FrictDecModeOnRBtn->isChecked() || wizard.EnRelChkBox->isChecked() ||
            !wizard.ENFrictChkBox->isChecked() || !wizard.LinModeSystemRBtn->isChecked())
          run.Finish(150);
        wizard.CancelBtn->click();
        sim.Set("measurement=1 memory=ram,0x80814000,8");
        ++run.Step;
        return;
      case 16:  // the drive measured and stored the table in its ROM too
        if (wizard.isVisible() || !Logged(sim, "measurement done control 400F")) return;
        if (!Logged(sim, "memory 80814000: 4C 42 41 54 10 00 00 00")) run.Finish(160);
        run.Finish(0);
    }
  });
}

// A rotative drive (4501 = 2) whose range 4572 reads 36: the wizard proposes 0 to 360 in
// that unit and the rotative compensation; a setting the parameter refuses is said and
// nothing is written.
int RotativeDefaultsAndARefusedText() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password=", "--command-set=3",
                           "--parameter=0x186D,2,0x0F,1", "--parameter=0x1195,2,0x0F,2"});
  TChildProgram run(home, dir, program);
  run.KeepShownMessages();
  TRelFrictWizardForm& wizard = RelFrictWizardForm();
  run.Drive([&] {
    switch (run.Step) {
      case 1:
        if (!run.Ready("Box1") || !Trigger("RelFrictAct", "Box1")) return;
        ++run.Step;
        return;
      case 2:
        if (!wizard.isVisible()) return;
        if (wizard.MaxPosEdt->text() != "360" || wizard.MinPosEdt->text() != "0" || !wizard.CompRotRBtn->isChecked() ||
            wizard.MinPosUnitLbl->text() != wizard.MaxPosUnitLbl->text())
          run.Finish(20);
        wizard.NextBtn->click();
        wizard.MaxVelEdt->setText("fast");
        for (int i = 0; i < 4; ++i) wizard.NextBtn->click();
        wizard.StopFWBtn->click();
        ++run.Step;
        return;
      case 3:  // the refusal is said; the settings can be written again, the start waits
        if (run.Errors.empty()) return;
        if (wizard.StartFwBtn->isEnabled() || !wizard.StopFWBtn->isEnabled()) run.Finish(30);
        wizard.CancelBtn->click();
        sim.Set("values=1");
        ++run.Step;
        return;
      case 4:  // nothing reached the drive: its maximal position is still 100 mm
        if (wizard.isVisible() || !Logged(sim, "value 1740 stored: 40 42 0F 00")) return;
        run.Finish(Logged(sim, "in: 89") ? 40 : 0);
    }
  });
}

// A block the drive refuses says "Error" and leaves the window ready for the next read;
// the wizard's Stop during the measurement move stops the drive's measurement.
int AFailedReadAndAnEmergencyStop() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password=", "--command-set=3",
                           "--parameter=0x186D,2,0x0F,1", "--linear-seconds=60"});
  TChildProgram run(home, dir, program);
  run.KeepShownMessages();
  TReadDriveForm& reader = ReadDriveForm();
  TRelFrictWizardForm& wizard = RelFrictWizardForm();
  // Holds the variable service while the wizard polls, so that its poll is still queued
  // when Stop comes.
  TServiceClient holder;
  holder.OnExecute = [](TServiceClient* Client) { Client->Wait(csNoTimeout); };
  std::chrono::steady_clock::time_point held;
  run.Drive([&] {
    switch (run.Step) {
      case 1:
        if (!run.Ready("Box1") || !Trigger("ReadDriveAct", "Box1")) return;
        ++run.Step;
        return;
      case 2:  // the table's first block is refused once
        if (!reader.isVisible()) return;
        sim.Set("fail-blocks=0x8804B000:1");
        reader.ReadHeaderBtn->click();
        ++run.Step;
        return;
      case 3:  // the box comes with the answer, the window's state with its next step
        if (run.Errors.empty() || reader.ReadDriveState() != TReadDriveForm::stError) return;
        if (run.Errors != std::vector<std::string>{"Error"} || reader.StartAddress() != 0x8804B000 ||
            !reader.ReadHeaderBtn->isEnabled())
          run.Finish(30);
        reader.ReadHeaderBtn->click();
        ++run.Step;
        return;
      case 4:  // read again, the table comes whole
        if (!ReadIdle(reader, 70)) return;
        reader.CloseBtn->click();
        ++run.Step;
        return;
      case 5:
        if (reader.isVisible() || !Trigger("RelFrictAct", "Box1")) return;
        ++run.Step;
        return;
      case 6:
        if (!wizard.isVisible()) return;
        for (int i = 0; i < 5; ++i) wizard.NextBtn->click();
        wizard.StopFWBtn->click();
        ++run.Step;
        return;
      case 7:
        if (!wizard.StartFwBtn->isEnabled()) return;
        wizard.StartFwBtn->click();
        ++run.Step;
        return;
      case 8:
        if (!wizard.MoveBtn->isEnabled()) return;
        wizard.MoveBtn->click();
        ++run.Step;
        return;
      case 9:  // the drive measures: hold the service over more than one poll
        sim.Set("measurement=1");
        if (!Logged(sim, "measurement running")) return;
        holder.Connect(&DeviceManager()->GetDevice("Box1")->Sibling<TVariableService>("VariableService")->Provider());
        holder.Request();
        held = std::chrono::steady_clock::now();
        ++run.Step;
        return;
      case 10:  // stop with the wizard's poll queued, then let the service go on
        if (std::chrono::steady_clock::now() - held < std::chrono::milliseconds(2500)) return;
        wizard.StopBtn->click();
        holder.Release();
        holder.Disconnect();
        ++run.Step;
        return;
      case 11:
        sim.Set("measurement=1");
        if (!Logged(sim, "measurement stopped control 003E mask 003F") ||
            wizard.MeasurmentStatusLbl->text() != "Emergency stop")
          return;
        if (wizard.FinishBtn->isEnabled()) run.Finish(100);
        wizard.CancelBtn->click();
        ++run.Step;
        return;
      case 12:
        if (wizard.isVisible() || !run.Settled()) return;
        run.Finish(run.Errors.size() == 1 ? 0 : 120);
    }
  });
}

TEST(CorrectionTables, AFailedReadAndAnEmergencyStop) {
  ExpectChildPasses(AFailedReadAndAnEmergencyStop);
}

TEST(CorrectionTables, RotativeDefaultsAndARefusedText) {
  ExpectChildPasses(RotativeDefaultsAndARefusedText);
}

TEST(CorrectionTables, ReadDriveAndTheWizardOverUdp) {
  ExpectChildPasses(MeasureAndReadTheTables);
}

}  // namespace
