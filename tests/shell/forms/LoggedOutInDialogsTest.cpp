// A drive logged out while a dialog of a commander command is open, in the whole program in
// a child process offscreen. A dialog opened from a menu does not stop the scheduler: a
// log-out it runs (here the commander's own, started from inside the dialog, as a script's
// DestroyDevice would be) frees the drive's services and the drive meanwhile. Each command,
// answered as the user goes on, then acts on nothing and reports nothing; none reaches the
// freed drive, service, parameter or variable (the sanitizer run).
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "Launcher.h"
#include "parameters/forms/DefaultParametersForm.h"
#include "parameters/forms/SearchParForm.h"
#include "shell/forms/commander/SearchNextForm.h"
#include "shell/forms/devices/StartAddrSizeDialog.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

// The name the program gives the drive of each login.
constexpr const char* LoggedIn = "BOX2";

// A command, and how the test goes through its dialogs: true once the dialog the drive
// goes in was answered after the log-out; false while it has not come yet.
struct TDialogCase {
  const char* Command;
  std::function<bool()> Answer;
};

// Runs the cases one after the other, each on the UDP drive logged in afresh as DEVELOPER,
// who is offered every command: 0 when each command ended without a report, else the
// case's number times ten plus its step.
class TLoggedOutInDialogs {
 public:
  TLoggedOutInDialogs()
      : FSerial({DrivePty(FDir), "--user-password="}),
        FUdp({"--udp4"}),
        Run(FHome, FDir, FProgram) {
    Run.KeepShownMessages();
  }

  // Starts the log-out from inside the open dialog, once; whether the drive has gone.
  bool Gone() {
    if (!FLogOutStarted) {
      TTreeAppForm* commander = TheCommander();
      commander->ActionListUpdate();
      commander->Action("LogoutAct")->trigger();
      FLogOutStarted = true;
    }
    return !DeviceManager()->DeviceExists(LoggedIn);
  }

  // The log-out run to its end inside a dialog the program asks through a handler.
  void LogOutMeanwhile() {
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    while (!Gone()) {
      if (deadline.hasExpired()) Run.Finish((FCase + 1) * 10 + 9);
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    Answered = true;
  }

  // The shown dialog of the class, answered once the drive went; false until then.
  template <class T>
  bool LogOutIn(const std::function<void(T&)>& Answer) {
    T* dialog = ShownModal<T>();
    if (!dialog || !Gone()) return false;
    Answered = true;
    Answer(*dialog);
    return true;
  }

  [[noreturn]] void Drive(const std::vector<TDialogCase>& Cases) {
    Run.Drive([&] {
      const int code = (FCase + 1) * 10 + Run.Step;
      switch (Run.Step) {
        case 1:
          if (!Run.Ready("Box1") || !TheCommander()) return;
          Run.Login();
          ++Run.Step;
          return;
        case 2:
          if (Run.FillDialog(FUdp.Udp4Ports().at(0), "DEVELOPER", DeveloperPassword)) ++Run.Step;
          return;
        case 3:
          if (!Run.Ready(LoggedIn)) return;
          Answered = FLogOutStarted = false;
          if (Trigger(Cases[FCase].Command, LoggedIn)) ++Run.Step;
          return;
        case 4:
          if (Cases[FCase].Answer()) ++Run.Step;
          return;
        case 5:  // the command has ended
          if (QApplication::activeModalWidget() || DeviceManager()->DeviceExists(LoggedIn) || !Run.Settled()) return;
          if (!Answered || !Run.Errors.empty() || fs::exists(SavedFile())) Run.Finish(code);
          if (++FCase == static_cast<int>(Cases.size())) Run.Finish(0);
          Run.Step = 1;
          return;
      }
    });
  }

  fs::path SavedFile() const { return FDir.Path() / "saved.vxc2"; }

 private:
  TempFolder FHome, FDir;
  const fs::path FProgram = ProgramFolder(FDir.Path());
  drivesim::TDriveSim FSerial, FUdp;
  int FCase = 0;
  bool FLogOutStarted = false;

 public:
  TChildProgram Run;
  bool Answered = false;  // the drive went in the dialog of the case under way
};

// Types Text into the shown search dialog and confirms it; false while none is shown.
bool SearchFor(const char* Text) {
  TSearchParForm* dialog = ShownModal<TSearchParForm>();
  if (!dialog) return false;
  dialog->UPIDEdit->setText(Text);
  dialog->Button1->click();
  return true;
}

// The default parameters, the UPID search, the advanced save and the drive image, the drive
// going in the dialog each opens first.
int CommandsAfterTheirDialog() {
  TLoggedOutInDialogs test;
  SetSaveDialogHandler([&](const std::u16string&, const std::u16string&, const std::u16string&) {
    test.LogOutMeanwhile();
    return PathToWide(test.SavedFile());
  });
  test.Drive({
      {"Default", [&] { return test.LogOutIn<TDefParsForm>([](TDefParsForm& Form) { Form.accept(); }); }},
      {"FindAct", [&] {
         return test.LogOutIn<TSearchParForm>([](TSearchParForm& Form) {
           Form.UPIDEdit->setText("1234h");
           Form.Button1->click();
         });
       }},
      {"AdvancedSave", [&] { return test.Answered; }},  // in the save dialog
      {"Backup", [&] {
         return test.LogOutIn<TStartAddrSizeDialog>([](TStartAddrSizeDialog& Dialog) {
           Dialog.StartAddrEdit->setText("1000");
           Dialog.SizeEdit->setText("200");
           Dialog.OKBtn->click();
         });
       }},
  });
}

// The caption search goes on in the match's dialog and in the question whether to search
// the variables once the parameters have no match.
int SearchAfterItsDialogs() {
  TLoggedOutInDialogs test;
  // Any other question, or one more, is a report; No ends a search that goes on.
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
    if (test.Answered || Text.find(u"not found! Search for") == std::u16string::npos) {
      test.Run.Errors.push_back(WideToUtf8(Text));
      return mrNo;
    }
    test.LogOutMeanwhile();
    return mrYes;
  });
  test.Drive({
      {"FindCapAct", [&] {
         if (SearchFor("position")) return false;
         return test.LogOutIn<TSearchNextForm>([](TSearchNextForm& Form) { Form.FindNextBtn->click(); });
       }},
      {"FindCapAct", [&] { return !SearchFor("no such caption") && test.Answered; }},  // in the question
  });
}

TEST(LoggedOutInDialogs, CommandsActOnNothingOnceTheDriveWent) {
  ExpectChildPasses(CommandsAfterTheirDialog);
}

TEST(LoggedOutInDialogs, TheSearchEndsOnceTheDriveWent) {
  ExpectChildPasses(SearchAfterItsDialogs);
}

}  // namespace
