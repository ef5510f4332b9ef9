// The whole program in a child process of the test, offscreen: the curve wizard open on
// the automatically logged-in drive's curves while a script, waiting at a form, goes on to
// log the drive out. The wizard runs outside any task's step, so the log-out does not wait
// for it: the drive goes and the script ends while the wizard is open, and the wizard,
// left then (cancelled, or its pages filled and finished), makes nothing: the sanitizer's
// run sees any write to a curve of the drive that went.
#include <QAction>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "Launcher.h"
#include "ShownWindows.h"
#include "SineCurveWizard.h"
#include "curves/forms/WizardForm.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

// Waits at a form, then logs the automatic login's drive out; 0 once it went.
constexpr const char* LogOutScript =
    "[B\r\n"
    "  /F1 'Out' 200 100 Form def 'Out' '' 'Out' 1 10 10 F1.AddButton F1.WaitButton pop F1.Hide\r\n"
    "  /D Create:Device def 'Box1' D.AssignDevice D.DestroyDevice 0\r\n"
    "]\r\n";

// How the user leaves the wizard once the drive went: Cancel, or Finish on the last page
// (the pages were filled while the drive was there: without its units a page takes no
// value).
struct TLeaving {
  const char* Name;
  void (*Fill)(TWizardForm&);
  void (*Leave)(TWizardForm&);
};

const TLeaving Leavings[] = {
    {"Cancel", [](TWizardForm&) {}, [](TWizardForm& Wizard) { Wizard.CancelBtn->click(); }},
    {"Finish", ASineCurveOnItsLastPage, [](TWizardForm& Wizard) { Wizard.NextBtn->click(); }},
};

int LogOutWhileTheCurveWizardIsOpen(const TLeaving& Leaving) {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password="});
  const fs::path script = home.Path() / "out.sct";
  std::ofstream(script, std::ios::binary) << LogOutScript;
  TChildProgram run(home, dir, program, {"-script:" + script.string()});
  std::vector<std::u16string> messages;  // the script's result among them
  SetShowMessageHandler([&](const std::u16string& Text) { messages.push_back(Text); });
  run.Drive([&] {
    TTreeAppForm* commander = TheCommander();
    switch (run.Step) {
      case 1:  // the drive's curves, as Curves (F9) shows them, once the login's own selection came
        if (!commander || !run.ReadyToSelect("Box1") || !ShownButton("Out")) return;
        if (Trigger("ShowCurveSector", "Box1")) ++run.Step;
        return;
      case 2: {  // the wizard for a new curve
        auto* create = commander->findChild<QAction*>("CreateCurveAct");
        auto* list = commander->findChild<QTreeWidget*>("DownloadCurveView");
        if (!create || !list || !list->isVisible() || !create->isEnabled()) return;
        Later(create);
        ++run.Step;
        return;
      }
      case 3: {  // open: the script goes on to log the drive out
        auto* wizard = ShownModal<TWizardForm>();
        if (!wizard) return;
        Leaving.Fill(*wizard);
        ShownButton("Out")->click();
        ++run.Step;
        return;
      }
      case 4: {  // the drive goes and the script ends while the wizard is open; the user leaves it
        if (std::find(messages.begin(), messages.end(), u"0") == messages.end()) return;
        auto* wizard = ShownModal<TWizardForm>();
        if (!wizard || DeviceManager()->DeviceExists("Box1")) run.Finish(41);
        // From the event loop: a box the button shows would hold the tick.
        QTimer::singleShot(0, wizard, [wizard, &Leaving] { Leaving.Leave(*wizard); });
        ++run.Step;
        return;
      }
      case 5:  // closed, and no box, nor one that comes late
        if (!run.Settled(!ShownModal<TWizardForm>())) return;
        run.Finish(!run.Errors.empty() || messages != std::vector<std::u16string>{u"0"} ? 50 : 0);
    }
  });
}

TEST(LoggedOutCurveWizard, TheLogOutDoesNotWaitForTheWizard) {
  for (const TLeaving& leaving : Leavings) {
    SCOPED_TRACE(leaving.Name);
    ExpectChildPasses([&] { return LogOutWhileTheCurveWizardIsOpen(leaving); });
  }
}

}  // namespace
