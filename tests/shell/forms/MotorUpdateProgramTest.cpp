// The motor-data update in the whole program, in a child process of the test, offscreen,
// reached as a user does: Help > Update Functions > "Check for new Motor Files" with a
// repository on a python3 http.server of the test; the check lists the new motor files
// and "Ok" copies them through the update task into the motor folder with their motor
// names. Screenshots go to the build's screenshots folder.
#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include "ChildProgram.h"
#include "Launcher.h"
#include "PackageServer.h"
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
  drivesim::TDriveSim serial({"--pty=" + (dir.Path() / "drive1.pty").string(), "--user-password="});
  TChildProgram run(home, dir, program);
  std::vector<std::string> messages;
  SetShowMessageHandler([&](const std::u16string& Text) { messages.push_back(WideToUtf8(Text)); });
  TUpdateMotorForm* form = nullptr;
  run.Drive([&] {
    const TUpdateHost& host = UpdateHost();
    if (run.Step == 1) {
      if (!TheCommander() || run.Form.MainState != TMainForm::stReady) return;
      // The bundled list names the maker's repository; the user's own comes beside it.
      if (ReadRepoFile(host.RepositoryFolder + u"Repos.txt", GetKey()).Repos.size() != 1) run.Finish(10);
      SaveRepoInFile(host.RepositoryFolder + u"Repos.txt", {"Own", "", server.URL("Motoren_7.tgz"), "", 0}, GetKey());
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
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(MotorUpdate()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
