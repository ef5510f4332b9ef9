// The update windows' host; see UpdateWindowsSetup.h.
#include "shell/forms/updates/UpdateWindowsSetup.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QLabel>

#include "platform/PathResolver.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/files/ProgramFolders.h"
#include "shell/forms/startup/MainForm.h"
#include "shell/startup/DataFolders.h"
#include "shell/updates/UpdateChecks.h"
#include "update/UpdateHost.h"
#include "update/forms/NewsForm.h"
#include "update/forms/OldReleaseWindow.h"
#include "update/forms/SoftwareUpdateForms.h"

namespace vt {

// The update task's windows live as long as the program, as the main form does.
TSoftwareUploadForm& SoftwareUploadForm() {
  // Made on the first call, which must come after the QApplication exists. Only the pointer is
  // static: a static form object would be destroyed at program exit, when the application may
  // already be gone.
  static auto* form = new TSoftwareUploadForm();
  return *form;
}

TSWUploadProgressForm& SWUploadProgressForm() {
  static auto* form = new TSWUploadProgressForm();
  return *form;
}

namespace {

// Connects the update task with the host and the windows. Most of what is handed over are
// addresses, so Main and its settings must outlive Checks. The host's UserTempFolder must be
// filled before this runs, because it is copied here.
void InstallUpdateTaskWindows(TMainForm& Main, TUpdateChecks& Checks) {
  TUpdateHost& host = UpdateHost();
  host.CAFile = Checks.CAFile;
  Checks.FInfoNewsFileName = Main.FInfoNewsFileName;
  Checks.NewsPictureFolder = host.UserTempFolder;
  // From here on these are pointers into the view settings: a value the update task writes is at
  // once the program's setting, with no copying back.
  Checks.NewsUpdateDate = &Main.Settings.NewsUpdateDate;
  Checks.ServerKey = &Main.Settings.ServerKey;
  Checks.AutoCheckForNewsUpdates = &Main.Settings.AutoCheckForNewsUpdates;
  // The flag itself lives in the host, so an abort requested there is seen by the task during the
  // download.
  Checks.DownloadAbortRequest = &host.DownloadAbortRequest;
  Checks.OnNewerRelease = &OfferNewerRelease;
  Checks.OnSetupProgress = &ShowSetupProgress;
  Checks.OnShowNews = &ShowNews;
}

}  // namespace

bool OfferNewerRelease(const TReleaseInfo& Server) {
  TSoftwareUploadForm& form = SoftwareUploadForm();
  form.Label1->setText(AnsiToQString(Server.ProgramName + " " + " is available"));
  // The form is reused for each offer; without clearing, the notes of an earlier release would
  // stay above the new ones.
  form.Memo1->clear();
  for (const AnsiString& line : Server.ReleaseNotes) form.Memo1->appendPlainText(AnsiToQString(line));
  // Blocks until the user answers. Any other result, such as that of closing the window, counts as
  // a refusal.
  return form.exec() == 6;  // "Download the new version"
}

void ShowSetupProgress(int Percent) {
  TSWUploadProgressForm& form = SWUploadProgressForm();
  // Any negative value hides the window. A call with 40 sets the bar to 40 and shows the window,
  // which changes nothing if it is already visible.
  if (Percent < 0) return form.hide();
  form.ProgressBar1->setValue(Percent);
  form.show();
}

void ShowNews(const WideString& NewsFile) {
  TNewsFormV2& form = NewsFormV2();
  // An error comes back as text, and an empty string means success. It is only logged, so the
  // window opens in either case.
  const std::string error = form.CreateNewsList(ResolvePath(NewsFile).string());
  if (!error.empty()) LogWarning("News: " + error);  // the items before it are shown
  form.show();
  form.raise();
}

TNewsFormV2& NewsFormV2() {
  static auto* form = new TNewsFormV2();
  return *form;
}

bool ReadyForCheckingForUpdates(const TMainForm& Main) {
  // The order matters: FUpdateChecks is tested for null before Ready() is called on it.
  return Main.MainState == TMainState::stReady && Main.FUpdateChecks && Main.FUpdateChecks->Ready() &&
         !UpdateHost().UpdateRunningFlag;
}

// Starts at most one check. With both settings at 1 only the release check starts here, and the
// news check is not begun. FUpdateChecks must already exist.
void StartUpdateChecksAtStart(TMainForm& Main) {
  TUpdateChecks& checks = *Main.FUpdateChecks;
  if (Main.Settings.AutoCheckForSoftwareUpdates == 1) {
    // Marks the check as not requested by the user; it has to be set before the check starts.
    checks.UserCheckForSoftwareUpdate = false;
    checks.CheckServerForSoftwareUpdates();
  } else if (Main.Settings.AutoCheckForNewsUpdates == 1) {
    checks.FUserCheckForNewsUpdate = false;
    checks.CheckServerForNewsUpdates();
  }
}

void InstallUpdateHost(TMainForm& Main, const TDataFolders& Folders) {
  TUpdateHost& host = UpdateHost();
  host.MotorFilesFolder = Folders.MotorFiles;
  host.RepositoryFolder = Folders.Repository;
  host.UserTempFolder = AppDataDir + u"Temp/";
  host.FirmwareFolder = Folders.Firmware;
  // Joined without padding: version 3 and subversion 7 give "3.7".
  host.ProgramVersion = std::to_string(Main.FProductVersion) + "." + std::to_string(Main.FProductSubVersion);
  TViewSettings& settings = Main.Settings;
  // The host gets addresses, so the update windows read and change the view settings directly.
  host.LocalUpdate = &settings.LocalUpdate;
  host.LocalUpdatePath = &settings.LocalUpdatePath;
  host.ADPUpdateDate = &settings.ADPUpdateDate;
  host.AutoCheckForSoftwareUpdates = &settings.AutoCheckForSoftwareUpdates;
  host.ServerKey = &settings.ServerKey;
  host.NetworkPage = Main.GetCompanyInfoStr("NetworkPage");
  host.VideoPage = Main.GetCompanyInfoStr("VideoPage");
  TUpdateChecks* checks = Main.FUpdateChecks.get();
  // The lambda keeps a plain pointer to the update task and must not be called once Main has
  // released it.
  host.CopyMotorFileToTarget = [checks](const AnsiString& Source, const WideString& Target,
                                        std::function<void(bool)> CallBack) {
    checks->CopyMotorFileToTarget(Source, Target, std::move(CallBack));
  };
  // Has to follow the folder assignments above, as it copies UserTempFolder from the host.
  InstallUpdateTaskWindows(Main, *checks);
  InstallReleaseDownload();
}

}  // namespace vt
