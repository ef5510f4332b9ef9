// The update task: asks the update server whether a newer release of the program exists
// and downloads its setup, fetches the news with their pictures, and copies motor data
// files for the motor-update window. Each download runs on a worker thread of its own;
// its progress and end come back to the GUI thread as queued calls, and its end wakes the
// task "UpdateTask", whose next step reads the file. Checks the user asked for report
// their failures; the automatic ones only log them.
//
// Threads: the GUI thread, but for the worker inside StartDownload.
#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/TextConversion.h"
#include "platform/UrlDownload.h"
#include "runtime/tasks/Tasks.h"
#include "update/NewsList.h"
#include "update/UpdateLimits.h"

namespace vt {

enum TUpdateState : std::uint8_t { utReady, utWaitForInfoFile, utWaitForSetupFile, utDownloadNewsImages };

// What the release information file says; -1 for a number it does not give.
struct TReleaseInfo {
  std::int32_t Version = -1, SubVersion = -1, BuildDate = -1;
  AnsiString ProgramName, DownloadLink, DownloadFile, ServerKey;
  std::int64_t DownloadSize = 0;  // "#DOWNLOADSIZE": the setup file's bytes; 0 when not named
  std::vector<AnsiString> ReleaseNotes;
};

// Reads the tag lines of a release information file (each value on the next line);
// a number that is none raises.
TReleaseInfo ReadReleaseInfo(const std::vector<AnsiString>& Lines);

struct TRelease {
  std::int32_t Version, SubVersion, BuildDate;
};
// Version, then sub-version, then build date decide.
bool ServerReleaseIsNewer(const TRelease& Server, const TRelease& Running);

class TUpdateChecks {
 public:
  // ServerURL: the update server, without a trailing "/"; Running: this program's release;
  // InfoFileName: where the release information is downloaded to. Creates and starts
  // "UpdateTask", which waits on UpdateSignal until signalled.
  TUpdateChecks(AnsiString ServerURL, const TRelease& Running, WideString InfoFileName);
  ~TUpdateChecks();
  TUpdateChecks(const TUpdateChecks&) = delete;
  TUpdateChecks& operator=(const TUpdateChecks&) = delete;

  // Downloads the release information; a failure is only logged.
  void CheckServerForSoftwareUpdates();
  // The same, asked for by the user: the task says so also when the program is up to date,
  // and a failure is shown.
  void UserCheckServerForSoftwareUpdates();
  // Downloads the news file, then its pictures; the news window shows them when they are
  // newer than the last shown, or always when the user asked.
  void CheckServerForNewsUpdates();
  void UserCheckServerForNewsUpdates();
  // No step and no download under way.
  bool Ready() const { return UpdateState == utReady && !FWorker.joinable(); }
  // Downloads Source into Destination; the task tells CallBack whether it arrived.
  void CopyMotorFileToTarget(const AnsiString& Source, const WideString& Destination,
                             std::function<void(bool)> CallBack);
  // The download's progress, on the GUI thread.
  void DownloadProgress(std::uint64_t Progress, std::uint64_t ProgressMax, TURLDownloadStatus Status);
  void UpdateTaskExecute(TMxTask* Task);

  TUpdateState UpdateState = utReady;
  int UpdateMode = 0;  // 1 release information, 2 news file, 3 motor data file
  TReleaseInfo FServerRelease;
  bool UserCheckForSoftwareUpdate = false, FUserCheckForNewsUpdate = false;
  bool DownloadingUpdates = false;  // the setup file comes: the progress window shows it
  WideString FSetupFileName;
  TNewsFile FNews;
  int FNewsImageIndex = -1;

  // What the program around it gives; each may stay unset.
  std::string CAFile;  // trusted besides the system's authorities
  WideString FInfoNewsFileName, NewsPictureFolder;  // the folder ends with "/"
  std::int32_t* NewsUpdateDate = nullptr;           // the newest news already shown
  AnsiString* ServerKey = nullptr;                  // the key information last received
  const std::int32_t* AutoCheckForNewsUpdates = nullptr;
  bool* DownloadAbortRequest = nullptr;  // set by the progress window's cancel
  // The update window for a newer release: true when the user wants it downloaded.
  std::function<bool(const TReleaseInfo&)> OnNewerRelease;
  // The setup download's progress in percent; -1 hides the progress window.
  std::function<void(int)> OnSetupProgress;
  // Shows the news window for the news file.
  std::function<void(const WideString& NewsFile)> OnShowNews;

 private:
  // Starts the download on a worker thread; raises when one is still running. Bytes: the
  // size the file must have, 0 when unknown.
  void StartDownload(const AnsiString& URL, const WideString& Target, const TDownloadKind& Kind,
                     std::uint64_t Bytes = 0);
  void DownloadFinished(const std::string& Error, bool CertificateRefused);
  void DownloadFailed(const std::string& Text);
  void Report(bool UserAsked, const std::string& Text);
  void CheckServer(const char* File, const WideString& Target, const TDownloadKind& Kind, int Mode, bool UserAsked);
  void ReadInfoFile(TMxTask* Task);
  // The newer release offered, from the event loop; then the check goes on.
  void OfferNewerRelease(const TReleaseInfo& Server, bool UserAsked);
  void OfferSetup(const TReleaseInfo& Server);
  // After the release was read (and a newer one offered): the setup's download is waited
  // for, or an automatic check goes on with the news.
  void AfterRelease(bool UserAsked);
  void ReadNews(TMxTask* Task);
  void NextNewsImage(TMxTask* Task);
  void WaitForSetupFile(TMxTask* Task);
  void AutoCheckNews();
  void CheckCopiedFile(TMxTask* Task);
  void WaitUntilSignalled(TMxTask* Task);

  const AnsiString FServerURL;
  const TRelease FRunning;
  const WideString FInfoFileName;
  WideString FDestinationADP;
  int FCopyCounter = 0;
  std::function<void(bool)> CopyCallBack;
  std::thread FWorker;
  std::atomic<bool> FCancel{false};
  QObject FContext;  // receives the worker's queued calls
  TMxSignal UpdateSignal;
  std::unique_ptr<TMxTask> UpdateTask;
};

}  // namespace vt
