// The commander's "Find Caption" and "Find UPID" in the running program, in a child
// process of the test, offscreen, on the automatic login's drive (level USER): the
// caption search steps over the parameters the level may not read, forward and back,
// asks about the variables at either end and finds one there; the UPID search selects
// the parameter's row in the parameter view, and a UPID nothing has is reported in the
// display mode. A GUEST finds a variable by its caption only.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "Launcher.h"
#include "Screenshots.h"
#include "parameters/forms/SearchParForm.h"
#include "shell/forms/commander/SearchNextForm.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

// Starts the commander's action from the event loop: its dialog is modal.
bool Start(const char* Name) {
  TTreeAppForm* commander = TheCommander();
  commander->ActionListUpdate();
  QAction* action = commander->Action(Name);
  if (!action->isEnabled()) return false;
  QTimer::singleShot(0, action, &QAction::trigger);
  return true;
}

// Types Text into the shown search dialog and confirms it; false while none is shown.
bool Search(const char* Text) {
  TSearchParForm* dialog = ShownModal<TSearchParForm>();
  if (!dialog) return false;
  dialog->UPIDEdit->setText(Text);
  dialog->Button1->click();
  return true;
}

std::string Caption(const TSearchNextForm& Form) { return Form.CaptionEdit->text().toStdString(); }

int FindThroughTheCommander() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim drive({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  std::vector<std::string> shown, questions;
  SetShowMessageHandler([&](const std::u16string& Text) { shown.push_back(WideToUtf8(Text)); });
  TModalResult answer = mrNo;
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
    questions.push_back(WideToUtf8(Text));
    return answer;
  });
  std::vector<std::string> matches;  // the parameters the caption search showed, in order
  AnsiString devicePath, variablePath;
  int settled = 0;
  const auto path = [] { return TheCommander()->EntryManager()->GetPathStr(); };

  run.Drive([&] {
    switch (run.Step) {
      case 1: {
        if (!run.Ready("Box1") || !TheCommander()) return;
        if (!SelectInDeviceCbo("Box1")) return;
        devicePath = DeviceManager()->GetDevice("Box1")->GetDevicePath();
        // The search starts at the top: again until it has held for a while, as the
        // selector's own choice of entry may come after it.
        if (path() != "Project:\\\\" + devicePath) {
          TheCommander()->EntryManager()->SetPathStr("Project:\\\\" + devicePath);
          settled = 0;
        }
        if (++settled < 10) return;
        TheCommander()->Action("UPIDDispModeHexMenuItem")->trigger();
        if (Start("FindCapAct")) ++run.Step;
        return;
      }
      case 2:
        if (Search("position")) ++run.Step;
        return;
      case 3: {  // every match forward, until the question at the end
        if (auto* results = ShownModal<TSearchNextForm>()) {
          if (results->TypeLbl->text() != "Parameter") run.Finish(30);
          matches.push_back(Caption(*results));
          if (matches.size() == 2) KeepScreenshot(results, "SearchNextForm");
          results->FindNextBtn->click();
          return;
        }
        if (questions.empty()) return;
        if (questions != std::vector<std::string>{"Parameter with name position not found! Search for variables?"})
          run.Finish(31);
        const auto has = [&](const char* Caption) { return std::ranges::count(matches, Caption) == 1; };
        // The level USER reads neither the gain nor the factors; the radio child is found too.
        if (!has("Position window") || !has("Module position") || !has("Current position") || has("Position gain") ||
            has("Position factor low") || has("Safe position window"))
          run.Finish(32);
        answer = mrYes;
        if (Start("FindCapAct")) ++run.Step;
        return;
      }
      case 4:
        if (Search("position")) ++run.Step;
        return;
      case 5: case 6: case 7: {  // forward, back, and back past the first match
        auto* results = ShownModal<TSearchNextForm>();
        if (!results) return;
        const std::string expected = matches.at(run.Step == 6 ? 1 : 0);
        if (Caption(*results) != expected) run.Finish(run.Step * 10);
        (run.Step == 5 ? results->FindNextBtn : results->FindPrevBtn)->click();
        ++run.Step;
        return;
      }
      case 8: {  // Yes: the variables from their start
        auto* results = ShownModal<TSearchNextForm>();
        if (!results) return;
        if (questions.size() != 2 || results->TypeLbl->text() != "Variable" ||
            !results->CaptionEdit->text().contains("position", Qt::CaseInsensitive))
          run.Finish(80);
        variablePath = "Project:\\\\" + devicePath + "\\Variables\\" + results->PathEdit->text().toStdString();
        results->OKBtn->click();
        ++run.Step;
        return;
      }
      case 9:  // its section selected
        if (ShownModal<QDialog>()) return;
        if (path() != variablePath) run.Finish(90);
        if (Start("FindAct")) ++run.Step;
        return;
      case 10:
        if (Search("1234h")) ++run.Step;
        return;
      case 11: {  // the parameter's row selected in the parameter view
        // The view's list is lent into the commander's panel.
        QTreeWidget* list = nullptr;
        for (auto* shown : TheCommander()->Panel->findChildren<QTreeWidget*>("ListView"))
          if (shown->isVisible()) list = shown;
        if (!list || list->selectedItems().isEmpty() || list->selectedItems().front()->text(0) != "Position window")
          return;
        if (Start("FindAct")) ++run.Step;
        return;
      }
      case 12:
        if (Search("1235h")) ++run.Step;
        return;
      case 13:
        if (shown.empty()) return;
        if (shown != std::vector<std::string>{"UPID: 1235h not found!"}) run.Finish(130);
        TheCommander()->Action("UPIDDispModeDecMenuItem")->trigger();
        if (Start("FindAct")) ++run.Step;
        return;
      case 14:
        if (Search("4661")) ++run.Step;
        return;
      case 15:
        if (shown.size() < 2) return;
        run.Finish(shown.back() == "UPID: 4661 not found!" ? 0 : 150);
    }
  });
}

// A second drive logged in as GUEST: a variable every level reads is not found by its
// UPID, but by its caption once the parameters have no match.
int FindAsGuest() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim drive({DrivePty(dir), "--user-password="});
  drivesim::TDriveSim guest({"--udp4", "--user-password="});
  TChildProgram run(home, dir, program);
  std::vector<std::string> shown, questions;
  SetShowMessageHandler([&](const std::u16string& Text) { shown.push_back(WideToUtf8(Text)); });
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
    questions.push_back(WideToUtf8(Text));
    return mrYes;
  });

  run.Drive([&] {
    if (!run.LoggedIn(guest.Udp4Ports().at(0), "GUEST")) return;
    switch (run.Step) {
      case 3: {  // the new drive is the selector's current one
        if (!run.Ready("BOX2")) return;
        const int index = TheCommander()->DeviceCbo->findText(
            QString::fromStdString(DeviceManager()->GetDevice("BOX2")->GetModelCaption()));
        if (index < 0 || TheCommander()->DeviceCbo->currentIndex() != index) return;
        TheCommander()->Action("UPIDDispModeDecMenuItem")->trigger();
        if (Start("FindAct")) ++run.Step;
        return;
      }
      case 4:
        if (Search("5632")) ++run.Step;
        return;
      case 5:
        if (shown.empty()) return;
        if (shown != std::vector<std::string>{"UPID: 5632 not found!"}) run.Finish(50);
        if (Start("FindCapAct")) ++run.Step;
        return;
      case 6:
        if (Search("Actual position")) ++run.Step;
        return;
      case 7: {
        auto* results = ShownModal<TSearchNextForm>();
        if (!results) return;
        const bool found = questions == std::vector<std::string>{"Parameter with name Actual position not found! "
                                                                 "Search for variables?"} &&
                           results->TypeLbl->text() == "Variable" && Caption(*results) == "Actual position" &&
                           results->UPIDEdit->text() == "5632";
        results->CancelBtn->click();
        run.Finish(found ? 0 : 70);
      }
    }
  });
}

TEST(FindInTheDeviceTree, CaptionAndUPIDFromTheCommander) {
  ExpectChildPasses(FindThroughTheCommander);
}

}  // namespace

namespace {

TEST(FindInTheDeviceTree, AGuestFindsAVariableOnlyByItsCaption) {
  ExpectChildPasses(FindAsGuest);
}

}  // namespace
