// The long operations on files of a drive's data in the whole program, in a child process
// of the test, offscreen, started as a user does with a sizeable workload (help curves of
// the most setpoints a curve may have, a drive at 38400 baud): "Export..." and "Import..."
// of a configuration, "Export Raw Data" and "Import Raw Data" (whose window's Cancel, or
// the drive logged out, takes nothing), and "Save All" with every variable read again.
// Each keeps the window answering while it runs: the event loop never stalls past the
// watchdog's bound.
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "EventLoopWatchdog.h"
#include "Launcher.h"
#include "SampleCurve.h"
#include "SaveAllSteps.h"
#include "config/forms/RawDataCheckForm.h"
#include "config/forms/SaveConfigDialog.h"
#include "curves/Curve.h"
#include "curves/CurveLimits.h"
#include "curves/CurveService.h"
#include "platform/Sanitizers.h"
#include "report/ParameterTreePrint.h"
#include "shell/forms/devices/PasswordDialog.h"
#include "shell/projects/ProjectSave.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

// Help curves of the most setpoints each: configurations of some megabytes. A sanitizer's
// build, which runs ten to twenty times slower, does as much work with fewer.
#ifdef VT_ADDRESS_SANITIZER
constexpr int BigCurves = 2;
#else
constexpr int BigCurves = 20;
#endif
// A raw-data file of a hundred of them, some 17 MB of text, whose reading in one piece
// stalled the window for most of a second (in a build without sanitizer).
constexpr int RawDataCurves = 5 * BigCurves;

TCurveService& CurvesOf(const char* Device) {
  return *DeviceManager()->GetDevice(Device)->Sibling<TCurveService>("CurveService");
}

// Adds Count big help curves to the drive's curve service.
void AddBigCurves(const char* Device, int Count = BigCurves) {
  TCurveService& service = CurvesOf(Device);
  for (int id = 1; id <= Count; ++id)
    service.InsertEdit(
        SampleCurve(service, id, "Big " + std::to_string(id), MaxSetPoints, [id](int I) { return I * id; }),
        service.GetNumberOfHelpCurves());
}

bool Ready(TChildProgram& Run, const char* Device) {
  return Run.Ready(Device) && ModuleServiceOf(Device)->ExecuteCommand() == ecIdle;
}

// A drive on a pseudo-terminal at 38400 baud that logs in as USER without a password;
// one Standing does not run, so that a load asks nothing.
std::vector<std::string> SlowDrive(const TempFolder& Dir, bool Standing = false) {
  std::vector<std::string> args{DrivePty(Dir), "--baud=38400", "--user-password="};
  if (Standing) args.push_back("--running=0");
  return args;
}

// Every save dialog answered with File.
void SaveInto(const fs::path& File) {
  SetSaveDialogHandler([File](const std::u16string&, const std::u16string&, const std::u16string&) {
    return PathToWide(File);
  });
}

// Chooses the drive's command and measures the loop's stalls from then on; false while
// it cannot be chosen yet.
bool TriggerWatched(const char* Action, std::optional<TEventLoopWatchdog>& Watchdog) {
  if (!Trigger(Action, "Box1")) return false;
  Watchdog.emplace();
  return true;
}

// The longest stall since the operation began; the child ends with Code when it was over
// the bound.
void HoldStall(TChildProgram& Run, const std::optional<TEventLoopWatchdog>& Watchdog, int Code) {
  const auto stall = Watchdog->LongestStall();
  std::fprintf(stderr, "step %d: longest stall %lld ms\n", Run.Step, static_cast<long long>(stall.count()));
  if (stall > MaxStall) Run.Finish(Code);
}

// "Export..." of the drive's project, then "Import..." of one configuration of it.
int ConfigurationExportAndImport() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim pty(SlowDrive(dir, true));
  TChildProgram run(home, dir, program);
  const fs::path project = dir.Path() / "project.vxc2", single = dir.Path() / "single.vxc2";
  SaveInto(project);
  std::optional<TEventLoopWatchdog> watchdog;
  bool saved = false;

  run.Drive([&] {
    switch (run.Step) {
      case 1:
        if (!Ready(run, "Box1")) return;
        AddBigCurves("Box1");
        ++run.Step;
        return;
      case 2:
        if (TriggerWatched("AcSave2", watchdog)) ++run.Step;
        return;
      case 3: {
        auto* dialog = ShownModal<TSaveConfDlgForm>();
        if (!dialog) return;
        dialog->NextBtn->click();
        ++run.Step;
        return;
      }
      case 4:
        if (ShownModal<QDialog>() || TheCommander()->ProjectSave().Running() || !fs::exists(project)) return;
        HoldStall(run, watchdog, 40);
        ModuleServiceOf("Box1")->SaveAllWithFeedback(single.string(), [&](TDevice*, bool) { saved = true; });
        ++run.Step;
        return;
      case 5:
        if (saved && Ready(run, "Box1") && TriggerWatched("AcOpen2", watchdog)) ++run.Step;
        return;
      case 6:
        if (ChooseFile(single)) ++run.Step;
        return;
      case 7:  // the help curves of the file beside the drive's own
        if (ShownModal<QDialog>() || !Ready(run, "Box1") || CurvesOf("Box1").GetNumberOfHelpCurves() < 2 * BigCurves)
          return;
        HoldStall(run, watchdog, 70);
        run.Finish(0);
    }
  });
}

TEST(LongFileOperations, ConfigurationExportAndImportKeepTheWindowAnswering) {
  ExpectChildPasses(ConfigurationExportAndImport);
}

// Answers "Switch User" with SERVICE; false while it is not shown.
bool AnswerSwitchUser() {
  auto* dialog = ShownModal<TPasswordDlg>();
  if (!dialog) return false;
  dialog->UserEdt->setText("service");
  dialog->PasswordEdt->setText("service");
  dialog->OKBtn->click();
  return true;
}

// Answers the import's password box; false while it is not shown.
bool AnswerPassword() {
  auto* box = ShownModal<QInputDialog>();
  if (!box) return false;
  box->setTextValue("KwQ");
  box->accept();
  return true;
}

// "Export Raw Data" of every parameter and the curves, then "Import Raw Data" of the file.
int RawDataExportAndImport() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim pty(SlowDrive(dir, true));
  TChildProgram run(home, dir, program);
  run.KeepShownMessages();
  const fs::path file = dir.Path() / "raw.pvl";
  SaveInto(file);
  std::optional<TEventLoopWatchdog> watchdog;
  const auto imported = [&] { return std::count(run.Errors.begin(), run.Errors.end(), "finish with import RawData"); };

  run.Drive([&] {
    switch (run.Step) {
      case 1:
        if (!Ready(run, "Box1") || !Trigger("SwitchUser", "Box1")) return;
        ++run.Step;
        return;
      case 2:
        if (AnswerSwitchUser()) ++run.Step;
        return;
      case 3:
        if (ShownModal<QDialog>()) return;
        AddBigCurves("Box1", RawDataCurves);
        ++run.Step;
        return;
      case 4:
        if (TriggerWatched("ExportRawDataAct", watchdog)) ++run.Step;
        return;
      case 5: {
        TRawDataCheckForm* dialog = ShownModal<TRawDataCheckForm>();
        if (!dialog) return;
        const QList<QTreeWidgetItem*> help =
            dialog->TreeView->findItems("Help Curves", Qt::MatchExactly | Qt::MatchRecursive);
        if (help.size() != 1) run.Finish(50);
        dialog->TreeView->setCurrentItem(help.front());
        emit dialog->TreeView->itemPressed(help.front(), 0);
        if (!dialog->GetExportHelpCurveWithIndex(RawDataCurves - 1)) run.Finish(51);
        dialog->OkBtn->click();
        ++run.Step;
        return;
      }
      case 6: {  // the import of a file of none of the curves the service has now
        if (ShownModal<QDialog>() || !fs::exists(file) || ParameterTreePrint().Busy()) return;
        HoldStall(run, watchdog, 60);
        if (fs::file_size(file) < std::uintmax_t{RawDataCurves} * MaxSetPoints * 10) run.Finish(61);
        TCurveService& curves = CurvesOf("Box1");
        while (TCurve* curve = curves.GetHelpCurveAtIndex(0)) curves.RemoveEdit(curve);
        ++run.Step;
        return;
      }
      case 7:
      case 11:
      case 15:
        if (TriggerWatched("ImportRawData_Act", watchdog)) ++run.Step;
        return;
      case 8:
      case 12:
      case 16:
        if (AnswerPassword()) ++run.Step;
        return;
      case 9:
      case 13:
      case 17:
        if (ChooseFile(file)) ++run.Step;
        return;
      case 10: {  // a second one refused meanwhile; the first cancelled: nothing taken
        auto* progress = ShownWindow<QProgressDialog>();
        if (!progress) return;
        TheCommander()->Action("ImportRawData_Act")->trigger();
        if (run.Errors != std::vector<std::string>{"A raw data import is running already."}) run.Finish(101);
        progress->findChild<QPushButton*>()->click();
        if (ShownWindow<QProgressDialog>() || imported() != 0 || CurvesOf("Box1").GetNumberOfHelpCurves() != 0)
          run.Finish(100);
        ++run.Step;
        return;
      }
      case 14:  // the parameter service says when its write ended
        if (ShownWindow<QProgressDialog>() || imported() < 1 || !CurvesOf("Box1").GetReady()) return;
        HoldStall(run, watchdog, 140);
        if (CurvesOf("Box1").GetNumberOfHelpCurves() != RawDataCurves) run.Finish(141);
        ++run.Step;
        return;
      case 18:  // the drive logged out under a third one: it ends saying so
        if (ShownWindow<QProgressDialog>() && Trigger("LogoutAct", "Box1")) ++run.Step;
        return;
      case 19:
        if (DeviceManager()->DeviceExists("Box1") || ShownWindow<QProgressDialog>() || !run.Settled()) return;
        run.Finish(!run.Errors.empty() && run.Errors.back() == "There is an Error by import raw data" ? 0 : 190);
    }
  });
}

TEST(LongFileOperations, RawDataExportAndImportKeepTheWindowAnswering) {
  ExpectChildPasses(RawDataExportAndImport);
}

// "Save All" with every variable read again, into a project file.
int SaveAllVariables() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim pty(SlowDrive(dir));
  TChildProgram run(home, dir, program);
  const fs::path project = dir.Path() / "all.vxc2";
  SaveInto(project);
  std::optional<TEventLoopWatchdog> watchdog;

  run.Drive([&] {
    switch (run.Step) {
      case 1:
        if (!Ready(run, "Box1")) return;
        AddBigCurves("Box1");
        ++run.Step;
        return;
      case 2:  // the close question's Save
        if (!ChooseDevice("Box1")) return;
        QTimer::singleShot(0, [] { TheCommander()->close(); });
        watchdog.emplace();
        ++run.Step;
        return;
      case 3:
        if (AnswerCloseWithSave()) ++run.Step;
        return;
      case 4:
        if (SaveAllReadingEverything()) ++run.Step;
        return;
      case 5:
        if (ShownModal<QDialog>() || TheCommander()->ProjectSave().Running() || !fs::exists(project)) return;
        HoldStall(run, watchdog, 50);
        run.Finish(0);
    }
  });
}

TEST(LongFileOperations, SaveAllKeepsTheWindowAnswering) {
  ExpectChildPasses(SaveAllVariables);
}

}  // namespace
