// The whole program in a child process of the test, offscreen: the automatically
// logged-in drive's curves, read at its start, and the commander's Curves (F9) going to
// their tree entry, whose view lists them and copies one up; a sine curve made with the
// wizard, copied down, downloaded to RAM only and shown in the graph.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "ChildProgram.h"
#include "Launcher.h"
#include "SineCurveWizard.h"
#include "curves/Curve.h"
#include "curves/CurveService.h"
#include "curves/forms/CurveListView.h"
#include "curves/forms/CurveViewForm.h"
#include "curves/forms/WizardForm.h"
#include "devices/forms/ModelTreeWidget.h"
#include "parameters/units/UnitService.h"

using namespace vt;
using namespace vt::test;

namespace {

int ShowTheDrivesCurves() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  run.Drive([&] {
    TTreeAppForm* commander = TheCommander();
    if (!commander || !run.Ready("Box1")) return;
    TDevice* drive = DeviceManager()->GetDevice("Box1");
    if (run.Step == 1) {
      if (!LoginSelectionMade("Box1")) return;
      const int index = commander->DeviceCbo->findText(QString::fromStdString(drive->GetModelCaption()));
      if (index < 0) return;
      commander->DeviceCbo->setCurrentIndex(index);
      commander->ActionListUpdate();
      if (!commander->Action("ShowCurveSector")->isEnabled()) return;
      ++run.Step;
      commander->Action("ShowCurveSector")->trigger();
    } else if (run.Step == 2) {
      QTreeWidgetItem* item = commander->MainTreeView->currentItem();
      if (!item || item->text(0) != "Curves") return;
      fs::create_directories(VT_SCREENSHOT_DIR);
      commander->grab().save(QString(VT_SCREENSHOT_DIR) + "/CommanderCurves.png");
      ++run.Step;
      const auto* curves = drive->Sibling<TCurveService>("CurveService");
      if (!curves || curves->GetNumberOfDownloadCurves() != 2) run.Finish(run.Step);
      ++run.Step;
      if (curves->GetDownloadCurveAtIndex(0)->GetCurveName() != "Sample Stroke" ||
          curves->GetDownloadCurveAtIndex(1)->GetCurveName() != "Sample Cam" || !curves->GetDownloadDone())
        run.Finish(run.Step);
      ++run.Step;
    } else if (run.Step == 5) {
      // The entry's view: both lists, the drive's curves below; a copy up lands above.
      auto* download = commander->findChild<QTreeWidget*>("DownloadCurveView");
      auto* help = commander->findChild<QTreeWidget*>("HelpCurveView");
      if (!download || !help || !download->isVisible() || download->topLevelItemCount() != 2) return;
      if (download->topLevelItem(1)->text(0) != "Sample Cam" || download->topLevelItem(1)->icon(0).isNull())
        run.Finish(run.Step);
      download->setFocus();
      download->topLevelItem(1)->setSelected(true);
      auto* copyUp = commander->findChild<QAction*>("MoveSelUp");
      if (!copyUp || !copyUp->isEnabled()) return;
      copyUp->trigger();
      ++run.Step;
    } else if (run.Step == 6) {
      auto* help = commander->findChild<QTreeWidget*>("HelpCurveView");
      if (help->topLevelItemCount() != 1) return;
      if (help->topLevelItem(0)->text(0) != "Sample Cam") run.Finish(run.Step);
      commander->grab().save(QString(VT_SCREENSHOT_DIR) + "/CommanderCurveLists.png");
      // A new sine curve from the wizard.
      auto* create = commander->findChild<QAction*>("CreateCurveAct");
      if (!create || !create->isEnabled()) run.Finish(run.Step);
      ++run.Step;
      // From the event loop: the wizard's own loop would hold the tick.
      QTimer::singleShot(0, create, &QAction::trigger);
    } else if (run.Step == 7) {
      auto* wizard = dynamic_cast<TWizardForm*>(QApplication::activeModalWidget());
      if (!wizard) return;
      ++run.Step;
      FinishASineCurve(*wizard);
    } else if (run.Step == 8) {
      // Copied down and downloaded to the drive's RAM only (Shift).
      auto* help = commander->findChild<QTreeWidget*>("HelpCurveView");
      if (help->topLevelItemCount() != 2 || help->topLevelItem(1)->text(3) != "Sine") return;
      help->setFocus();
      help->clearSelection();
      help->topLevelItem(1)->setSelected(true);
      auto* copyDown = commander->findChild<QAction*>("MoveSelDown");
      if (!copyDown->isEnabled()) return;
      ++run.Step;
      copyDown->trigger();
    } else if (run.Step == 9) {
      auto* download = commander->findChild<QTreeWidget*>("DownloadCurveView");
      auto* send = commander->findChild<QAction*>("Download");
      if (download->topLevelItemCount() != 3 || !send->isEnabled()) return;
      TransferKeyState() = [] { return Qt::KeyboardModifiers(Qt::ShiftModifier); };
      run.AnswerMessages(mrYes);
      ++run.Step;
      send->trigger();
    } else if (run.Step == 10) {
      const auto* curves = drive->Sibling<TCurveService>("CurveService");
      auto* download = commander->findChild<QTreeWidget*>("DownloadCurveView");
      if (!curves->GetReady() || !curves->GetDownloadDone() || download->topLevelItemCount() != 3) return;
      if (!run.Settled()) return;
      if (download->topLevelItem(2)->icon(0).isNull()) run.Finish(run.Step);
      ++run.Step;
      // The graph of the new curve, fitted.
      emit download->itemDoubleClicked(download->topLevelItem(2), 0);
      TCurveViewForm* graph = CurveViewForm();
      const TCurve* shown = curves->GetDownloadCurveAtIndex(2);
      if (!graph || !graph->isVisible() || graph->Curve() != shown) run.Finish(run.Step);
      ++run.Step;
      // The grid spans the curve's length as the user's unit system shows it.
      const double length =
          graph->Shown(curves->UnitService()->GetUnitWithUUID(shown->GetXDimUUID()), shown->GetXLength());
      if (std::abs(graph->GraphControl->DivValueX() * graph->GraphControl->DivCountX() - length) > 1e-9 * length)
        run.Finish(run.Step);
      graph->grab().save(QString(VT_SCREENSHOT_DIR) + "/CommanderCurveGraph.png");
      commander->grab().save(QString(VT_SCREENSHOT_DIR) + "/CommanderCurvesDownloaded.png");
      // Only the download's question was asked.
      run.Finish(run.Errors.size() == 1 ? 0 : 100 + run.Step);
    }
  });
}

TEST(CurveSector, TheCommanderGoesToTheDrivesCurves) {
  ExpectChildPasses(ShowTheDrivesCurves);
}

}  // namespace
