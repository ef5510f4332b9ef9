// The window "Motor files update" offscreen against a repository the test serves on
// 127.0.0.1 over HTTPS with its own CA: adding a repository, the check, "Ok" filling the
// motor folder; the download's failures; a server that never answers, whose download
// leaves the window answering and ends at "Cancel" or at the stall time; the local
// package; the repository rules; the work folder's deletion.
#include "update/forms/UpdateMotorForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "EventLoopWatchdog.h"
#include "FileText.h"
#include "LocalHttpServer.h"
#include "PackageServer.h"
#include "RuntimeTestUtil.h"
#include "Screenshots.h"
#include "WhenShown.h"
#include "motorwizard/MotorWizardManager.h"
#include "platform/Dialogs.h"
#include "platform/PathResolver.h"
#include "update/UpdateHost.h"
#include "update/forms/AddRepoForm.h"
#include "update/forms/UpdateDialogs.h"

using namespace vt;
using namespace vt::test;

namespace {

// Copies as the update task does: at once, its callback from the event loop later.
void CopyLater(const AnsiString& Source, const WideString& Target, std::function<void(bool)> CallBack) {
  // ExecuteTarget does its work before it returns; the callback is the part that waits. It is
  // passed a fixed true, so a test that needs a failed copy has to install a function of its own
  // in the host.
  TDownloadURL copy;
  copy.URL = Source;
  copy.Filename = ResolvePath(Target).string();
  copy.ExecuteTarget();
  // The lambda holds its own copy of CallBack because CopyLater has returned long before the 20 ms
  // are over. It runs only when events are processed, so a test has to keep the event loop turning
  // after "Ok".
  QTimer::singleShot(20, qApp, [CallBack] { CallBack(true); });
}

// The form takes its folders, CA file and copy function from the global UpdateHost(), which SetUp
// points at this fixture's members. Message boxes and questions end up in Messages and Questions
// instead of blocking the run. As the host and the handlers refer to this object, TearDown must
// reset them before it is destroyed.
class UpdateMotorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    SetShowMessageHandler([this](const std::u16string& Text) { Messages.push_back(WideToUtf8(Text)); });
    SetMessageDlgHandler([this](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
      Questions.push_back(WideToUtf8(Text));
      // Questions are answered with yes, so a deletion goes ahead; whether the user was asked at
      // all shows in Questions.
      return mrYes;
    });
    fs::create_directories(Home.Path() / "Motors_7");
    TUpdateHost& host = UpdateHost();
    // Starting from a default host drops what an earlier test may have set; the fields below are
    // then filled one by one.
    host = TUpdateHost{};
    // Folder texts in the host end in a slash, since file names are appended to them directly, as
    // "Repos.txt" is below.
    host.MotorFilesFolder = PathToWide(Home.Path() / "Motors_7") + u"/";
    host.RepositoryFolder = PathToWide(Home.Path() / "RepoData") + u"/";
    // The host gets addresses, not values: a test can change LocalUpdate or LocalUpdatePath after
    // the form exists and the form still sees it.
    host.LocalUpdate = &LocalUpdate;
    host.LocalUpdatePath = &LocalUpdatePath;
    host.ADPUpdateDate = &ADPUpdateDate;
    host.CopyMotorFileToTarget = &CopyLater;
    host.CAFile = CA.CAFile();
    fs::create_directories(Home.Path() / "RepoData");
    // The list starts with the maker's repository alone, dated 0. Its host ends in .invalid, a
    // reserved name that does not resolve, so a test that downloads from it first puts a local
    // address into FRepos[0].
    SaveRepoInFile(host.RepositoryFolder + u"Repos.txt",
                   {MakerRepositoryName, "", "https://motors.invalid/p.tgz", "", 0}, GetKey());
    // The unpacked tree stays in "src" beside the archive: the local package test reads it
    // directly, and another test removes a file from it and packs it again.
    WriteMotorPackage(Served.Path() / "src");
    PackFolder(Served.Path() / "src", Served.Path() / "Motoren_7.tgz");
  }
  void TearDown() override {
    SetShowMessageHandler(nullptr);
    SetMessageDlgHandler(nullptr);
    UpdateHost() = TUpdateHost{};
  }
  fs::path Motors() const { return Home.Path() / "Motors_7"; }
  // Reads the file from disk rather than the form's own list, so the expectations show what was
  // really saved.
  std::vector<TRepoObj> Repos() const {
    return ReadRepoFile(UpdateHost().RepositoryFolder + u"Repos.txt", GetKey()).Repos;
  }
  // Adds a repository through the dialog as a user does.
  void AddRepository(TUpdateMotorForm& Form, const std::string& Name, const std::string& URL) {
    Form.RepoAdvChkBox->setChecked(true);
    // Must be armed before the click at the end: the click opens the dialog and returns once it is
    // closed. For the same reason the lambda may capture the arguments by reference.
    WhenShown("AddRepo", [&](QWidget* W) {
      auto* dialog = static_cast<TAddRepo*>(W);
      dialog->RepoNameEdt->setText(QString::fromStdString(Name));
      dialog->URLEdt->setText(QString::fromStdString(URL));
      dialog->PasswordEdt->setText("secret");
      dialog->DateEdt->setText("2024-01-01");  // no integer: 0
      KeepScreenshot(dialog, "AddRepository");
      dialog->OkBtn->click();
    });
    QTest::mouseClick(Form.AddRepoBtn, Qt::LeftButton);
  }
  void Select(TUpdateMotorForm& Form, const char* Name) {
    const int index = Form.RepoComboBox->findText(Name);
    // A failed ASSERT leaves this helper only, not the test that called it; the test then goes on
    // with the old selection.
    ASSERT_GE(index, 0) << Name;
    Form.RepoComboBox->setCurrentIndex(index);
    // Qt emits activated() for a choice made by the user, not for setCurrentIndex, so the signal
    // is sent by hand to make the form react.
    emit Form.RepoComboBox->activated(index);
  }
  QStringList Listed(const TUpdateMotorForm& Form) const {
    QStringList items;
    for (int i = 0; i < Form.MotListView->count(); ++i) items << Form.MotListView->item(i)->text();
    return items;
  }

  TMotWizManager Wizard;
  TTestCA CA;
  TempFolder Home, Served;
  std::int32_t LocalUpdate = 0, ADPUpdateDate = 0;
  AnsiString LocalUpdatePath;
  std::vector<std::string> Messages, Questions;
};

TEST_F(UpdateMotorWindow, ARepositoryAddedIsCheckedAndOkFillsTheMotorFolder) {
  TPackageServer server(Served.Path(), &CA);
  TUpdateMotorForm form;
  form.show();
  EXPECT_TRUE(UpdateHost().UpdateRunningFlag);
  EXPECT_FALSE(form.AddRepoBtn->isVisible());
  EXPECT_FALSE(form.OkBtn->isEnabled());
  AddRepository(form, "Own", server.URL("Motoren_7.tgz"));
  ASSERT_EQ(Repos().size(), 2u);
  EXPECT_EQ(Repos()[1].Password, "secret");
  EXPECT_EQ(Repos()[1].Date, 0);
  ASSERT_EQ(form.RepoComboBox->count(), 2);
  Select(form, "Own");
  // A date of 0, a repository not yet updated, is shown as "-".
  EXPECT_EQ(form.LastUpdateValueLbl->text(), "-");

  // click() returns when the download and the check are over, although events are handled
  // meanwhile; the results can be tested on the next line.
  form.DownloadBtn->click();
  EXPECT_EQ(Messages, std::vector<std::string>{});
  // Both sections are new; version 43 is not listed.
  EXPECT_EQ(Listed(form),
            (QStringList{"\\Motors\\VXLM\\0150-2501_20240301.adf", "\\Motors\\VXLM\\0150-2502_20231201.adf"}));
  EXPECT_TRUE(form.OkBtn->isEnabled());
  // Equals the later of the two dates in the listed names, 20240301 against 20231201. It is saved
  // as the repository's date after "Ok".
  EXPECT_EQ(form.FRepoDate, 20240301);
  EXPECT_FALSE(fs::exists(Motors() / "Temp/TestStream.tar"));
  // The description table is in place after the check already, before "Ok" copies a motor file.
  EXPECT_TRUE(fs::exists(Motors() / "Art_Description.csv"));
  KeepScreenshot(&form, "MotorFilesUpdate");

  form.OkBtn->click();
  // "Ok" returns before the copies have reported back, as their callbacks come from the event
  // loop. The window closing is the sign that the last step is done.
  ASSERT_TRUE(WaitUntil([&] { return !form.isVisible(); }, std::chrono::seconds(20)));
  // The copied file's name is longer than the listed one: 0150-2501_20240301.adf arrives as
  // 0150-2501_20240301_VX-LM01_23x80.adf.
  EXPECT_TRUE(fs::exists(Motors() / "VXLM/0150-2501_20240301_VX-LM01_23x80.adf"));
  EXPECT_TRUE(fs::exists(Motors() / "VXLM/0150-2502_20231201_VX-LM01-37x120.adf"));
  EXPECT_FALSE(fs::exists(Motors() / "Temp"));
  EXPECT_EQ(Repos()[1].Date, 20240301);
  EXPECT_FALSE(UpdateHost().UpdateRunningFlag);
  EXPECT_EQ(Messages, std::vector<std::string>{});

  // The next check finds nothing newer.
  form.show();
  Select(form, "Own");
  EXPECT_EQ(form.LastUpdateValueLbl->text(), "20240301");
  // The package is unchanged, and its 20240301 is not later than the date now saved, so the list
  // stays empty and "Ok" disabled.
  form.DownloadBtn->click();
  EXPECT_TRUE(Listed(form).isEmpty());
  EXPECT_FALSE(form.OkBtn->isEnabled());
  form.CancelBtn->click();
}

TEST_F(UpdateMotorWindow, FailedDownloadsSayWhyAndUnpackNothing) {
  // A second CA the host was not told about: the server using it answers properly but its
  // certificate is refused.
  TTestCA other;
  TPackageServer server(Served.Path(), &CA), stranger(Served.Path(), &other);
  PackMember(Served.Path() / "evil.tgz", "../x");
  TUpdateMotorForm form;
  form.show();
  const struct {
    std::string url;
    std::string message;
  } cases[] = {{stranger.URL("Motoren_7.tgz"), "NoCertificatedServer"},
               // Nothing listens there: no certificate was refused, whatever came before.
               {"https://127.0.0.1:1/Motoren_7.tgz", "ServerNotReached"},
               {server.URL("missing.tgz"), "ServerNotReached"},
               {server.URL("evil.tgz"), "The package holds a name outside its folder: ../x"}};
  // One form serves all the cases, so each also shows that the failure before it left nothing
  // behind. Messages is emptied and the problem dialog hidden in each round; otherwise an old
  // message or a dialog still open would satisfy the checks.
  for (const auto& c : cases) {
    Messages.clear();
    // Changes the address in the form's memory only; the saved list keeps the old one.
    form.FRepos[0].URL = c.url;
    form.DownloadBtn->click();
    ASSERT_FALSE(Messages.empty()) << c.url;
    EXPECT_EQ(Messages[0], c.message) << c.url;
    // Seen from the work folder "Temp", the member "../x" would land at this path.
    EXPECT_FALSE(fs::exists(Motors() / "x"));
    EXPECT_FALSE(fs::exists(Motors() / "Temp/TestStream.tar"));
    EXPECT_TRUE(Listed(form).isEmpty());
    // No change log: the problem dialog says so.
    EXPECT_TRUE(form.UpdateProbForm->isVisible());
    EXPECT_EQ(form.UpdateProbForm->MsgLbl->text(), "ErrorMotorLogFile");
    form.UpdateProbForm->hide();
  }
  KeepScreenshot(form.UpdateProbForm, "UpdateProblem");
}

// The change log lists a file the package lacks: the others arrive, the missing one is
// named, and the repository does not count as updated, so the next check offers it again.
TEST_F(UpdateMotorWindow, AListedFileThePackageLacksIsNamedAndTheRepositoryStaysOld) {
  fs::remove(Served.Path() / "src/trunk/Motors/VXLM/0150-2502_20231201.adf");
  // Packed again over the fixture's archive. The change log inside still names the removed file,
  // which is why two files are listed below.
  PackFolder(Served.Path() / "src", Served.Path() / "Motoren_7.tgz");
  TPackageServer server(Served.Path(), &CA);
  TUpdateMotorForm form;
  form.show();
  form.FRepos[0].URL = server.URL("Motoren_7.tgz");
  form.DownloadBtn->click();
  ASSERT_EQ(Listed(form).size(), 2);
  form.OkBtn->click();
  ASSERT_TRUE(WaitUntil([&] { return !form.isVisible(); }, std::chrono::seconds(20)));
  EXPECT_TRUE(fs::exists(Motors() / "VXLM/0150-2501_20240301_VX-LM01_23x80.adf"));
  EXPECT_EQ(Messages, std::vector<std::string>{"These motor files could not be copied: 0150-2502_20231201.adf"});
  EXPECT_EQ(Repos()[0].Date, 0);
}

// The server accepts and never answers: the window goes on answering while the download
// waits, only "Cancel" acts, and it ends the download and closes the window at once.
TEST_F(UpdateMotorWindow, CancelEndsADownloadThatNeverAnswers) {
  TLocalHttpServer silent;
  silent.SetSilent();
  TUpdateMotorForm form;
  form.show();
  form.FRepos[0].URL = silent.URL() + "/Motoren_7.tgz";
  std::chrono::steady_clock::time_point cancelled;
  bool othersWaited = false;
  // Started before the click, which does not return while the download waits; the timer fires in
  // the event loop that runs inside it. The buttons' state has to be recorded here, as it is
  // different again once the click returns.
  QTimer::singleShot(OperationTime, &form, [&] {
    othersWaited = !form.DownloadBtn->isEnabled() && !form.RepoComboBox->isEnabled() && form.CancelBtn->isEnabled();
    cancelled = std::chrono::steady_clock::now();
    form.CancelBtn->click();
  });
  // Created right before the click so that its longest stall covers the download and not the
  // window's construction.
  const TEventLoopWatchdog watchdog;
  form.DownloadBtn->click();
  // Measures from the press of "Cancel" to the return of the download's click. Had the timer not
  // fired, cancelled would still be the clock's epoch and the difference far too large.
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, MaxCancelTime);
  EXPECT_LT(watchdog.LongestStall(), MaxStall);
  EXPECT_TRUE(othersWaited);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(UpdateHost().UpdateRunningFlag);  // the update commands are offered again
  // Messages[0] is evaluated only when the expectation fails, that is when there is an element to
  // show.
  EXPECT_TRUE(Messages.empty()) << Messages[0];
  EXPECT_FALSE(form.UpdateProbForm->isVisible());
  EXPECT_FALSE(fs::exists(Motors() / "Temp"));
  // Shown again, the window works as before.
  form.show();
  EXPECT_TRUE(form.DownloadBtn->isEnabled());
  EXPECT_FALSE(form.OkBtn->isEnabled());
  form.CancelBtn->click();
}

// Without a cancel the stall time ends the download, with a message naming the server.
TEST_F(UpdateMotorWindow, ADownloadThatStallsEndsWithAMessage) {
  // Shortens the stall time to OperationTime. The variable belongs to the whole process, so it is
  // removed right after the click. The message expected below spells the time out as 1500 ms and
  // has to change along with OperationTime.
  setenv("VT_DOWNLOAD_STALL_MS", std::to_string(OperationTime.count()).c_str(), 1);
  TLocalHttpServer silent;
  silent.SetSilent();
  TUpdateMotorForm form;
  form.show();
  form.FRepos[0].URL = silent.URL() + "/Motoren_7.tgz";
  const TEventLoopWatchdog watchdog;
  form.DownloadBtn->click();
  unsetenv("VT_DOWNLOAD_STALL_MS");
  EXPECT_LT(watchdog.LongestStall(), MaxStall);
  EXPECT_EQ(Messages, std::vector<std::string>{"The server 127.0.0.1 does not answer: nothing arrived for 1500 ms"});
  // Unlike a cancel, a stall leaves the window open and its controls usable for another try.
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.DownloadBtn->isEnabled());
  EXPECT_TRUE(form.RepoComboBox->isEnabled());
  EXPECT_TRUE(form.UpdateProbForm->isVisible());  // no change log came
  form.UpdateProbForm->hide();
  form.CancelBtn->click();
}

TEST_F(UpdateMotorWindow, LocalPackagesAreCopiedFromEitherLayout) {
  TUpdateMotorForm form;
  LocalUpdate = 1;
  WriteMotorPackage(Served.Path() / "nested/Motoren_7");
  // The first root holds the package's tree itself, the second holds it one level down in
  // "Motoren_7". Both end in a slash, like the host's folders.
  for (const std::string& root : {Served.Path().string() + "/src/", Served.Path().string() + "/nested/"}) {
    LocalUpdatePath = root;
    form.show();
    form.DownloadBtn->click();
    EXPECT_EQ(Listed(form).size(), 2) << root;
    // "Cancel" removes the work folder, so the second layout cannot pass on files left by the
    // first.
    form.CancelBtn->click();
    EXPECT_FALSE(fs::exists(Motors() / "Temp"));
  }
  // A folder without a package copies nothing.
  LocalUpdatePath = Home.Path().string() + "/";
  form.show();
  form.DownloadBtn->click();
  EXPECT_TRUE(form.UpdateProbForm->isVisible());
  form.UpdateProbForm->hide();
  form.CancelBtn->click();
}

TEST_F(UpdateMotorWindow, TheMakersRepositoryStaysAndOthersGoAfterAsking) {
  TUpdateMotorForm form;
  form.show();
  AddRepository(form, "Own", "http://127.0.0.1:1/p.tgz");
  Select(form, "Vorlix Motors");
  // With Shift the same button deletes the selected repository instead of adding one, which needs
  // a mouse event carrying the modifier; click() has none.
  QTest::mouseClick(form.AddRepoBtn, Qt::LeftButton, Qt::ShiftModifier);
  form.EditRepoBtn->click();  // neither deleted nor edited, nothing asked
  EXPECT_EQ(Repos().size(), 2u);
  EXPECT_TRUE(Questions.empty());
  // Texts that would break the file's line are refused in the dialog.
  Select(form, "Own");
  // Editing uses the same dialog as adding. WhenShown acts once, so the refused and the corrected
  // entry are made in one go while the dialog stays open.
  WhenShown("AddRepo", [](QWidget* W) {
    auto* dialog = static_cast<TAddRepo*>(W);
    EXPECT_EQ(dialog->PasswordEdt->text(), "secret");
    dialog->RepoNameEdt->setText("a;b");
    dialog->OkBtn->click();
    EXPECT_TRUE(dialog->isVisible());
    dialog->RepoNameEdt->setText("Mine");
    dialog->DateEdt->setText("20230101");
    dialog->OkBtn->click();
  });
  form.EditRepoBtn->click();
  EXPECT_EQ(Messages, std::vector<std::string>{"A repository's texts cannot hold \";\" or special characters."});
  EXPECT_EQ(Repos()[1].Name, "Mine");
  EXPECT_EQ(form.LastUpdateValueLbl->text(), "20230101");
  // Resets the date to 0 in the file too, without a further confirmation.
  form.ResetBtn->click();
  EXPECT_EQ(form.LastUpdateValueLbl->text(), "-");
  EXPECT_EQ(Repos()[1].Date, 0);
  // An added repository without address is not saved.
  WhenShown("AddRepo", [](QWidget* W) {
    static_cast<TAddRepo*>(W)->RepoNameEdt->setText("NoURL");
    static_cast<TAddRepo*>(W)->OkBtn->click();
  });
  QTest::mouseClick(form.AddRepoBtn, Qt::LeftButton);
  EXPECT_EQ(Repos().size(), 2u);
  // The refused addition left "Mine" selected, so this is the repository the question names.
  QTest::mouseClick(form.AddRepoBtn, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(Questions, std::vector<std::string>{"Do you really want to delete the Mine repository?"});
  ASSERT_EQ(Repos().size(), 1u);
  EXPECT_EQ(form.RepoComboBox->count(), 1);
  form.CancelBtn->click();
}

TEST_F(UpdateMotorWindow, WithoutAListOrAWritableFolderNothingIsChecked) {
  fs::remove(Home.Path() / "RepoData/Repos.txt");
  TUpdateMotorForm form;
  form.show();
  EXPECT_EQ(Messages, std::vector<std::string>{"No repo file exists!"});
  EXPECT_FALSE(form.RepoComboBox->isEnabled());
  fs::remove_all(Motors());
  form.DownloadBtn->click();
  // The last message is compared because the one about the missing list is still in front of it.
  EXPECT_EQ(Messages.back(), "The folder where you want to save the new files is not writable or does not exists! (" +
                                 WideToUtf8(UpdateHost().MotorFilesFolder) + ")");
  form.CancelBtn->click();
}

// Sets or clears Linux's immutable attribute, which keeps even root from deleting the file, as
// plain permissions would not. It returns false when the file cannot be opened, the file system
// lacks the attribute or the process may not change it.
bool SetImmutable(const fs::path& File, bool On) {
  const int fd = ::open(File.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = On ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  // Written only if the flags could be read: the other attributes are carried over, and a failed
  // read would replace them with none.
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

TEST_F(UpdateMotorWindow, DeletingAFolderNamesThreeFailuresAndFollowsNoLinks) {
  TUpdateMotorForm form;
  const fs::path work = Home.Path() / "work";
  std::vector<fs::path> stuck;
  // Four files that cannot be deleted, one more than the form names.
  for (int i = 0; i < 4; ++i) {
    stuck.push_back(work / ("f" + std::to_string(i)));
    WriteFile(stuck.back(), "x");
    if (!SetImmutable(stuck.back(), true)) {
      // The files marked so far are released before skipping, or the temporary folder could not be
      // removed.
      for (const fs::path& f : stuck) SetImmutable(f, false);
      GTEST_SKIP() << "this file system keeps no immutable files";
    }
  }
  WriteFile(Served.Path() / "keep/file", "x");
  fs::create_directory_symlink(Served.Path() / "keep", work / "link");
  form.StartDeleteFolder(PathToWide(work));
  // Released before the first ASSERT, which may end the test early and leave files nobody can
  // delete.
  for (const fs::path& f : stuck) SetImmutable(f, false);
  ASSERT_EQ(Messages.size(), 4u);  // three files and the folder that stays
  EXPECT_EQ(Messages[0], "f0 not deleted!!!   " + work.string() + "/f0");
  EXPECT_EQ(Messages[3].rfind("hallo ich will das nicht!!!, ", 0), 0u);
  EXPECT_TRUE(fs::exists(Served.Path() / "keep/file"));
  // The link itself is removed while the file behind it stays.
  EXPECT_FALSE(fs::exists(work / "link"));
  Messages.clear();
  // A folder that does not exist is no failure and gives no message.
  form.StartDeleteFolder(PathToWide(Home.Path() / "none"));
  EXPECT_TRUE(Messages.empty());
}

}  // namespace
