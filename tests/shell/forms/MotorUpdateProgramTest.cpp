// The motor-data update in the whole program, in a child process of the test, offscreen,
// reached as a user does: Help > Update Functions > "Check for new Motor Files" with a
// repository on a python3 http.server of the test; the check lists the new motor files
// and "Ok" copies them through the update task into the motor folder with their motor
// names. A repository whose server never answers leaves the program running: the window
// answers, the drive is polled, "Cancel" ends the download and the update commands come
// back. Screenshots go to the build's screenshots folder.
#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "ChildProgram.h"
#include "EventLoopWatchdog.h"
#include "Launcher.h"
#include "LocalHttpServer.h"
#include "PackageServer.h"
#include "shell/forms/updates/UpdateWindowActions.h"
#include "update/Repositories.h"
#include "update/UpdateHost.h"
#include "update/forms/UpdateMotorForm.h"

using namespace vt;
using namespace vt::test;

namespace {

int MotorUpdate() {
  TempFolder home, dir, served;
  WriteMotorPackage(served.Path() / "src");
  PackFolder(served.Path() / "src", served.Path() / "Motoren_7.tgz");
  TPackageServer server(served.Path());
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim serial({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  std::vector<std::string> messages;
  SetShowMessageHandler([&](const std::u16string& Text) { messages.push_back(WideToUtf8(Text)); });
  TUpdateMotorForm* form = nullptr;
  bool ownSaved = false;
  run.Drive([&] {
    const TUpdateHost& host = UpdateHost();
    if (run.Step == 1) {
      if (!TheCommander() || run.Form.MainState != TMainForm::stReady) return;
      // The bundled list names the maker's repository; the user's own comes beside it, once:
      // the action may be enabled only at a later tick.
      if (!std::exchange(ownSaved, true)) {
        if (ReadRepoFile(host.RepositoryFolder + u"Repos.txt", GetKey()).Repos.size() != 1) run.Finish(10);
        SaveRepoInFile(host.RepositoryFolder + u"Repos.txt", {"Own", "", server.URL("Motoren_7.tgz"), "", 0},
                       GetKey());
      }
      QAction* action = TheCommander()->Action("CheckMotorUpdateAct");
      if (!action->isEnabled()) return;
      run.Step = 2;
      QTimer::singleShot(0, action, &QAction::trigger);
    } else if (run.Step == 2) {
      form = ShownModal<TUpdateMotorForm>();
      if (!form) return;
      run.Step = 3;  // the check runs the event loop while tar works: no tick may start it again
      form->RepoComboBox->setCurrentIndex(form->RepoComboBox->findText("Own"));
      emit form->RepoComboBox->activated(form->RepoComboBox->currentIndex());
      form->DownloadBtn->click();
      if (form->MotListView->count() != 2 || !messages.empty()) run.Finish(30);
      fs::create_directories(VT_SCREENSHOT_DIR);
      form->grab().save(QString(VT_SCREENSHOT_DIR) + "/MotorUpdateProgram.png");
      run.Step = 4;
      form->OkBtn->click();
    } else if (run.Step == 4) {
      const fs::path motors = ResolvePath(host.MotorFilesFolder);
      if (form->isVisible() || !fs::exists(motors / "VXLM/0150-2502_20231201_VX-LM01-37x120.adf")) return;
      if (!fs::exists(motors / "VXLM/0150-2501_20240301_VX-LM01_23x80.adf") || fs::exists(motors / "Temp"))
        run.Finish(40);
      if (ReadRepoFile(host.RepositoryFolder + u"Repos.txt", GetKey()).Repos[1].Date != 20240301) run.Finish(41);
      if (!messages.empty()) run.Finish(42);
      run.Finish(0);
    }
  });
}

TEST(MotorUpdateProgram, CheckForNewMotorFilesListsAndCopiesThePackagesFiles) {
  ExpectChildPasses(MotorUpdate);
}

// The frames the drive received so far.
std::size_t FramesIn(const drivesim::TDriveSim& Sim) {
  const std::vector<std::string> lines = Sim.LogLines();
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [](const std::string& L) { return L.find(" in: ") != L.npos; }));
}

// The update commands the commander offers now.
QStringList EnabledUpdateCommands() {
  TheCommander()->ActionListUpdate();
  QStringList names;
  for (const char* name : UpdateCheckActions)
    if (TheCommander()->Action(name)->isEnabled()) names << name;
  return names;
}

int SilentRepository() {
  TempFolder home, dir;
  TLocalHttpServer silent;
  silent.SetSilent();
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  std::vector<std::string> messages;
  SetShowMessageHandler([&](const std::u16string& Text) { messages.push_back(WideToUtf8(Text)); });
  QStringList offered;
  run.Drive([&] {
    const TUpdateHost& host = UpdateHost();
    if (run.Step == 1) {  // the program logs in to the drive by itself
      if (!run.Ready("Box1") || !TheCommander()) return;
      offered = EnabledUpdateCommands();
      if (!offered.contains("CheckMotorUpdateAct")) return;
      SaveRepoInFile(host.RepositoryFolder + u"Repos.txt", {"Silent", "", silent.URL() + "/Motoren_7.tgz", "", 0},
                     GetKey());
      run.Step = 2;
      QTimer::singleShot(0, TheCommander()->Action("CheckMotorUpdateAct"), &QAction::trigger);
    } else if (run.Step == 2) {
      TUpdateMotorForm* form = ShownModal<TUpdateMotorForm>();
      if (!form) return;
      run.Step = 3;  // the check runs the event loop: no tick may start it again
      form->RepoComboBox->setCurrentIndex(form->RepoComboBox->findText("Silent"));
      emit form->RepoComboBox->activated(form->RepoComboBox->currentIndex());
      const std::size_t framesBefore = FramesIn(sim);
      std::size_t framesDuring = 0;
      std::chrono::steady_clock::time_point cancelled;
      QTimer::singleShot(OperationTime, form, [&] {
        framesDuring = FramesIn(sim);
        cancelled = std::chrono::steady_clock::now();
        form->CancelBtn->click();
      });
      const TEventLoopWatchdog watchdog;
      form->DownloadBtn->click();
      if (std::chrono::steady_clock::now() - cancelled > MaxCancelTime) run.Finish(30);
      if (watchdog.LongestStall() > MaxStall) run.Finish(31);
      if (framesDuring <= framesBefore) run.Finish(32);  // the drive was polled meanwhile
      if (form->isVisible() || !messages.empty() || silent.Connections() != 1) run.Finish(33);
      run.Step = 4;
    } else if (run.Step == 4) {
      if (EnabledUpdateCommands() == offered) run.Finish(0);
    }
  });
}

TEST(MotorUpdateProgram, ARepositoryThatNeverAnswersLeavesTheProgramRunning) {
  ExpectChildPasses(SilentRepository);
}

}  // namespace
