// The commander's "Compare Parameters" in the whole program, in a child process of the
// test, offscreen, with three drives: the automatic login's drive (USER), a drive of the
// older release with other values and a parameter its firmware lacks, and a drive of the
// current release, both logged in as DEVELOPER. A changed value is listed once, a UPID
// only one tree has shows "UPID does not exist" on the other side and is saved with the
// side's UPID, equal raw data in other units count as equal under "Only Raw Data",
// developer-only parameters are compared only between two DEVELOPER logins, and the
// difference file holds exactly the header and the list.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProgram.h"
#include "FileText.h"
#include "Launcher.h"
#include "Screenshots.h"
#include "shell/forms/devices/CompareParametersForm.h"
#include "variables/forms/ExpListView.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

void Choose(QComboBox* Box, const char* Device) {
  for (int i = 0; i < Box->count(); ++i)
    if (Box->itemData(i).value<void*>() == DeviceManager()->GetDevice(Device)) Box->setCurrentIndex(i);
}

// The rows of the difference list, each as its cells joined by "|".
std::vector<std::string> Rows(const TCompPar1& Window) {
  std::vector<std::string> rows;
  for (int i = 0; i < Window.DiffListView1->topLevelItemCount(); ++i) {
    QStringList cells;
    for (int c = 0; c < Window.DiffListView1->columnCount(); ++c)
      cells << Window.DiffListView1->topLevelItem(i)->text(c);
    rows.push_back(cells.join('|').toStdString());
  }
  return rows;
}

bool Lists(const std::vector<std::string>& Rows, const std::string& Part) {
  int found = 0;
  for (const std::string& row : Rows) found += row.find(Part) != std::string::npos;
  return found == 1;
}

void Dump(const std::vector<std::string>& Rows) {
  for (const std::string& row : Rows) std::fprintf(stderr, "row: %s\n", row.c_str());
}

// The file of the first comparison: raw-data header, captions, each value with its unit.
const std::string ExpectedFile =
    "@FileType,PVL\r\n@FormatVersion,1\r\n\r\nUPID,Path,Name,Value1,Value2\r\n"
    "1001h,Motion\\Limits\\Maximum acceleration,Maximum acceleration,1000mm/s2,123.450mm/s2\r\n"
    "1024h,Motion\\Monitor\\Status mask,Status mask,255,---\r\n"
    "3000h,Servo\\Gains\\Position gain,Position gain,51/s,31/s\r\n"
    "3017h,Servo\\Current\\Friction coefficient,Friction coefficient,1.25,UPID does not exist\r\n"
    "3016h,Servo\\Commutation,Commutation,Auto phasing,\r\n"
    "300Bh,,Brake delay,UPID does not exist,100\r\n";

int CompareThroughTheCommander() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim first({DrivePty(dir), "--user-password="});
  // Maximum acceleration changed, the status mask missing, the developer's energy balance
  // changed; the older servo application lacks 3017h and has 300Bh, and names the
  // current limit's unit otherwise.
  drivesim::TDriveSim older({"--udp4", "--running=0", "--firmware=older", "--parameter=4097,4,15,12345",
                             "--no-parameter=4132", "--parameter=12303,8,15,77"});
  // A drive of the current release in SI (which lists read, command set 3, take from the
  // drive), where the current limit's unit scales otherwise than the older release's
  // plain number.
  drivesim::TDriveSim current(
      {"--udp4", "--running=0", "--parameter=12303,8,15,99", "--command-set=3", "--parameter=2048,2,15,1"});
  TChildProgram run(home, dir, program);
  const fs::path saved = dir.Path() / "differences.pvl";
  SetSaveDialogHandler([&](const std::u16string& Filter, const std::u16string& DefaultExt, const std::u16string&) {
    return Filter == u"Raw Data File (*.pvl)|*.pvl" && DefaultExt == u"pvl" ? PathToWide(saved) : std::u16string();
  });
  // The firmware that lacks a UPID asks while it logs in; the user goes on.
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons Buttons) {
    run.Errors.push_back(WideToUtf8(Text));
    return Buttons & MsgDlgButton(mbIgnore) ? mrIgnore : mrOk;
  });
  TCompPar1* window = nullptr;

  run.Drive([&] {
    switch (run.Step) {
      case 1:
        if (!run.Ready("Box1")) return;
        run.Login();
        ++run.Step;
        return;
      case 2:
        if (run.FillDialog(older.Udp4Ports().at(0), "DEVELOPER", DeveloperPassword)) ++run.Step;
        return;
      case 3:
        if (!run.Ready("BOX2")) return;
        run.Login();
        ++run.Step;
        return;
      case 4:
        if (run.FillDialog(current.Udp4Ports().at(0), "DEVELOPER", DeveloperPassword)) ++run.Step;
        return;
      case 5: {
        if (!run.Ready("BOX3")) return;
        TTreeAppForm* commander = TheCommander();
        QAction* action = commander ? commander->Action("Compare_Parameter1") : nullptr;
        if (!action || !action->isEnabled()) return;
        QTimer::singleShot(0, action, &QAction::trigger);
        ++run.Step;
        return;
      }
      case 6: {  // every device offered, the first two chosen, every range of the trees
        window = ShownModal<TCompPar1>();
        if (!window) return;
        if (window->ComboBox1->count() != 3 || window->ComboBox1->currentIndex() != 0 ||
            window->ComboBox2->currentIndex() != 1 || !window->OSBox->isChecked() || !window->MCBox->isChecked() ||
            !window->IntfBox->isChecked() || !window->AppBox->isChecked() || !window->WritableBox->isChecked() ||
            !window->RawDataCheckBox->isChecked() || window->Save->isVisible())
          run.Finish(60);
        window->Compare->click();
        const std::vector<std::string> rows = Rows(*window);
        Dump(rows);
        // USER against DEVELOPER: the energy balance (300Fh) stays out; the current
        // limit's (3003h) raw data agree. UPIDs show in the program's HEX mode.
        const std::vector<std::string> expected{
            "1|1001h|Motion\\Limits\\Maximum acceleration|Maximum acceleration|1000 mm/s2|123.45 "
            "mm/s2|000186A0h|00003039h",
            "2|1024h|Motion\\Monitor\\Status mask|Status mask|00FFh |--- |00FFh|",
            "3|3000h|Servo\\Gains\\Position gain|Position gain|5 1/s|3 1/s|01F4h|012Ch",
            "4|3017h|Servo\\Current\\Friction coefficient|Friction coefficient|1.25 |UPID does not exist "
            "|3FF4000000000000h|",
            "5|3016h|Servo\\Commutation|Commutation|Auto phasing | ||",
            "6|300Bh||Brake delay|UPID does not exist |100 ||0064h"};
        if (rows != expected || window->Label3->isVisible() || !window->Save->isVisible()) run.Finish(61);
        window->Save->click();
        KeepScreenshot(window, "CompareParameters");
        ++run.Step;
        return;
      }
      case 7: {  // between the two DEVELOPER logins the energy balance counts
        if (!fs::exists(saved) || FileText(saved) != ExpectedFile) run.Finish(70);
        Choose(window->ComboBox1, "BOX2");
        Choose(window->ComboBox2, "BOX3");
        window->Compare->click();
        std::vector<std::string> rows = Rows(*window);
        Dump(rows);
        if (!Lists(rows, "|300Fh|Diagnostics\\Energy balance|Energy balance|77 |99 |") || Lists(rows, "|3003h|"))
          run.Finish(71);
        // Every value: the current limit in its two units with their scales.
        window->RawDataCheckBox->setChecked(false);
        window->Compare->click();
        rows = Rows(*window);
        Dump(rows);
        if (!Lists(rows, "|3003h|Servo\\Current\\Current limit|Current limit|3000(Scale: 1.0000E+000, Offset: "
                         "0.0000E+000)|3A(Scale: 1.0000E-003, Offset: 0.0000E+000)|"))
          run.Finish(72);
        // A device against itself.
        Choose(window->ComboBox2, "BOX2");
        window->Compare->click();
        if (window->DiffListView1->topLevelItemCount() != 0 || !window->Label3->isVisible() ||
            window->Label3->text() != "No differences were found.")
          run.Finish(73);
        window->Close->click();
        ++run.Step;
        return;
      }
      case 8:
        if (ShownModal<TCompPar1>()) return;
        run.Finish(window->DiffListView1->topLevelItemCount() == 0 && !window->Save->isVisible() ? 0 : 80);
    }
  });
}

TEST(CompareParameters, TwoDrivesComparedAndTheDifferencesSavedFromTheCommander) {
  ExpectChildPasses(CompareThroughTheCommander);
}

}  // namespace
