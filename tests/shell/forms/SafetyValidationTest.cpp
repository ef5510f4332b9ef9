// The whole program in a child process of the test, offscreen, with the automatically
// logged-in drive on a pseudo-terminal at protocol 90h, as the run command starts it:
// Box1's safety node shows the module's state and its view, which the commander's
// "Show F&S Par Validation" selects once the module's service runs; the parameter view's
// "Validate Safety Parameters" opens the safety view, in which the user runs the whole
// validation through the program's windows (the stop question, the login and validate
// dialogs), and the drive's dump shows the image validated.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "ChildProgram.h"
#include "Launcher.h"
#include "Screenshots.h"
#include "config/SafetyService.h"
#include "config/forms/SafetyView.h"
#include "devices/EntryTree.h"
#include "devices/ModelTree.h"
#include "devices/services/StatusService.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/devices/PasswordDialog.h"

using namespace vt;
using namespace vt::test;

namespace {

template <class T>
T* Modal() {
  return dynamic_cast<T*>(QApplication::activeModalWidget());
}

// The shared password dialog as the user fills it: the module's user and password, OK.
bool AnswerPasswordDialog() {
  TPasswordDlg* dialog = Modal<TPasswordDlg>();
  if (!dialog || !dialog->isVisible()) return false;
  dialog->UserEdt->setText("admin");
  dialog->PasswordEdt->setText("safety");
  dialog->OKBtn->click();
  return true;
}

int ValidateThroughTheWindows() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password=", "--command-set=3",
                           "--protocol=0x90"});
  TChildProgram run(home, dir, program);
  std::vector<std::string> questions, shown;
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
    questions.push_back(WideToUtf8(Text));
    return mrYes;
  });
  SetShowMessageHandler([&](const std::u16string& Text) { shown.push_back(WideToUtf8(Text)); });
  int& step = run.Step;
  TTreeAppForm* commander = nullptr;
  TSafetyService* safety = nullptr;
  TSafetyViewForm* view = nullptr;
  QAction* showSafety = nullptr;  // the commander's F11, "Show F&S Par Validation"
  int group = 0;
  const auto path = [](const char* Entry) {
    return "Project:\\\\" + DeviceManager()->GetDevice("Box1")->GetModelCaption() + "\\" + Entry;
  };

  run.Drive([&] {
    switch (step) {
      case 1:  // the node shows that the module's parameters are not validated
        if (!run.Ready("Box1") || !(commander = TheCommander())) return;
        showSafety = commander->Action("ShowSafetyParameters");
        safety = DeviceManager()->GetDevice("Box1")->Sibling<TSafetyService>("SafetyService");
        if (!safety || safety->ServiceStatus() != dsStarted || safety->Model()->ImageIndex() != 192) return;
        if (!safety->Model()->GetVisible() || safety->Model()->Caption() != "Safety Module") run.Finish(step);
        // In the Services menu with its key; its tool button stays hidden.
        if (showSafety->shortcut() != QKeySequence(Qt::Key_F11) || !showSafety->isVisible() ||
            commander->findChild<QToolButton*>("ShowSafetyParametersBtn")->isVisible())
          run.Finish(step);
        commander->ActionListUpdate();
        if (!showSafety->isEnabled()) return;
        showSafety->trigger();
        ++step;
        return;
      case 2: {  // its view: the groups and the report's tab
        // The tree may still go to the new device's parameters once: the node is chosen again.
        if (commander->EntryManager()->GetPathStr() != path("Safety Module")) return showSafety->trigger();
        QTabWidget* tabs = nullptr;
        for (auto* t : commander->Panel->findChildren<QTabWidget*>("GroupPageCtrl"))
          if (t->isVisible()) tabs = t;
        if (!tabs) return;
        if (tabs->count() != 3 || tabs->tabText(0) != "Monitoring" || tabs->tabText(2) != "ASCII Report")
          run.Finish(step);
        KeepScreenshot(commander, "safety_node_view");
        commander->EntryManager()->SetPathStr(path("Parameters"));
        ++step;
        return;
      }
      case 3: {  // the parameter view's "Validate Safety Parameters"
        QToolButton* button = nullptr;
        for (auto* b : commander->Panel->findChildren<QToolButton*>("ValParBtn"))
          if (b->isVisible() && b->isEnabled()) button = b;
        if (!button) return;
        ++step;
        // The modal safety view runs its own loop: after this tick, whose timer would not
        // fire inside it.
        QTimer::singleShot(0, button, &QToolButton::click);
        return;
      }
      case 4:
        if (!(view = Modal<TSafetyViewForm>())) return;
        KeepScreenshot(view, "safety_view_modal");
        view->StartValidation->trigger();
        ++step;
        return;
      case 5:  // the firmware stops; the login dialog
        if (AnswerPasswordDialog()) ++step;
        return;
      case 6:  // each group verified, the window moving on
        view->UpdateActions();
        if (!view->VerifyParametersAct->isEnabled() || view->GroupPageCtrl->currentIndex() != group) return;
        view->VerifyParametersAct->trigger();
        if (++group == 2) ++step;
        return;
      case 7:
        view->UpdateActions();
        if (!view->RequestASCIIReportAct->isEnabled()) return;
        view->RequestASCIIReportAct->trigger();
        ++step;
        return;
      case 8:  // the report read; the firmware started again, so that the validate resets it
        view->UpdateActions();
        if (!view->ValidateAct->isEnabled()) return;
        KeepScreenshot(view, "safety_view_modal_report");
        safety->StatusService()->StartDevice();
        ++step;
        return;
      case 9:
        if (!safety->StatusService()->GetRunning()) return;
        view->ValidateAct->trigger();
        ++step;
        return;
      case 10: {  // the validate dialog offers the report's checksum
        TPasswordDlg* dialog = Modal<TPasswordDlg>();
        if (!dialog || !dialog->isVisible()) return;
        if (!dialog->CRCEdt->isVisible() || dialog->CRCEdt->text() != ToQString(safety->Checksum()) ||
            dialog->UserEdt->text() != "admin")
          run.Finish(step);
        AnswerPasswordDialog();
        ++step;
        return;
      }
      case 11:  // logout and reset; the drive holds the image validated
        if (safety->WorkState() != TSafetyService::wsReady || shown.empty()) return;
        if (!Logged(sim, "in: 22")) return;
        sim.Set("safety=1");
        if (!Logged(sim, "safety state 3:") || !Logged(sim, "safety image: 00 03 D0 90")) run.Finish(step);
        if (shown !=
            std::vector<std::string>{"Safety Parameters Validation successfully. The drive is going to be reset!"})
          run.Finish(step);
        if (questions != std::vector<std::string>{
                             "Before the validation starts the Firmware will be stopped! Do you want to continue?"})
          run.Finish(step);
        view->reject();
        ++step;
        return;
      case 12:  // the node shows the validated state
        if (Modal<TSafetyViewForm>() || safety->Model()->ImageIndex() != 191) return;
        run.Finish(0);
    }
  });
}

TEST(SafetyValidation, ThroughTheCommandersSafetyEntryAndTheParameterView) {
  ExpectChildPasses(ValidateThroughTheWindows);
}

}  // namespace
