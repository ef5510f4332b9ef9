// The update windows' host; see UpdateWindowsSetup.h.
#include "shell/forms/UpdateWindowsSetup.h"

#include "runtime/ProgramFolders.h"
#include "shell/DataFolders.h"
#include "shell/UpdateChecks.h"
#include "shell/forms/MainForm.h"
#include "update/UpdateHost.h"

namespace vt {

// Main.FUpdateChecks must be set before this call, because its pointer is taken here once and kept
// by the copy function below.
void InstallUpdateHost(TMainForm& Main, const TDataFolders& Folders) {
  TUpdateHost& host = UpdateHost();
  host.MotorFilesFolder = Folders.MotorFiles;
  host.RepositoryFolder = Folders.Repository;
  host.UserTempFolder = AppDataDir + u"Temp/";
  TViewSettings& settings = Main.Settings;
  // These are addresses inside Main.Settings, not copies: what an update window changes is at once
  // what the rest of the program reads and what is saved at exit.
  host.LocalUpdate = &settings.LocalUpdate;
  host.LocalUpdatePath = &settings.LocalUpdatePath;
  host.ADPUpdateDate = &settings.ADPUpdateDate;
  host.AutoCheckForSoftwareUpdates = &settings.AutoCheckForSoftwareUpdates;
  host.ServerKey = &settings.ServerKey;
  // Both page texts are fetched once, here, and are empty when the company information does not
  // hold them.
  host.NetworkPage = Main.GetCompanyInfoStr("NetworkPage");
  host.VideoPage = Main.GetCompanyInfoStr("VideoPage");
  TUpdateChecks* checks = Main.FUpdateChecks.get();
  host.CopyMotorFileToTarget = [checks](const AnsiString& Source, const WideString& Target,
                                        std::function<void(bool)> CallBack) {
    checks->CopyMotorFileToTarget(Source, Target, std::move(CallBack));
  };
}

}  // namespace vt
