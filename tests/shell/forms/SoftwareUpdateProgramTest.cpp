// The program's own update and the news in the whole program, in a child process of the
// test, offscreen, reached as a user does: the program settings' UPDATE\ServerURL names a
// python3 https server of the test whose certificate only the settings' UPDATE\CAFile
// vouches for; Help > Update Functions > "Check for Updates" offers the newer release and
// downloads its setup with progress, "Show News" shows the news with their pictures.
// Screenshots go to the build's screenshots folder.
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "ChildProgram.h"
#include "Launcher.h"
#include "PackageServer.h"
#include "platform/Dialogs.h"
#include "shell/forms/updates/UpdateWindowsSetup.h"
#include "update/forms/NewsForm.h"
#include "update/forms/SoftwareUpdateForms.h"

using namespace vt;
using namespace vt::test;

namespace {

// The staged program folder with its own program settings: those of the data folder with
// the update server's section, packed as the build packs them.
void UseUpdateServer(const fs::path& Dir, const std::string& URL, const std::string& CAFile) {
  const TempFolder source, packed;
  fs::create_directories(source.Path() / "Archives");
  fs::copy(fs::path(VT_SOURCE_DATA) / "Archives/Config", source.Path() / "Archives/Config");
  const fs::path ini = source.Path() / "Archives/Config/Quorvel.ini";
  std::ifstream in(ini, std::ios::binary);
  std::string settings(std::istreambuf_iterator<char>(in), {});
  settings.insert(settings.rfind(']'), " /UPDATE [D /ServerURL '" + URL + "' /CAFile '" + CAFile + "' ]\n");
  WriteFile(ini, settings);
  RunCommand(std::string(VT_DATASTAGE) + " '" + source.Path().string() + "' '" + packed.Path().string() + "'");
  const fs::path archives = fs::read_symlink(Dir / "Archives");
  fs::remove(Dir / "Archives");
  fs::create_directories(Dir / "Archives");
  for (const auto& entry : fs::directory_iterator(archives))
    if (entry.path().filename() != "Config.sla")
      fs::create_symlink(entry.path(), Dir / "Archives" / entry.path().filename());
  fs::copy_file(packed.Path() / "Archives/Config.sla", Dir / "Archives/Config.sla");
}

void WriteSite(const fs::path& Site, const TPackageServer& Server, const std::string& Setup) {
  WriteFile(Site / "vorlixtalk7releaseinfo.txt",
            "#VERSION\r\n99\r\n#SUBVERSION\r\n0\r\n#BUILDDATE\r\n20990101\r\n#PROGRAMNAME\r\nVorlix-Talk 99\r\n"
            "#DOWNLOADLINK\r\n" + Server.URL("") + "\r\n#DOWNLOADFILE\r\nVorlixTalkSetup.run\r\n"
            "#BEGINOFRELEASEINFO\r\nA faster oscilloscope\r\n#ENDOFRELEASEINFO\r\n");
  WriteFile(Site / "VorlixTalkSetup.run", Setup);
  WriteFile(Site / "newsinfofile_utf8.txt",
            "#LastNews:3\r\n#AllNewsLinkEn:https://news.invalid/all\r\n#AllNewsLinkDe:https://news.invalid/alle\r\n"
            "#TitleEn:New linear motors\r\n#TitleDe:Neue Linearmotoren\r\n#Day:3\r\n#Month:4\r\n#Year:2026\r\n"
            "#ShortDescriptionEn:Longer strokes.\r\n#ShortDescriptionDe:Lange Hube.\r\n"
            "#LinkEn:https://news.invalid/en\r\n#LinkDe:https://news.invalid/de\r\n#Image:" +
                Server.URL("motor.png") + "\r\n");
  QImage picture(320, 180, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  picture.save(QString::fromStdString((Site / "motor.png").string()));
}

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
  WriteSite(site.Path(), server, setup);
  const fs::path program = ProgramFolder(dir.Path());
  const std::string url = server.URL("");
  UseUpdateServer(dir.Path(), url.substr(0, url.size() - 1), ca.CAFile());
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
