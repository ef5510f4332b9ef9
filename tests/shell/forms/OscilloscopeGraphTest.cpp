// The oscilloscope's graph window as a user reaches it, in a child process of the test,
// offscreen: F6 in the commander on the automatic login's drive opens its "Default"
// recording, whose start button records the drive's positions into the plot.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ChildProgram.h"
#include "Launcher.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/forms/OsciGraphView.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

int RecordFromTheGraph() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim drive({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  TOsciClient* recording = nullptr;
  run.Drive([&] {
    TTreeAppForm* commander = TheCommander();
    switch (run.Step) {
      case 1: {  // the drive logged in: F6 opens its "Default" recording
        if (!run.ReadyToSelect("Box1")) return;
        const auto* service = DeviceManager()->GetDevice("Box1")->Sibling<TOsciService>("OsciService");
        if (!service || service->ServiceStatus() != dsStarted) return;
        recording = service->GetClient(0);
        const int index = commander->DeviceCbo->findText(QString::fromStdString(service->Device()->GetModelCaption()));
        if (index < 0) return;
        commander->DeviceCbo->setCurrentIndex(index);
        commander->ActionListUpdate();
        QAction* oscilloscope = commander->Action("StartOscilloscopeAct");
        if (oscilloscope->shortcut() != QKeySequence("F6")) run.Finish(10);
        if (!oscilloscope->isEnabled()) return;
        oscilloscope->trigger();
        ++run.Step;
        return;
      }
      case 2: {  // the graph shows it; its start button records
        auto* name = commander->findChild<QLineEdit*>("OsciNameEdt");
        auto* start = commander->findChild<QToolButton*>("StartAbortTtb");
        if (!name || !start || !start->isVisible() || !start->isEnabled()) return;
        if (name->text() != "Default") run.Finish(20);
        start->click();
        ++run.Step;
        return;
      }
      case 3: {
        if (recording->ClientState != csReady || !recording->FValidData) return;
        // The window lends its panels to the commander and stays apart from it.
        TOsciGraphView* view = nullptr;
        for (QWidget* widget : QApplication::allWidgets())
          if (auto* graph = dynamic_cast<TOsciGraphView*>(widget)) view = graph;
        if (!view) run.Finish(30);
        // The window follows the recording at its next idle pass.
        if (view->StatusPanels[1]->text() != "Ready" || !view->FitViewAct->isEnabled()) return;
        if (!view->GetChanDataViews(0).FGraph->FVisible) run.Finish(31);
        fs::create_directories(VT_SCREENSHOT_DIR);
        commander->grab().save(QString(VT_SCREENSHOT_DIR) + "/OscilloscopeGraph.png");
        run.Finish(0);
      }
    }
  });
}

TEST(OscilloscopeGraph, F6OpensTheDrivesRecordingAndItsStartButtonRecords) {
  ExpectChildPasses(RecordFromTheGraph);
}

}  // namespace
