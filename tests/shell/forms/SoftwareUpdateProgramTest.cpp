// The program's own update and the news in the whole program, in a child process of the
// test, offscreen, reached as a user does: the program settings' UPDATE\ServerURL names a
// python3 https server of the test whose certificate only the settings' UPDATE\CAFile
// vouches for; Help > Update Functions > "Check for Updates" offers the newer release and
// downloads its setup with progress, "Show News" shows the news with their pictures.
// Screenshots go to the build's screenshots folder.
#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "ChildProgram.h"
#include "Launcher.h"
#include "UpdateSite.h"
#include "platform/Dialogs.h"
#include "shell/forms/updates/UpdateWindowsSetup.h"
#include "update/forms/NewsForm.h"
#include "update/forms/SoftwareUpdateForms.h"

using namespace vt;
using namespace vt::test;

namespace {

bool TriggerHelp(const char* Name) {
  TTreeAppForm* commander = TheCommander();
  if (!commander) return false;
  commander->ActionListUpdate();
  QAction* action = commander->Action(Name);
  if (!action->isEnabled()) return false;
  QTimer::singleShot(0, action, &QAction::trigger);
  return true;
}

int SoftwareUpdate() {
  TempFolder home, dir, site;
  TTestCA ca;
  TPackageServer server(site.Path(), &ca);
  const std::string setup(1 << 20, 'S');
  WriteUpdateSite(site.Path(), server, setup);
  const fs::path program = ProgramFolder(dir.Path());
  UseUpdateServer(dir.Path(), server, ca);
  drivesim::TDriveSim serial({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  const fs::path saved = home.Path() / "VorlixTalkSetup.run";
  SetSaveDialogHandler([&](const std::u16string&, const std::u16string&, const std::u16string&) {
    return PathToWide(saved);
  });
  const std::string question = "Vorlix-Talk 99 succesfully downloaded! Do you want to install it?";
  run.Drive([&] {
    if (run.Step == 1) {
      if (run.Form.MainState != TMainForm::stReady || !TriggerHelp("CheckForUpdates")) return;
      run.Step = 2;
    } else if (run.Step == 2) {
      TSoftwareUploadForm* offer = ShownModal<TSoftwareUploadForm>();
      if (!offer) return;
      if (offer->Label1->text() != "Vorlix-Talk 99  is available" ||
          offer->Memo1->toPlainText() != "A faster oscilloscope")
        run.Finish(20);
      fs::create_directories(VT_SCREENSHOT_DIR);
      offer->grab().save(QString(VT_SCREENSHOT_DIR) + "/SoftwareUpdateProgram.png");
      run.Step = 3;
      offer->Button3->click();  // "Download the new version"
    } else if (run.Step == 3) {
      if (std::find(run.Errors.begin(), run.Errors.end(), question) == run.Errors.end()) return;
      std::ifstream in(saved, std::ios::binary);
      if (std::string(std::istreambuf_iterator<char>(in), {}) != setup || SWUploadProgressForm().isVisible())
        run.Finish(30);
      run.Step = 4;
    } else if (run.Step == 4) {
      if (!TriggerHelp("CheckForNewsUpdatesAct")) return;
      run.Step = 5;
    } else if (run.Step == 5) {
      TNewsFormV2& news = NewsFormV2();
      if (!news.isVisible()) return;
      if (news.GetNumberOfNews() != 1 || news.FSmallViewerList[0]->Picture.isNull()) run.Finish(50);
      news.grab().save(QString(VT_SCREENSHOT_DIR) + "/NewsProgram.png");
      run.Finish(run.Errors.size() == 1 ? 0 : 51);
    }
  });
}

TEST(SoftwareUpdateProgram, CheckForUpdatesDownloadsTheSetupAndShowNewsShowsThePictures) {
  ExpectChildPasses(SoftwareUpdate);
}

}  // namespace
