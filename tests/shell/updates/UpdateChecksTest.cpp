// The update task: the release information file, the checks against local HTTP and HTTPS
// servers on loopback with the update windows, the setup download with its progress and
// cancel, the news with their pictures, refused certificates, a check that reaches no
// server or one that never answers, and the copy of a motor data file.
#include "shell/updates/UpdateChecks.h"

#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "EventLoopWatchdog.h"
#include "LocalHttpServer.h"
#include "PackageServer.h"
#include "Screenshots.h"
#include "ShellFixture.h"
#include "platform/Dialogs.h"
#include "platform/OpenDocument.h"
#include "shell/forms/updates/UpdateWindowsSetup.h"
#include "update/MotorCopyList.h"
#include "update/UpdateHost.h"
#include "update/forms/NewsForm.h"
#include "update/forms/SoftwareUpdateForms.h"

using namespace vt;
using namespace vt::test;

namespace {

// Builds the release information as tag lines, each followed by its value line. The text ends with
// a line break so that tests can append further tags such as #DOWNLOADLINK directly. The program
// name is fixed at "Vorlix-Talk 7.3" whatever the numbers, which is why tests that offer
// ReleaseFile(8, 0, 1) still expect 7.3 in the messages.
std::string ReleaseFile(int Version, int SubVersion, int BuildDate) {
  return "#FileVersion\r\n1\r\n#VERSION\r\n" + std::to_string(Version) + "\r\n#SUBVERSION\r\n" +
         std::to_string(SubVersion) + "\r\n#BUILDDATE\r\n" + std::to_string(BuildDate) +
         "\r\n#PROGRAMNAME\r\nVorlix-Talk 7.3\r\n#BEGINOFRELEASEINFO\r\nFaster start\r\n#ENDOFRELEASEINFO\r\n";
}

TEST(ReleaseInfo, TagsAreReadWithTheirValueLines) {
  // Tags count in any letter case, and a line that belongs to no tag ("junk") is skipped. Between
  // the begin and end tags every line is a note, so the second "#VERSION" lands in ReleaseNotes
  // and Version stays 7. The 2 after #FileVersion must not be taken for the version either.
  const TReleaseInfo info = ReadReleaseInfo({"#FileVersion", "2", "junk", "#version", "7", "#SUBVERSION", "3",
                                             "#BEGINOFRELEASEINFO", "one", "#VERSION", "#ENDOFRELEASEINFO",
                                             "#DownloadLink", "https://example.invalid/", "#DOWNLOADFILE",
                                             "Setup.exe", "#SERVERKEYINFO", "k1"});
  EXPECT_EQ(info.Version, 7);
  EXPECT_EQ(info.SubVersion, 3);
  // No #BUILDDATE line is given, and a missing number reads as -1.
  EXPECT_EQ(info.BuildDate, -1);
  EXPECT_EQ(info.ReleaseNotes, (std::vector<AnsiString>{"one", "#VERSION"}));
  EXPECT_EQ(info.DownloadLink, "https://example.invalid/");
  EXPECT_EQ(info.DownloadFile, "Setup.exe");
  EXPECT_EQ(info.ServerKey, "k1");
  // A number tag whose value is no number throws, unlike a missing tag.
  EXPECT_THROW(ReadReleaseInfo({"#BUILDDATE", "soon"}), Exception);
}

TEST(ReleaseInfo, NewerByVersionThenSubVersionThenBuildDate) {
  // The first part that differs decides. 7.1 with build date 20991231 is older than 7.2, since the
  // sub version settles it before the date is looked at, and 7.3 with date 0 is newer. Equal
  // releases are not newer, and neither is -1, -1, -1, the values of a file that names no release.
  const struct {
    TRelease server, running;
    bool newer;
  } cases[] = {{{7, 2, 20260201}, {7, 2, 20260101}, true},  {{7, 1, 20991231}, {7, 2, 20260101}, false},
               {{7, 3, 0}, {7, 2, 20260101}, true},         {{8, 0, 0}, {7, 9, 20260101}, true},
               {{7, 2, 20260101}, {7, 2, 20260101}, false}, {{-1, -1, -1}, {7, 2, 20260101}, false}};
  for (const auto& c : cases)
    EXPECT_EQ(ServerReleaseIsNewer(c.server, c.running), c.newer) << c.server.Version << "." << c.server.SubVersion;
}

// Runs the update task by hand: no scheduler timer is relied on, so a test moves the task on only
// through RunUntil, RunIdle or Steps. A call that starts a check or copy has to be followed by one
// of these before its result can be expected.
class UpdateChecksTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    TestApp();  // the downloads' ends come as queued calls
  }
  // Steps the task and the GUI thread's events until Pred holds.
  bool RunUntil(const std::function<bool()>& Pred) {
    // The step comes before the predicate, so what a step brings about is seen in the same round.
    // Callers have to assert the result, since a condition that never holds shows up only there.
    return WaitUntil([&] {
      Steps(1);
      return Pred();
    });
  }
  // Until the task is idle again, then a few steps more.
  void RunIdle(TUpdateChecks& Checks) {
    // A failed ASSERT leaves only this helper, not the test that called it: the extra steps are
    // then skipped and the test's own expectations still run. The state number is printed to tell
    // where the task got stuck.
    ASSERT_TRUE(RunUntil([&] { return Checks.Ready(); })) << int(Checks.UpdateState);
    Steps(5);
  }
  // The running release is fixed at 7.2 of 20260101, and the servers' files are chosen against it:
  // ReleaseFile(7, 3, 1) is newer by its sub version in spite of the build date 1, while
  // ReleaseFile(7, 2, 20260101) is equal and so counts as up to date.
  std::unique_ptr<TUpdateChecks> Checks(const std::string& URL) {
    return std::make_unique<TUpdateChecks>(URL, TRelease{7, 2, 20260101}, PathToWide(InfoFile));
  }
  // Where the task puts the release information it fetches. It is only an intermediate file: the
  // tests expect it gone after a check, whether that succeeded or failed.
  fs::path InfoFile = Home.Path() / "vorlixtalk7releaseinfo.txt";
};

TEST_F(UpdateChecksTest, CheckReadsTheServersReleaseAndDeletesTheFile) {
  TLocalHttpServer server;
  const auto checks = Checks(server.URL());
  AnsiString serverKey = "old";
  // The task gets the address of the caller's variable and writes a new key straight into it, so
  // the expectations below read the local string and not a member of the task.
  checks->ServerKey = &serverKey;
  server.SetBody(ReleaseFile(7, 3, 1) + "#SERVERKEYINFO\r\nk2\r\n");
  checks->UserCheckServerForSoftwareUpdates();
  ASSERT_TRUE(RunUntil([&] { return !Catcher->Messages.empty(); }));
  EXPECT_EQ(Catcher->Messages.back(), "Vorlix-Talk 7.3  is available");
  EXPECT_EQ(checks->FServerRelease.ReleaseNotes, std::vector<AnsiString>{"Faster start"});
  EXPECT_FALSE(fs::exists(InfoFile));
  EXPECT_EQ(checks->UpdateState, utReady);
  EXPECT_EQ(serverKey, "k2");  // for the view settings to keep

  // A release without key information leaves the last one.
  server.SetBody(ReleaseFile(7, 2, 20260101));
  checks->UserCheckServerForSoftwareUpdates();
  ASSERT_TRUE(RunUntil([&] { return Catcher->Messages.size() == 2; }));
  EXPECT_EQ(Catcher->Messages.back(), "Vorlix-Talk is up-to-date!");
  EXPECT_EQ(serverKey, "k2");
  // The automatic check says nothing when the program is up to date.
  checks->CheckServerForSoftwareUpdates();
  // An automatic check that finds nothing gives no message to wait for, so the test waits for the
  // idle task and then checks that the count is still 2.
  RunIdle(*checks);
  EXPECT_FALSE(fs::exists(InfoFile));
  EXPECT_EQ(Catcher->Messages.size(), 2u);
  EXPECT_EQ(checks->UpdateState, utReady);
}

TEST_F(UpdateChecksTest, AFailedCheckIsShownToTheUserAndOnlyLoggedWhenAutomatic) {
  TLocalHttpServer server;  // answers 404 while it has no file
  int closedPort = 0;
  {
    // Finds a port on which nothing listens: the inner server gets one, its number is cut from the
    // URL behind the last colon, and the end of the block destroys the server again. The last
    // colon is needed because "http:" holds one too.
    TLocalHttpServer gone;
    closedPort = std::stoi(gone.URL().substr(gone.URL().rfind(':') + 1));
  }
  // Three ways to fail: no address at all, a server that answers with an error, and a port nobody
  // serves. For the last, only the fixed part of the message is compared, not the cause that
  // follows it.
  const struct {
    std::string url;
    const char* said;
  } cases[] = {{"", "No update server is set"},
               {server.URL(), "404"},
               {"http://127.0.0.1:" + std::to_string(closedPort), "/vorlixtalk7releaseinfo.txt failed: "}};
  for (const auto& c : cases) {
    const auto checks = Checks(c.url);
    // The automatic check has to come first: its proof is that no message exists, which could not
    // be told once the user's check has added one. For the same reason the messages are cleared at
    // the end of each round.
    checks->CheckServerForSoftwareUpdates();
    RunIdle(*checks);
    const auto lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Update check: "), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find(c.said), std::string::npos) << lines.back();
    EXPECT_TRUE(Catcher->Messages.empty());
    checks->UserCheckServerForSoftwareUpdates();
    ASSERT_TRUE(RunUntil([&] { return !Catcher->Messages.empty(); }));
    RunIdle(*checks);
    EXPECT_NE(Catcher->Messages.back().find(c.said), std::string::npos) << Catcher->Messages.back();
    EXPECT_EQ(checks->UpdateState, utReady);
    EXPECT_FALSE(fs::exists(InfoFile));
    Catcher->Messages.clear();
  }
}

// A server that accepts and never answers holds the check only for the stall time: the
// GUI thread goes on meanwhile, the user hears why, and the update commands come back.
TEST_F(UpdateChecksTest, ACheckThatNeverGetsAnAnswerEndsAtTheStallTime) {
  // Shortens the stall time for this check and must be set before the check starts. The message
  // expected below names 1500 ms, so it has to change along with OperationTime. The variable
  // belongs to the whole process and is removed again once the message is there, or later
  // downloads would inherit the short time.
  setenv("VT_DOWNLOAD_STALL_MS", std::to_string(OperationTime.count()).c_str(), 1);
  TLocalHttpServer server;
  server.SetSilent();
  const auto checks = Checks(server.URL());
  // Created before the check starts, so that the longest stall it reports covers the whole wait
  // for the silent server.
  const TEventLoopWatchdog watchdog;
  checks->UserCheckServerForSoftwareUpdates();
  // The check is under way as soon as the call returns, before any step has run.
  EXPECT_FALSE(checks->Ready());
  ASSERT_TRUE(RunUntil([&] { return !Catcher->Messages.empty(); }));
  unsetenv("VT_DOWNLOAD_STALL_MS");
  RunIdle(*checks);
  EXPECT_LT(watchdog.LongestStall(), MaxStall);
  EXPECT_EQ(Catcher->Messages,
            std::vector<std::string>{"The update server 127.0.0.1 does not answer: nothing arrived for 1500 ms"});
  EXPECT_TRUE(checks->Ready());
  EXPECT_EQ(checks->UpdateState, utReady);
}

TEST_F(UpdateChecksTest, MotorFileCopyTellsTheCallerWhenItArrived) {
  const fs::path source = Home.Path() / "Motor.adf";
  std::ofstream(source) << "[D ]";
  const auto checks = Checks("");
  int calls = 0;
  bool arrived = false;
  const fs::path target = Home.Path() / "copy.adf";
  // The answer comes later, during the steps, so the callback writes to locals that live until the
  // end of the test. Counting the calls lets the second copy below be told from the first.
  checks->CopyMotorFileToTarget("file://" + source.string(), PathToWide(target), [&](bool Ok) {
    ++calls;
    arrived = Ok;
  });
  ASSERT_TRUE(RunUntil([&] { return calls == 1; }));
  EXPECT_TRUE(arrived);
  EXPECT_TRUE(fs::exists(target));
  // A source that cannot be read is shown, and the caller hears that it failed.
  checks->CopyMotorFileToTarget("file://" + (Home.Path() / "none.adf").string(), PathToWide(Home.Path() / "x.adf"),
                                [&](bool Ok) {
                                  ++calls;
                                  arrived = Ok;
                                });
  ASSERT_TRUE(RunUntil([&] { return calls == 2; }));
  EXPECT_FALSE(arrived);
  // The list holds one entry: the failed copy is shown, the one that arrived says nothing.
  EXPECT_EQ(Catcher->Messages, std::vector<std::string>{"Error code 4D41494E"});
}

// The motor-files window copies through a chain that goes on at each answer: a copy that
// cannot start and one that fails still end the chain, with their files among the failed.
TEST_F(UpdateChecksTest, MotorFileCopiesThatFailEndTheCopyChain) {
  // The run goes as follows: A is refused because the "busy" download is running, B fails because
  // its source has been removed, C arrives. That makes three messages, from the busy file with no
  // source, from A and from B, and two names in the failed list.
  const auto checks = Checks("");
  const fs::path source = Home.Path() / "src";
  fs::create_directories(source);
  std::vector<TMotorObject> jobs;
  for (const char* name : {"A.adf", "B.adf", "C.adf"}) {
    std::ofstream(source / name) << "[D ]";
    TMotorObject job;
    job.FFileName = name;
    job.FSourcePath = PathToWide(source) + u"/";
    // The folder "dest" is not created here, yet C.adf is expected in it at the end, so the copy
    // has to make its target folder.
    job.FDestPath = PathToWide(Home.Path() / "dest") + u"/";
    jobs.push_back(job);
  }
  int copies = 0;
  std::function<void()> pending;
  auto chain = std::make_shared<TMotorCopyChain>(
      std::move(jobs), TArtNameList{},
      [&](const AnsiString& Source, const WideString& Target, std::function<void(bool)> CallBack) {
        switch (++copies) {
          case 1:  // meets a download still running: it cannot start
            checks->CopyMotorFileToTarget("file://" + (Home.Path() / "busy.adf").string(),
                                          PathToWide(Home.Path() / "x.adf"), [](bool) {});
            checks->CopyMotorFileToTarget(Source, Target, std::move(CallBack));
            return;
          case 2:  // its source is gone by the time the copy runs
            fs::remove(source / "B.adf");
            [[fallthrough]];
          default:  // after the running download has ended
            // The chain asks for the next file from within the answer to the last one. B is asked
            // for while the busy download still runs and would be refused like A, so the request
            // is kept and started later from the test's loop. Source and Target are references
            // that end with this call, hence the captures by value.
            pending = [&checks, Source, Target, CallBack = std::move(CallBack)] {
              checks->CopyMotorFileToTarget(Source, Target, CallBack);
            };
        }
      });
  std::vector<AnsiString> failed;
  bool finished = false;
  chain->Finished = [&](const std::vector<AnsiString>& Failed, const std::vector<AnsiString>&) {
    failed = Failed;
    finished = true;
  };
  chain->CopyListWork();
  // Two requests are held back, B and C. In round 0 the test waits for two messages (busy file and
  // A) before it starts B, in round 1 for a third (B) before it starts C. Waiting for the messages
  // makes sure that the download before has ended.
  for (int i = 0; i < 2 && !finished; ++i) {
    ASSERT_TRUE(RunUntil([&] { return pending != nullptr && Catcher->Messages.size() >= 2u + i; }));
    // Emptied before the call and not after it: the copy's answer may store the next request in
    // pending, and clearing it afterwards would lose that request and leave the chain hanging.
    std::exchange(pending, nullptr)();
  }
  ASSERT_TRUE(RunUntil([&] { return finished; }));
  EXPECT_EQ(failed, (std::vector<AnsiString>{"A.adf", "B.adf"}));
  EXPECT_TRUE(fs::exists(Home.Path() / "dest/C.adf"));
  EXPECT_EQ(Catcher->Messages.size(), 3u);
}

// The update server over HTTPS with a test CA the task trusts through its CA file, and
// the program's update windows on the task.
class UpdateServerTest : public UpdateChecksTest {
 protected:
  void SetUp() override {
    UpdateChecksTest::SetUp();
    // The update host is one object shared by the whole process, through which the windows and the
    // task meet. It is reset before and after each test, so that folders and flags set by one test
    // do not reach the next.
    UpdateHost() = TUpdateHost{};
    SetOpenDocumentHandler([this](const fs::path& Path) {
      Opened.push_back(Path);
      return true;
    });
    SetMessageDlgHandler([this](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
      // Questions go into the same list as plain messages, so the install question counts in every
      // comparison of Catcher->Messages. The answer is yes unless a test sets its own handler.
      Catcher->Messages.push_back(WideToUtf8(Text));
      return mrYes;
    });
  }
  void TearDown() override {
    // The handlers hold this fixture's pointer or refer to a test's locals, so they must be
    // removed before the fixture goes away.
    SetOpenDocumentHandler({});
    SetMessageDlgHandler({});
    SetSaveDialogHandler({});
    UpdateHost() = TUpdateHost{};
    UpdateChecksTest::TearDown();
  }
  // Connects the task with the real update windows in place of the program's start-up code. The
  // dates, the abort flag and the callbacks are handed over as pointers or with this captured, so
  // the returned task must not be stepped after the fixture's end.
  std::unique_ptr<TUpdateChecks> ServerChecks(const std::string& URL, const std::string& CAFile) {
    auto checks = Checks(URL);
    checks->CAFile = CAFile;
    checks->FInfoNewsFileName = PathToWide(Home.Path() / "newsinfofile_utf8.txt");
    checks->NewsPictureFolder = PathToWide(Home.Path() / "Temp") + u"/";
    UpdateHost().UserTempFolder = checks->NewsPictureFolder;  // where the news window finds them
    checks->NewsUpdateDate = &NewsDate;
    checks->AutoCheckForNewsUpdates = &AutoNews;
    // Task and windows share this one flag in the update host, which is how a cancel in the
    // progress window can reach a running download.
    checks->DownloadAbortRequest = &UpdateHost().DownloadAbortRequest;
    checks->OnNewerRelease = &OfferNewerRelease;
    checks->OnSetupProgress = [this](int Percent) {
      // The value is recorded before the window is updated, so whenever this callback has made the
      // progress window visible, Progress is not empty.
      Progress.push_back(Percent);
      ShowSetupProgress(Percent);
    };
    checks->OnShowNews = [this](const WideString& File) {
      ++NewsShown;
      ShowNews(File);
    };
    return checks;
  }
  // Answers the update offer with Button once it shows.
  void AnswerOffer(QPushButton* TSoftwareUploadForm::*Button) {
    // Looks again at each turn of the event loop until the offer is visible, which lets a test
    // call this before it starts the check and also works while the offer runs a loop of its own.
    // The texts are read before the click, since the click may close the offer. One call answers
    // one offer.
    QTimer::singleShot(0, [this, Button] {
      TSoftwareUploadForm& offer = SoftwareUploadForm();
      if (!offer.isVisible()) return AnswerOffer(Button);
      OfferedNotes = offer.Memo1->toPlainText().toStdString();
      OfferedLabel = offer.Label1->text().toStdString();
      KeepScreenshot(&offer, "UpdateOffer");
      (offer.*Button)->click();
    });
  }
  // Writes a news file with three items, dated 7 by #LastNews, and the pictures of the first two.
  // The third picture is the caller's choice, to see what becomes of an address the task should
  // not fetch.
  void WriteNews(const std::string& ThirdPicture) {
    const auto item = [&](const std::string& Title, const std::string& Picture) {
      return "#TitleEn:" + Title + "\r\n#TitleDe:" + Title + "\r\n#Day:3\r\n#Month:4\r\n#Year:2026\r\n"
             "#ShortDescriptionEn:About " + Title + "\r\n#ShortDescriptionDe:Zu " + Title +
             "\r\n#LinkEn:https://news.invalid/en\r\n#LinkDe:https://news.invalid/de\r\n#Image:" + Picture + "\r\n";
    };
    WriteFile(Site.Path() / "newsinfofile_utf8.txt",
              "#LastNews:7\r\n#AllNewsLinkEn:https://news.invalid/all\r\n#AllNewsLinkDe:https://news.invalid/alle\r\n" +
                  item("Linear motors", Server->URL("pic1.png")) + item("Drives", Server->URL("pic2.png")) +
                  item("Refused", ThirdPicture));
    for (const auto& [name, color] : {std::pair{"pic1.png", Qt::darkCyan}, std::pair{"pic2.png", Qt::darkMagenta}}) {
      QImage picture(160, 90, QImage::Format_RGB32);
      picture.fill(color);
      ASSERT_TRUE(picture.save(QString::fromStdString((Site.Path() / name).string())));
    }
  }

  // The order of these members matters: Server is built from Site's path and CA's address, so both
  // must be declared before it. They are then also destroyed after it.
  TTestCA CA;
  TempFolder Site;
  std::unique_ptr<TPackageServer> Server = std::make_unique<TPackageServer>(Site.Path(), &CA);
  std::vector<fs::path> Opened;
  std::vector<int> Progress;
  std::string OfferedNotes, OfferedLabel;
  int NewsShown = 0;
  // 5 lies below the 7 of the news file, so the first automatic check finds newer news. The task
  // writes the new number back through its pointer.
  std::int32_t NewsDate = 5, AutoNews = 0;
};

TEST_F(UpdateServerTest, ANewerReleaseIsOfferedAndItsSetupDownloadedWhileTheGuiRuns) {
  std::string setup(3 << 20, '\0');
  // The pattern repeats every 251 bytes, for example 245 at index 35 and 1 at index 36. Blocks of
  // a usual size such as 4096 are no multiple of 251, so a block lost, doubled or swapped changes
  // the content and fails the comparison at the end.
  for (std::size_t i = 0; i < setup.size(); ++i) setup[i] = static_cast<char>(i * 7 % 251);
  WriteFile(Site.Path() / "VorlixTalkSetup.run", setup);
  WriteFile(Site.Path() / "vorlixtalk7releaseinfo.txt", ReleaseFile(7, 3, 1) + "#DOWNLOADLINK\r\n" + Server->URL("") +
                                                            "\r\n#DOWNLOADFILE\r\nVorlixTalkSetup.run\r\n");
  // The folder "Setup" does not exist yet; the download has to create it.
  const fs::path saved = Home.Path() / "Setup" / "VorlixTalkSetup.run";
  std::u16string filter;
  SetSaveDialogHandler([&](const std::u16string& Filter, const std::u16string&, const std::u16string&) {
    filter = Filter;
    return PathToWide(saved);
  });
  // Server->URL("") ends with a slash, which is right for the download link but not for the task's
  // server address, so the last character is cut off here.
  const auto checks = ServerChecks(Server->URL("").substr(0, Server->URL("").size() - 1), CA.CAFile());
  AnswerOffer(&TSoftwareUploadForm::Button3);
  checks->UserCheckServerForSoftwareUpdates();
  // A document is opened only after the file is complete and the install question was answered
  // with yes, so this one condition waits for the whole way from check to install.
  ASSERT_TRUE(RunUntil([&] { return !Opened.empty(); }));
  EXPECT_EQ(OfferedLabel, "Vorlix-Talk 7.3  is available");
  EXPECT_EQ(OfferedNotes, "Faster start");
  EXPECT_EQ(filter, u"Setup(*.run)|*.run");
  EXPECT_EQ(Progress.front(), 0);
  EXPECT_EQ(Progress.back(), -1);  // hidden once the file is there
  EXPECT_NE(std::find(Progress.begin(), Progress.end(), 100), Progress.end());
  EXPECT_EQ(Catcher->Messages,
            std::vector<std::string>{"Vorlix-Talk 7.3 succesfully downloaded! Do you want to install it?"});
  EXPECT_EQ(Opened, std::vector<fs::path>{saved});
  std::ifstream in(saved, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), setup);
  EXPECT_FALSE(SWUploadProgressForm().isVisible());
  RunIdle(*checks);
}

// Under the program's event loop the offer's save dialog and the install question come
// outside the update task's step: open inside it they held the scheduler, and a log-out
// with it.
TEST_F(UpdateServerTest, TheOfferAndTheInstallQuestionHoldNoStepOfTheScheduler) {
  WriteFile(Site.Path() / "VorlixTalkSetup.run", std::string(1000, 's'));
  WriteFile(Site.Path() / "vorlixtalk7releaseinfo.txt", ReleaseFile(7, 3, 1) + "#DOWNLOADLINK\r\n" + Server->URL("") +
                                                            "\r\n#DOWNLOADFILE\r\nVorlixTalkSetup.run\r\n");
  std::vector<bool> inStep;
  // Each dialog notes whether the scheduler is inside a step at that moment. The save dialog comes
  // first and the install question second, so two entries mean that both have been shown.
  SetSaveDialogHandler([&](const std::u16string&, const std::u16string&, const std::u16string&) {
    inStep.push_back(MxScheduler()->Busy());
    return PathToWide(Home.Path() / "VorlixTalkSetup.run");
  });
  SetMessageDlgHandler([&](const std::u16string&, TMsgDlgType, TMsgDlgButtons) {
    inStep.push_back(MxScheduler()->Busy());
    return mrNo;
  });
  const auto checks = ServerChecks(Server->URL("").substr(0, Server->URL("").size() - 1), CA.CAFile());
  AnswerOffer(&TSoftwareUploadForm::Button3);
  QEventLoop loop;
  // The check is started from within loop.exec(), because the behaviour tested depends on a
  // running event loop. EXPECT is used instead of ASSERT on purpose: an ASSERT that fails would
  // leave the lambda before loop.quit(), and the test would hang in exec().
  QTimer::singleShot(0, &loop, [&] {
    checks->UserCheckServerForSoftwareUpdates();
    EXPECT_TRUE(RunUntil([&] { return inStep.size() == 2; }));
    loop.quit();
  });
  loop.exec();
  EXPECT_EQ(inStep, (std::vector<bool>{false, false}));
  EXPECT_TRUE(Opened.empty());
  RunIdle(*checks);
}

// The setup server holds the transfer half done: the progress window shows it while the
// GUI thread goes on, and its cancel ends it.
TEST_F(UpdateServerTest, CancelEndsTheSetupDownloadWithoutAFile) {
  TLocalHttpServer setupServer;
  setupServer.SetBody(std::string(1 << 16, 'x'), true);
  WriteFile(Site.Path() / "vorlixtalk7releaseinfo.txt",
            ReleaseFile(8, 0, 1) + "#DOWNLOADLINK\r\n" + setupServer.URL() + "/\r\n#DOWNLOADFILE\r\nSetup.run\r\n");
  const fs::path saved = Home.Path() / "Setup.run";
  SetSaveDialogHandler(
      [&](const std::u16string&, const std::u16string&, const std::u16string&) { return PathToWide(saved); });
  const auto checks = ServerChecks(Server->URL("").substr(0, Server->URL("").size() - 1), CA.CAFile());
  AnswerOffer(&TSoftwareUploadForm::Button3);
  checks->UserCheckServerForSoftwareUpdates();
  // The order of the two conditions matters: back() on an empty vector is undefined, and the
  // visible window shows that a value has been recorded. A value above 0 means that part of the
  // file has arrived, so the cancel meets a transfer in progress.
  ASSERT_TRUE(RunUntil([&] { return SWUploadProgressForm().isVisible() && Progress.back() > 0; }));
  KeepScreenshot(&SWUploadProgressForm(), "UpdateDownloadProgress");
  SWUploadProgressForm().Button1->click();  // "Cancel Download"
  ASSERT_TRUE(RunUntil([&] { return !Catcher->Messages.empty(); }));
  RunIdle(*checks);
  EXPECT_EQ(Catcher->Messages, std::vector<std::string>{"Downloading aborted by user!"});
  EXPECT_FALSE(SWUploadProgressForm().isVisible());
  EXPECT_FALSE(fs::exists(saved));
  // Neither the chosen file nor the partial one beside it may remain after a cancel.
  EXPECT_FALSE(fs::exists(saved.string() + ".part"));
  EXPECT_TRUE(Opened.empty());
}

// A setup file is offered for install only when it is known to be whole: by the length
// the server states, or by the size the release information names. A server that closes
// early without stating a length looks as if it sent everything.
TEST_F(UpdateServerTest, ASetupFileCutShortIsNeverOfferedForInstall) {
  const std::string setup(40000, 's');
  const std::string offered = "Vorlix-Talk 7.3 succesfully downloaded! Do you want to install it?";
  // Sent is how many of the 40000 bytes the server delivers, Announced whether it states the full
  // length. In the fourth case all 40000 bytes arrive and the file is still refused, because
  // neither a stated length nor a named size proves it whole; in the fifth the named size does.
  struct TCase {
    const char* Name;
    std::size_t Sent;
    bool Announced;
    std::string SizeTag;  // the release information's size line, if any
    std::string Said;     // the one message
  } cases[] = {
      {"whole, length stated", setup.size(), true, "", offered},
      {"closed early, length stated", 1000, true, "", "arrived incomplete: 1000 of the 40000 bytes"},
      {"closed early, no length, no size named", 1000, false, "", "without stating its length"},
      {"whole, no length, no size named", setup.size(), false, "", "without stating its length"},
      {"whole, no length, size named", setup.size(), false, "40000", offered},
      {"closed early, no length, size named", 1000, false, "40000", "arrived incomplete: 1000 of the 40000 bytes"},
      {"closed early, length stated, size named", 1000, true, "40000", "arrived incomplete: 1000 of the 40000 bytes"},
  };
  TLocalHttpServer setupServer;
  const fs::path saved = Home.Path() / "Setup.run";
  SetSaveDialogHandler(
      [&](const std::u16string&, const std::u16string&, const std::u16string&) { return PathToWide(saved); });
  const auto checks = ServerChecks(Server->URL("").substr(0, Server->URL("").size() - 1), CA.CAFile());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // One task serves all rounds, so each round also shows that the task can be used again after a
    // refusal. The file, the opened documents and the messages must be cleared, or the whole file
    // of the first round would count as a result of the second.
    fs::remove(saved);
    Opened.clear();
    Catcher->Messages.clear();
    setupServer.SetClosedAfter(setup, c.Sent, c.Announced);
    WriteFile(Site.Path() / "vorlixtalk7releaseinfo.txt",
              ReleaseFile(8, 0, 1) + "#DOWNLOADLINK\r\n" + setupServer.URL() + "/\r\n#DOWNLOADFILE\r\nSetup.run\r\n" +
                  (c.SizeTag.empty() ? "" : "#DOWNLOADSIZE\r\n" + c.SizeTag + "\r\n"));
    AnswerOffer(&TSoftwareUploadForm::Button3);
    checks->UserCheckServerForSoftwareUpdates();
    ASSERT_TRUE(RunUntil([&] { return !Catcher->Messages.empty(); }));
    RunIdle(*checks);
    ASSERT_EQ(Catcher->Messages.size(), 1u);
    EXPECT_NE(Catcher->Messages[0].find(c.Said), std::string::npos) << Catcher->Messages[0];
    // The expected message decides the rest: only a round that ends with the install question may
    // open a document and leave a file.
    const bool whole = c.Said == offered;
    EXPECT_EQ(Opened.size(), whole ? 1u : 0u);
    EXPECT_EQ(fs::exists(saved), whole);
    if (whole) EXPECT_EQ(fs::file_size(saved), setup.size());
  }
}

TEST_F(UpdateServerTest, NewsShowAtStartOnlyWhenNewerAndAlwaysWhenAsked) {
  // The third picture's name is ..\x.png with a real backslash. On Linux that is an ordinary
  // character in a file name, elsewhere it separates folders, so the checks below look both for
  // x.png one folder above Temp and for a file of that literal name inside it.
  WriteNews(Server->URL("..\\x.png"));
  const auto checks = ServerChecks(Server->URL("").substr(0, Server->URL("").size() - 1), CA.CAFile());
  checks->CheckServerForNewsUpdates();
  ASSERT_TRUE(RunUntil([&] { return NewsShown == 1; }));
  RunIdle(*checks);
  EXPECT_EQ(NewsDate, 7);
  TNewsFormV2& news = NewsFormV2();
  ASSERT_EQ(news.GetNumberOfNews(), 3);
  EXPECT_FALSE(news.FSmallViewerList[0]->Picture.isNull());
  EXPECT_FALSE(news.FSmallViewerList[1]->Picture.isNull());
  EXPECT_TRUE(news.FSmallViewerList[2]->Picture.isNull());  // "..\x.png" was not fetched
  EXPECT_FALSE(fs::exists(Home.Path() / "x.png"));
  EXPECT_FALSE(fs::exists(Home.Path() / "Temp" / "..\\x.png"));
  KeepScreenshot(&news, "NewsFromServer");
  news.hide();
  // Nothing newer since: the start's check shows nothing, the user's shows them.
  checks->CheckServerForNewsUpdates();
  // The stored number is now 7, equal to the file's, so nothing is shown and only the idle task
  // can be waited for.
  RunIdle(*checks);
  EXPECT_EQ(NewsShown, 1);
  checks->UserCheckServerForNewsUpdates();
  ASSERT_TRUE(RunUntil([&] { return NewsShown == 2; }));
  EXPECT_TRUE(news.isVisible());
  news.hide();
  EXPECT_TRUE(Catcher->Messages.empty());
}

TEST_F(UpdateServerTest, AServerCertificateOfAnotherCaOrHostIsRefused) {
  WriteFile(Site.Path() / "vorlixtalk7releaseinfo.txt", ReleaseFile(7, 2, 20260101));
  const TTestCA other;
  // Takes the port with its colon and the trailing slash, as in ":40123/"; the cases below cut the
  // slash off and put the port behind a host of their own.
  const std::string port = Server->URL("").substr(Server->URL("").rfind(':'));
  // Each case has one thing wrong: the first has the right host but trusts a CA that did not sign
  // the certificate, the second trusts the right CA but asks for the server under a name the
  // certificate is not made out for.
  const struct {
    std::string url, caFile;
  } cases[] = {{"https://127.0.0.1" + port.substr(0, port.size() - 1), other.CAFile()},
               {"https://localhost" + port.substr(0, port.size() - 1), CA.CAFile()}};
  for (const auto& c : cases) {
    const auto checks = ServerChecks(c.url, c.caFile);
    checks->CheckServerForSoftwareUpdates();
    RunIdle(*checks);
    EXPECT_TRUE(Catcher->Messages.empty()) << c.url;
    // The log grows over both rounds, and &c - cases is the index of the case, so 1 line is
    // expected in the first round and 2 in the second. That also means that the user's check shows
    // its refusal without logging this text.
    EXPECT_EQ(LoggedCount("certificate was refused"), 1 + (&c - cases) ) << c.url;
    checks->UserCheckServerForSoftwareUpdates();
    ASSERT_TRUE(RunUntil([&] { return !Catcher->Messages.empty(); }));
    RunIdle(*checks);
    EXPECT_NE(Catcher->Messages.back().find("The update server's certificate was refused"), std::string::npos)
        << Catcher->Messages.back();
    Catcher->Messages.clear();
  }
  // The same server with its own CA answers.
  const auto checks = ServerChecks(Server->URL("").substr(0, Server->URL("").size() - 1), CA.CAFile());
  // Shows that the refusals above came from the certificate and not from a server that could not
  // be reached.
  checks->UserCheckServerForSoftwareUpdates();
  ASSERT_TRUE(RunUntil([&] { return !Catcher->Messages.empty(); }));
  EXPECT_EQ(Catcher->Messages.back(), "Vorlix-Talk is up-to-date!");
}

}  // namespace
