// The whole program in a child process of the test, offscreen: Tools ▸ Read Motor is
// there for a DEVELOPER's drive only; on a stopped drive whose motor holds the bundled
// sample motor its window reads the three blocks and the table, draws the table, saves
// the blocks, imports them again and writes them back, and the motor's memory that
// drivesim dumps is the same byte for byte.
#include <QAction>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "Launcher.h"
#include "platform/OpenDialog.h"
#include "tuning/forms/CorTblGraphForm.h"
#include "tuning/forms/CorrectionWindows.h"
#include "tuning/forms/MotorReadForm.h"

using namespace vt;
using namespace vt::test;

namespace {

// The UDP drive comes second: drivesim numbers its drives across both kinds.
// The motor's entries in drivesim's dump, in the order of their lines: those of the
// dumps before (Skip lines) left out.
std::vector<std::string> MotorDump(drivesim::TDriveSim& Sim, std::size_t Skip = 0) {
  Sim.Set("motor-memory=dump");
  std::vector<std::string> entries;
  for (const std::string& line : Sim.LogLines())
    if (const auto at = line.find(" udp4-1 motor-memory "); at != std::string::npos) entries.push_back(line.substr(at));
  entries.erase(entries.begin(), entries.begin() + static_cast<long>(std::min(Skip, entries.size())));
  return entries;
}

std::size_t WritesIn(const drivesim::TDriveSim& Sim) {
  const std::vector<std::string> lines = Sim.LogLines();
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find(" udp4-1 in: 31 ") != std::string::npos;
  }));
}

bool Idle(const TMotorReadForm& Form) {
  return Form.ReadMotorState() == TMotorReadForm::stIdle && Form.InfoDataBlBtn->isEnabled();
}

int ReadSaveImportAndWriteBack() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password=", "--udp4", "--running=0",
                           "--motor-memory=" + std::string(VT_SOURCE_DATA) + "/MotorMemory/SampleMotor.txt"});
  const std::vector<std::string> before = MotorDump(sim);
  const std::string blocks = (dir.Path() / "blocks.csv").string();
  TChildProgram run(home, dir, program);
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
    run.Errors.push_back(WideToUtf8(Text));
    return mrYes;  // the write-back's question
  });
  SetSaveDialogHandler(
      [&](const std::u16string&, const std::u16string&, const std::u16string&) { return AnsiToWide(blocks); });
  SetOpenDialogHandler([&](const std::u16string&, const std::u16string&) { return AnsiToWide(blocks); });
  TMotorReadForm& form = MotorReadForm();
  run.Drive([&] {
    if (!run.LoggedIn(sim.Udp4Ports().at(0), "DEVELOPER", DeveloperPassword)) return;
    switch (run.Step) {
      case 3: {  // USER's drive: no such command
        if (!run.Ready("BOX2") || !ChooseDevice("Box1")) return;
        TheCommander()->ActionListUpdate();
        const QAction* action = TheCommander()->Action("ReadMotorAct");
        if (action->isVisible() && action->isEnabled()) run.Finish(run.Step);
        ++run.Step;
        return;
      }
      case 4:
        if (Trigger("ReadMotorAct", "BOX2")) ++run.Step;
        return;
      case 5:
        if (!form.isVisible() || !form.InfoDataBlBtn->isEnabled()) return;
        form.InfoDataBlBtn->click();
        ++run.Step;
        return;
      case 6:
        if (!Idle(form) || !form.InfoBlockGrid->item(31, 0)) return;
        form.ConfigDataBlBtn->click();
        ++run.Step;
        return;
      case 7:
        if (!Idle(form) || !form.DeviceGrid->item(7, 0)) return;
        form.PosAngTableBtn->click();
        ++run.Step;
        return;
      case 8:
        if (!Idle(form) || !form.GraphBtn->isEnabled()) return;
        if (form.PosAngTableGrid->rowCount() != 400) run.Finish(80);
        form.GraphBtn->click();
        if (!CorTblGraphForm().isVisible() || CorTblGraphForm().Values().size() != 400) run.Finish(81);
        CorTblGraphForm().close();
        form.SaveDataBlockBtn->click();
        form.ImportDataBlockBtn->click();
        if (form.ProductionGrid->item(4, 3)->text() != "-") run.Finish(82);  // as imported
        form.WriteDataBlockBtn->click();
        ++run.Step;
        return;
      case 9:
        if (!Idle(form) || form.ProgBar->value() != form.ProgBar->maximum()) return;
        if (!run.Settled()) return;
        if (run.Errors.size() != 1 || WritesIn(sim) != 72) run.Finish(90);
        run.Finish(!before.empty() && MotorDump(sim, before.size()) == before ? 0 : 91);
    }
  });
}

TEST(MotorReadProgram, ToolsReadMotorReadsSavesImportsAndWritesBack) {
  ExpectChildPasses(ReadSaveImportAndWriteBack);
}

}  // namespace
