// A recording that goes while windows show it, in a child process of the test, offscreen.
// The automatic login's drive records "Default" from the graph (F6), and a third commander
// window (Ctrl+N) duplicates it. Two commander windows show the copy's graph, with its
// statistics and spectra; the third removes it from the recordings list. Then both show
// "Default" with its statistics, one with the display settings open, while the third logs
// the drive out. Each time every window lets go: the graphs leave the commanders, the
// statistics show "no value" on Refresh, the spectra and the settings close, no error box.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "ChildProgram.h"
#include "Launcher.h"
#include "ShownWindows.h"
#include "devices/forms/ModelTreeWidget.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"

using namespace vt;
using namespace vt::test;

namespace {

// The recording whose graph the commander window shows; empty without a graph. (The name's
// edit may be beyond the end of the tool bar.)
QString ShownGraph(TTreeAppForm* Commander) {
  const auto* start = Commander->findChild<QToolButton*>("StartAbortTtb");
  const auto* name = Commander->findChild<QLineEdit*>("OsciNameEdt");
  return start && start->isVisible() && name ? name->text() : QString();
}

// The graph's control of that name, once the commander shows the recording's graph.
template <class T>
T* ShownGraphControl(TTreeAppForm* Commander, const char* Recording, const char* Name) {
  return ShownGraph(Commander) == Recording ? Commander->findChild<T*>(Name) : nullptr;
}

// Whether the statistics window shows a figure or a variable of any channel.
bool StatisticsShowFigures(const QWidget& Statistics) {
  for (const QLabel* label : Statistics.findChildren<QLabel*>()) {
    const QString name = label->objectName();
    if ((name.startsWith("VarName") && !label->text().isEmpty()) ||
        (name.contains("Value") && label->text() != "no value"))
      return true;
  }
  return false;
}

// Clicks the button of the recordings list the commander window shows, on the recording
// Row; false while the list or the button is not ready.
bool ClickOnRecordingRow(TTreeAppForm* Commander, const char* Row, const char* Button) {
  auto* list = Commander->findChild<QTreeWidget*>("ListView");
  QTreeWidgetItem* row = list && list->isVisible() ? vt::test::Row(list, Row) : nullptr;
  if (!row) return false;
  list->setCurrentItem(row);
  auto* button = list->parentWidget()->findChild<QToolButton*>(Button);
  if (!button || !button->isEnabled()) return false;
  button->click();
  return true;
}

int LetGoOfRemovedRecordings() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim drive({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  TOsciService* service = nullptr;
  std::array<TTreeAppForm*, 3> commanders{};
  AnsiString recordings;
  bool settingsShown = false;
  const auto select = [&](TTreeAppForm* Commander, const std::string& Entry) {
    Commander->EntryManager()->SetPathStr(recordings + Entry);
  };
  // Whether the commander window shows the graph of Recording; selected again until the
  // tree has its entry.
  const auto shows = [&](TTreeAppForm* Commander, const char* Recording) {
    if (ShownGraph(Commander) == Recording) return true;
    select(Commander, std::string("\\") + Recording);
    return false;
  };
  // Every window has let go of Recording: no graph of it, nothing in the statistics after
  // Refresh, the spectra closed.
  const auto letGo = [&](const char* Recording) {
    if (ShownGraph(commanders[0]) == Recording || ShownGraph(commanders[1]) == Recording) return false;
    QWidget* statistics = Shown("Osci_Info_Wnd");
    if (!statistics) run.Finish(90);
    statistics->findChild<QPushButton*>("RefreshBtn")->click();
    if (StatisticsShowFigures(*statistics)) run.Finish(91);
    if (Shown("FFTViewForm")) run.Finish(92);
    return true;
  };
  // The statistics and the spectra of the recording the first commander's graph shows.
  const auto openStatistics = [&](const char* Recording) {
    auto* statistics = ShownGraphControl<QToolButton>(commanders[0], Recording, "OpenInfoBtn");
    if (!statistics || !statistics->isEnabled()) return false;
    statistics->click();
    // Shift with the statistics: the spectra.
    statistics->defaultAction()->parent()->findChild<QAction*>("FFTAction")->trigger();
    if (!Shown("Osci_Info_Wnd") || !StatisticsShowFigures(*Shown("Osci_Info_Wnd")) || !Shown("FFTViewForm"))
      run.Finish(93);
    return true;
  };
  run.Drive([&] {
    TTreeAppForm*& first = commanders[0];
    switch (run.Step) {
      case 1: {  // the drive logged in: F6 opens its "Default" recording
        first = TheCommander();
        if (!run.Ready("Box1") || !first) return;
        service = DeviceManager()->GetDevice("Box1")->Sibling<TOsciService>("OsciService");
        if (!service || service->ServiceStatus() != dsStarted || !SelectInDeviceCbo("Box1")) return;
        recordings = "Project:\\\\" + service->Device()->GetDevicePath() + "\\Oscilloscopes";
        first->ActionListUpdate();
        if (!first->Action("StartOscilloscopeAct")->isEnabled()) return;
        first->Action("StartOscilloscopeAct")->trigger();
        ++run.Step;
        return;
      }
      case 2: {  // it records
        auto* start = ShownGraphControl<QToolButton>(first, "Default", "StartAbortTtb");
        if (!start || !start->isEnabled()) return;
        start->click();
        ++run.Step;
        return;
      }
      case 3: {  // recorded: two more commander windows, which open on its graph
        const TOsciClient* recording = service->GetClient(service->GetClientIndex("Default"));
        if (!recording || recording->ClientState != csReady || !recording->FValidData) return;
        for (int i = 1; i < 3; ++i) first->Action("NewCommanderAct")->trigger();
        for (TTreeAppForm* commander : run.Form.Commanders())
          if (commander != first) (commanders[1] ? commanders[2] : commanders[1]) = commander;
        if (!commanders[2]) run.Finish(30);
        ++run.Step;
        return;
      }
      case 4:  // the third duplicates it in the recordings list
        if (ShownGraph(commanders[1]) != "Default" || ShownGraph(commanders[2]) != "Default") return;
        select(commanders[2], "");
        ++run.Step;
        return;
      case 5:
        if (ClickOnRecordingRow(commanders[2], "Default", "ToolButton3")) ++run.Step;
        return;
      case 6:  // two windows show the copy's graph, the first its statistics and spectra
        if (!shows(first, "Default_copy") || !shows(commanders[1], "Default_copy")) return;
        if (openStatistics("Default_copy")) ++run.Step;
        return;
      case 7:  // the third window removes the copy
        if (ClickOnRecordingRow(commanders[2], "Default_copy", "ToolButton2")) ++run.Step;
        return;
      case 8:  // F6 shows "Default" again
        if (service->GetClientIndex("Default_copy") >= 0 || !letGo("Default_copy")) return;
        first->activateWindow();
        if (!QTest::qWaitForWindowActive(first)) run.Finish(94);
        QTest::keyClick(first->MainTreeView, Qt::Key_F6);
        ++run.Step;
        return;
      case 9: {  // its statistics; the third window logs the drive out while its display settings are open
        if (!shows(commanders[1], "Default") || !openStatistics("Default")) return;
        commanders[2]->ActionListUpdate();
        commanders[2]->Action("LogoutAct")->trigger();
        auto* settings = first->findChild<QToolButton*>("DispSetTtb");
        QTimer::singleShot(0, settings, &QToolButton::click);
        ++run.Step;
        return;
      }
      case 10: {  // the drive gone, the settings closed; Ok on them would write the freed recording
        if (DeviceManager()->DeviceExists("Box1")) {
          settingsShown = settingsShown || Shown("OsciSetView");
          return;
        }
        if (!settingsShown) run.Finish(101);
        if (QWidget* settings = Shown("OsciSetView")) {
          settings->findChild<QPushButton*>("OkBtn")->click();
          run.Finish(100);
        }
        ++run.Step;
        return;
      }
      case 11:
        if (!letGo("Default")) return;
        ++run.Step;
        return;
      case 12:
        if (!run.Settled()) return;
        run.Finish(run.Errors.empty() ? 0 : 110);
    }
  });
}

TEST(RemovedRecordings, EveryWindowLetsGoOfARecordingRemovedOrLoggedOut) {
  ExpectChildPasses(LetGoOfRemovedRecordings);
}

}  // namespace
