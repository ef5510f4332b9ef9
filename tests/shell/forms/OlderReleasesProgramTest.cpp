// Older releases in the whole program, in a child process of the test, offscreen: the
// serial drive carries the older servo application, whose tree no description of the
// program's folder matches. The login's tree dialog "Check for compatible version" fetches
// the releases of the drive's trees from a release repository the test serves on
// 127.0.0.1 over HTTPS with its own CA and says it succeeded; Yes to the question opens the
// login dialog, and the drive logs in with the installed tree. Then Help > Update
// Functions > "Older Releases" lists the matrix with the installed releases grey and
// installs a ticked one.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

#include "ChildProgram.h"
#include "FileText.h"
#include "Launcher.h"
#include "ReleaseRepository.h"
#include "Screenshots.h"
#include "devices/forms/LoginMessageForm.h"
#include "runtime/files/ProgramFolders.h"
#include "ui/forms/NamedControl.h"
#include "update/UpdateHost.h"
#include "update/forms/OldReleaseWindow.h"

using namespace vt;
using namespace vt::test;

namespace {

int StartedDevices() {
  int started = 0;
  for (int i = 0; i < DeviceManager()->GetDeviceCount(); ++i)
    started += DeviceManager()->GetDeviceAtIndex(i)->State() == dstStarted;
  return started;
}

// Dir's firmware folder without any servo application tree, and its repository folder
// with the matrix location file naming MatrixURL.
void StageFolders(const fs::path& Dir, const std::string& MatrixURL) {
  const fs::path staged = fs::path(VT_PROGRAM).parent_path();
  for (const char* folder : {"Firmware", "RepoData"}) {
    fs::remove(Dir / folder);
    fs::copy(staged / folder, Dir / folder, fs::copy_options::recursive);
  }
  for (const auto& entry : fs::recursive_directory_iterator(staged / "Firmware"))
    if (entry.path().filename().string().rfind("VXAPSERVO", 0) == 0)
      fs::remove(Dir / "Firmware" / fs::relative(entry.path(), staged / "Firmware"));
  WriteMatrixRepo(Dir / "RepoData", MatrixURL);
}

// The releases of the older firmware's trees and one more; the servo application's
// package holds the staged description.
std::vector<TTestRelease> Releases() {
  const std::string servo =
      FileText(fs::path(VT_PROGRAM).parent_path() / "Firmware/OlderReleases/VXAPSERVO_VX2_V3S1_0.IN2");
  return {{"V4S1", "0", "VX2_V4S1", "12.5", {{"Readme.txt", "4.1"}}},
          {"V2S0", "0", "VX2_V2S0", "3", {{"Readme.txt", "2.0"}}},
          {"V3S1", "0", "VX2_V3S1", "40", {{"VXAPSERVO_VX2_V3S1_0.IN2", servo}}},
          {"V1S0", "0", "VX2_V1S0", "1", {{"Readme.txt", "1.0"}}}};
}

int OlderReleases() {
  TempFolder home, dir, served;
  TTestCA ca;
  TPackageServer server(served.Path(), &ca);
  const fs::path program = ProgramFolder(dir.Path());
  StageFolders(dir.Path(), server.URL("Matrix.tgz"));
  drivesim::TDriveSim serial({DrivePty(dir), "--user-password=", "--firmware=older"});
  TChildProgram run(home, dir, program);
  std::vector<std::string> questions;
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
    questions.push_back(WideToUtf8(Text));
    return mrYes;
  });
  run.KeepShownMessages();
  const auto installed = [] { return ResolvePath(UpdateHost().FirmwareFolder + u"OlderReleases"); };
  TOldReleaseWindow* window = nullptr;

  run.Drive([&] {
    switch (run.Step) {
      case 1: {
        auto* dialog = ShownModal<TLoginMsgForm>();
        if (!dialog) return;
        UpdateHost().CAFile = ca.CAFile();
        std::string matrix = MatrixHeader(UpdateHost().ProgramVersion);
        for (const TTestRelease& r : Releases()) matrix += MatrixRow(r, server);
        WriteReleasePackages(served.Path(), Releases(), matrix);
        if (!dialog->downloadBtn->isVisible() || dialog->downloadBtn->text() != "Check for compatible version")
          run.Finish(10);
        run.Step = 2;  // the download runs the event loop while tar works: no tick may start it again
        dialog->downloadBtn->click();
        KeepScreenshot(dialog, "CompatibleReleaseDownload");
        if (!dialog->Label1->text().startsWith("Download of the compatible version was successful.")) run.Finish(11);
        if (!fs::exists(installed() / "VX2_V3S1/VXAPSERVO_VX2_V3S1_0.IN2") || !run.Errors.empty()) run.Finish(12);
        run.Step = 3;
        dialog->Button2->click();
        return;
      }
      case 3: {
        // Yes to the question: the login dialog asks for the drive again.
        QWidget* login = run.Form.LoginDialog();
        if (!login->isVisible()) return;
        if (std::none_of(questions.begin(), questions.end(),
                         [](const std::string& Q) { return Q.find("login again") != std::string::npos; }))
          run.Finish(30);
        login->findChild<QRadioButton*>("RS232Radio")->setChecked(true);
        auto* port = login->findChild<QComboBox*>("CbRSPort");
        const int index = port->findText("drive1.pty", Qt::MatchContains);
        if (index < 0) run.Finish(31);
        port->setCurrentIndex(index);
        login->findChild<QLineEdit*>("UserEdt")->setText("USER");
        login->findChild<QLineEdit*>("PasswordEdt")->setText("");
        run.Step = 4;
        login->findChild<QPushButton*>("OKBtn")->click();
        return;
      }
      case 4: {
        if (StartedDevices() != 1 || run.Form.MainState != TMainForm::stReady || !TheCommander()) return;
        TheCommander()->ActionListUpdate();
        QAction* action = TheCommander()->Action("UpdateOldReleasesAct");
        if (!action->isEnabled()) return;
        run.Step = 5;
        QTimer::singleShot(0, action, &QAction::trigger);
        return;
      }
      case 5: {
        window = ShownWindow<TOldReleaseWindow>();
        if (!window || window->FBusy) return;  // shown, it reads the matrix
        if (window->RelListView->count() != 4) run.Finish(40);
        const QColor grey(0x80, 0x80, 0x80);
        for (int i = 0; i < 4; ++i)
          if ((window->RelListView->item(i)->foreground().color() == grey) != (i < 3)) run.Finish(41);
        window->RelListView->item(3)->setCheckState(Qt::Checked);
        if (window->StorageLbl->text() != "1 MB") run.Finish(42);
        KeepScreenshot(window, "OlderReleasesProgram");
        run.Step = 6;
        window->OKBtn->click();
        if (window->isVisible() || FileText(installed() / "VX2_V1S0/Readme.txt") != "1.0") run.Finish(50);
        if (!run.Errors.empty() || UpdateHost().UpdateRunningFlag) run.Finish(51);
        run.Finish(0);
      }
    }
  });
}

TEST(OlderReleasesProgram, TheLoginDownloadsTheCompatibleReleaseAndTheWindowInstallsOlderOnes) {
  ExpectChildPasses(OlderReleases);
}

}  // namespace
