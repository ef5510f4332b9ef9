// The update task; see UpdateChecks.h.
#include "shell/updates/UpdateChecks.h"

#include <exception>
#include <filesystem>
#include <limits>
#include <map>
#include <utility>

#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/OpenDocument.h"
#include "platform/PathResolver.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/files/TextLinesFile.h"
#include "shell/ShellLimits.h"

namespace vt {

namespace {

// The default bounds are those of 32 bits, so a caller that keeps them can cast the result without
// loss. Text that is no number raises like a number outside the bounds.
std::int64_t NumberLine(const AnsiString& Text, std::int64_t Min = INT32_MIN, std::int64_t Max = INT32_MAX) {
  const auto value = TryStrToInt64(Text);
  if (!value || *value < Min || *value > Max) throw Exception("'" + Text + "' is not a valid integer value");
  return *value;
}

// A folder of that name, or an error while asking, counts as no file.
bool FileExists(const WideString& Name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(ResolvePath(Name), ec);
}

// An unreadable file gives no lines, as an empty one does.
std::vector<AnsiString> LoadLines(const WideString& Name) {
  try {
    return ReadTextLines(PathToWide(ResolvePath(Name)));
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

// A tag stands on one line and its value on the next: "#VERSION", "7" sets Version to 7. Unknown
// lines are skipped one at a time, and a tag that comes twice keeps its last value. A bad number
// raises and ends the whole reading.
TReleaseInfo ReadReleaseInfo(const std::vector<AnsiString>& Lines) {
  TReleaseInfo info;
  // The maps point into info, so they are of use only inside this call.
  const std::map<AnsiString, std::int32_t*> numbers = {
      {"#VERSION", &info.Version}, {"#SUBVERSION", &info.SubVersion}, {"#BUILDDATE", &info.BuildDate}};
  const std::map<AnsiString, AnsiString*> texts = {{"#PROGRAMNAME", &info.ProgramName},
                                                   {"#DOWNLOADLINK", &info.DownloadLink},
                                                   {"#DOWNLOADFILE", &info.DownloadFile},
                                                   {"#SERVERKEYINFO", &info.ServerKey}};
  std::size_t i = 0;
  // The limit counts rounds, each starting at a tag or an unknown line. Values and release notes
  // are consumed inside a round and do not count.
  for (int tags = 0; i < Lines.size() && tags < MaxReleaseInfoTagLines; ++tags) {
    const AnsiString& line = Lines[i++];
    const AnsiString tag = UpperCaseAnsi(line);
    // A tag on the last line has no value; it is passed over and its field keeps the default.
    const bool hasValue = i < Lines.size();
    // Compared in exactly this letter case, while the tags below match in any.
    if (line == "#FileVersion" && hasValue) {
      NumberLine(Lines[i++]);  // the file's format version: read, no further effect
    } else if (auto n = numbers.find(tag); n != numbers.end() && hasValue) {
      *n->second = static_cast<std::int32_t>(NumberLine(Lines[i++]));
    } else if (tag == "#DOWNLOADSIZE" && hasValue) {
      // Zero is the lower bound because OfferSetup turns the size into an unsigned number, where a
      // negative one would become huge.
      info.DownloadSize = NumberLine(Lines[i++], 0, std::numeric_limits<std::int64_t>::max());
    } else if (auto t = texts.find(tag); t != texts.end() && hasValue) {
      *t->second = Lines[i++];
    } else if (tag == "#BEGINOFRELEASEINFO") {
      // Without the end tag the notes run to the end of the file.
      for (; i < Lines.size() && Lines[i] != "#ENDOFRELEASEINFO"; ++i) info.ReleaseNotes.push_back(Lines[i]);
      // Steps over the end tag itself, which is absent when the lines ran out.
      if (i < Lines.size()) ++i;
    }
  }
  return info;
}

// The first number that differs decides: version 7.2 with build 10 is newer than 7.1 with build
// 90. Three equal numbers are not newer.
bool ServerReleaseIsNewer(const TRelease& Server, const TRelease& Running) {
  if (Server.Version != Running.Version) return Server.Version > Running.Version;
  if (Server.SubVersion != Running.SubVersion) return Server.SubVersion > Running.SubVersion;
  return Server.BuildDate > Running.BuildDate;
}

TUpdateChecks::TUpdateChecks(AnsiString ServerURL, const TRelease& Running, WideString InfoFileName)
    : FServerURL(std::move(ServerURL)), FRunning(Running), FInfoFileName(std::move(InfoFileName)) {
  UpdateTask = std::make_unique<TMxTask>("UpdateTask");
  UpdateTask->OnExecute = [this](TMxTask* Task) { UpdateTaskExecute(Task); };
  UpdateTask->Start();
  // Cleared before the task waits on it, so the task sleeps until the end of a download sets it.
  UpdateSignal.SetReady(false);
  UpdateTask->WaitFor(&UpdateSignal, MxNoTimeout);
}

TUpdateChecks::~TUpdateChecks() {
  // Set before the join, so the transfer can break off instead of running to its end. The join is
  // needed because destroying a thread that is still joinable ends the program.
  FCancel = true;
  if (FWorker.joinable()) FWorker.join();
}

void TUpdateChecks::StartDownload(const AnsiString& URL, const WideString& Target, const TDownloadKind& Kind,
                                  std::uint64_t Bytes) {
  // FWorker stays joinable from here until DownloadFinished joins it, and so doubles as the mark
  // of a running download. A second start is refused, not queued.
  if (FWorker.joinable()) throw Exception("Another download is still running");
  std::error_code ec;
  const std::filesystem::path file = ResolvePath(Target);
  std::filesystem::create_directories(file.parent_path(), ec);
  // Cleared before the thread exists; done inside it, this could wipe out a cancel that came in
  // between.
  FCancel = false;
  // The thread gets its own copies of the arguments and of CAFile, because the caller's references
  // may be gone while it runs.
  FWorker = std::thread([this, URL, file, ca = CAFile, Kind, Bytes] {
    const auto post = [this](std::function<void()> Call) {
      // Qt runs the call in the thread FContext lives in, so the worker itself never alters the
      // task's state. Calls still queued when FContext is destroyed are dropped.
      QMetaObject::invokeMethod(&FContext, std::move(Call), Qt::QueuedConnection);
    };
    TDownloadURL download;
    download.URL = URL;
    download.Filename = file.string();
    download.CAFile = ca;
    download.MaxBytes = Kind.MaxBytes;
    download.What = Kind.What;
    download.ExpectedBytes = Bytes;
    download.NeedsKnownLength = Kind.NeedsKnownLength;
    download.ServerName = "The update server";
    download.CancelFlag = &FCancel;
    download.OnDownloadProgress = [this, post](std::uint64_t P, std::uint64_t M, TURLDownloadStatus S,
                                               const std::string&, bool&) {
      // The end is held back, because DownloadFinished reports it after the join. Passed on from
      // here, it would wake the task while the worker still counts as running.
      if (S != dsEndDownloadData) post([this, P, M, S] { DownloadProgress(P, M, S); });
    };
    // Stays empty on success. An exception must not leave the thread function, since that would
    // end the program, so its text travels to DownloadFinished.
    std::string error;
    try {
      download.ExecuteTarget();
    } catch (const std::exception& e) {
      error = e.what();
    }
    post([this, error, refused = !download.FLastAccept] { DownloadFinished(error, refused); });
  });
}

void TUpdateChecks::DownloadFinished(const std::string& Error, bool CertificateRefused) {
  // This call is the last thing the worker posts, so the wait is short. The join comes first
  // because what follows may start the next download.
  FWorker.join();
  if (Error.empty()) return DownloadProgress(0, 0, dsEndDownloadData);
  DownloadFailed(CertificateRefused ? "The update server's certificate was refused: " + Error : Error);
}

// The order of the tests matters: a news picture is recognised by the state, a setup by its flag,
// and only then does UpdateMode tell a motor file from the two checks.
void TUpdateChecks::DownloadFailed(const std::string& Text) {
  if (UpdateState == utDownloadNewsImages) {
    LogWarning("News picture: " + Text);  // the news go on without it
    // Wakes the task as a success would, so NextNewsImage goes on to the next picture.
    UpdateSignal.SetReady(true);
  } else if (DownloadingUpdates) {
    DownloadingUpdates = false;
    UpdateState = utReady;
    if (OnSetupProgress) OnSetupProgress(-1);
    // FCancel tells the user's abort from a real failure, whose own text is shown instead.
    ShowMessage(FCancel ? std::u16string(u"Downloading aborted by user!") : Utf8ToWide(Text));
  } else if (UpdateMode == 3) {
    LogWarning("Motor file copy: " + Text);
    // Taken out before the call, so it is answered once and may itself ask for another copy.
    const auto callBack = std::exchange(CopyCallBack, nullptr);
    ShowMessage(u"Error code 4D41494E");
    if (callBack) callBack(false);
  } else {
    Report(UpdateMode == 1 ? UserCheckForSoftwareUpdate : FUserCheckForNewsUpdate, Text);
    // Cleared so that a later automatic check is not reported as one the user asked for.
    UserCheckForSoftwareUpdate = FUserCheckForNewsUpdate = false;
  }
}

void TUpdateChecks::Report(bool UserAsked, const std::string& Text) {
  if (UserAsked)
    ShowMessage(Utf8ToWide(Text));
  else
    LogWarning("Update check: " + Text);
}

// Shared by both checks; a failed start is reported here and does not reach the caller as an
// exception.
void TUpdateChecks::CheckServer(const char* File, const WideString& Target, const TDownloadKind& Kind, int Mode,
                                bool UserAsked) {
  try {
    if (FServerURL.empty()) throw Exception("No update server is set (UPDATE\\ServerURL of the program settings)");
    StartDownload(FServerURL + File, Target, Kind);
    // Set only once the download has started, because a refused start must leave the mode of the
    // one still running. The end arrives through the event loop, so it finds the new mode.
    UpdateMode = Mode;
  } catch (const std::exception& e) {
    Report(UserAsked, e.what());
  }
}

void TUpdateChecks::CheckServerForSoftwareUpdates() {
  DownloadingUpdates = false;
  // An abort left from an earlier download would otherwise cancel this one at its first progress
  // report.
  if (DownloadAbortRequest) *DownloadAbortRequest = false;
  CheckServer("/vorlixtalk7releaseinfo.txt", FInfoFileName, ReleaseInfoDownload, 1, UserCheckForSoftwareUpdate);
}

void TUpdateChecks::UserCheckServerForSoftwareUpdates() {
  UserCheckForSoftwareUpdate = true;
  CheckServerForSoftwareUpdates();
}

void TUpdateChecks::CheckServerForNewsUpdates() {
  CheckServer("/newsinfofile_utf8.txt", FInfoNewsFileName, NewsDownload, 2, FUserCheckForNewsUpdate);
}

void TUpdateChecks::UserCheckServerForNewsUpdates() {
  FUserCheckForNewsUpdate = true;
  CheckServerForNewsUpdates();
}

void TUpdateChecks::CopyMotorFileToTarget(const AnsiString& Source, const WideString& Destination,
                                          std::function<void(bool)> CallBack) {
  try {
    DownloadingUpdates = false;
    // Comes before the members are set, so that a refused start does not disturb a copy already
    // under way. CallBack is moved only afterwards and is therefore still whole in the handler.
    StartDownload(Source, Destination, MotorFileDownload);
    FDestinationADP = Destination;
    FCopyCounter = 0;
    CopyCallBack = std::move(CallBack);
    UpdateMode = 3;
  } catch (const std::exception& e) {
    LogWarning(std::string("Motor file copy: ") + e.what());
    ShowMessage(u"Error code 4D41494E");
    // The caller waits for its answer: a copy that cannot start has failed.
    if (CallBack) CallBack(false);
  }
}

// Runs for progress posted by the worker and, with dsEndDownloadData, from DownloadFinished after
// a success.
void TUpdateChecks::DownloadProgress(std::uint64_t Progress, std::uint64_t ProgressMax, TURLDownloadStatus Status) {
  if (DownloadAbortRequest && *DownloadAbortRequest) {
    *DownloadAbortRequest = false;
    FCancel = true;  // the worker ends the transfer; its end reports the abort
  }
  switch (Status) {
    case dsBeginDownloadData:
      if (DownloadingUpdates && OnSetupProgress) OnSetupProgress(0);
      break;
    case dsDownloadingData:
      // A total of 0 gives no percentage and would divide by zero. With 50 of 200 bytes the
      // progress is 25.
      if (DownloadingUpdates && ProgressMax != 0 && OnSetupProgress)
        OnSetupProgress(static_cast<int>(Progress * 100 / ProgressMax));
      break;
    case dsEndDownloadData:
      if (DownloadingUpdates) {
        if (OnSetupProgress) OnSetupProgress(100);
      } else if (UpdateState != utDownloadNewsImages) {
        UpdateState = utWaitForInfoFile;
      }
      // The signal is what brings UpdateTaskExecute to look at the state set above.
      UpdateSignal.SetReady(true);
      break;
  }
}

void TUpdateChecks::WaitUntilSignalled(TMxTask* Task) { Task->WaitFor(&UpdateSignal, MxNoTimeout); }

// One step of the task. Each step names its next wait, either for the signal or for a poll
// interval, and the state tells the following step where to go on. The signal is cleared at the
// end so that one wake serves one step.
void TUpdateChecks::UpdateTaskExecute(TMxTask* Task) {
  // A wake while a download still runs is none: its end wakes the task again.
  if (FWorker.joinable()) {
    WaitUntilSignalled(Task);
    UpdateSignal.SetReady(false);
    return;
  }
  try {
    switch (UpdateState) {
      case utWaitForInfoFile:
        if (UpdateMode == 1)
          ReadInfoFile(Task);
        else if (UpdateMode == 2)
          ReadNews(Task);
        else if (UpdateMode == 3)
          CheckCopiedFile(Task);
        else {
          UpdateState = utReady;
          WaitUntilSignalled(Task);
        }
        break;
      case utWaitForSetupFile:
        WaitForSetupFile(Task);
        break;
      case utDownloadNewsImages:
        NextNewsImage(Task);
        break;
      default:
        UpdateState = utReady;
        WaitUntilSignalled(Task);
        break;
    }
  } catch (const std::exception& e) {
    // The task is put back to rest before the message opens, so a failed step is not repeated.
    UpdateState = utReady;
    WaitUntilSignalled(Task);
    ShowMessage(Utf8ToWide(e.what()));
  }
  UpdateSignal.SetReady(false);
}

void TUpdateChecks::ReadInfoFile(TMxTask* Task) {
  if (!FileExists(FInfoFileName)) {
    // The state is unchanged, so the next step comes back here and looks again.
    Task->WaitFor(&UpdateSignal, UpdateFilePollMs);
    return;
  }
  // The file goes whatever its content: the next check fetches it anew.
  const std::vector<AnsiString> lines = LoadLines(FInfoFileName);
  std::error_code ec;
  std::filesystem::remove(ResolvePath(FInfoFileName), ec);
  // Reset before the lines are parsed: a bad number raises there, and the task is then already at
  // rest with the file gone.
  UpdateState = utReady;
  WaitUntilSignalled(Task);
  // Reads and clears in one go, so the next automatic check does not pass for the user's.
  const bool userAsked = std::exchange(UserCheckForSoftwareUpdate, false);
  FServerRelease = ReadReleaseInfo(lines);
  const TReleaseInfo& server = FServerRelease;
  // Kept in the view settings, which write it back at exit.
  if (ServerKey && !server.ServerKey.empty()) *ServerKey = server.ServerKey;
  if (ServerReleaseIsNewer({server.Version, server.SubVersion, server.BuildDate}, FRunning)) {
    // Offered from the event loop: the offer and its save dialog, open inside the task's
    // step, would hold the scheduler, and a log-out with it.
    OutsideThisStep([this, server, userAsked] { OfferNewerRelease(server, userAsked); });
    return;
  }
  if (userAsked) ShowMessage(u"Vorlix-Talk is up-to-date!");
  AfterRelease(userAsked);
}

// Has its own handler because it runs outside the task's step, where UpdateTaskExecute would not
// catch. AfterRelease follows whether or not the offer is taken.
void TUpdateChecks::OfferNewerRelease(const TReleaseInfo& Server, bool UserAsked) {
  try {
    if (!OnNewerRelease)
      ShowMessage(AnsiToWide(Server.ProgramName + " " + " is available"));
    else if (OnNewerRelease(Server))
      OfferSetup(Server);
    AfterRelease(UserAsked);
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

// A setup download that has begun takes precedence. Otherwise an automatic check goes on to the
// news, while one the user asked for ends here.
void TUpdateChecks::AfterRelease(bool UserAsked) {
  if (DownloadingUpdates)
    UpdateState = utWaitForSetupFile;
  else if (!UserAsked)
    AutoCheckNews();
}

void TUpdateChecks::OfferSetup(const TReleaseInfo& Server) {
  const WideString file = AnsiToWide(Server.DownloadFile);
  const WideString extension = PathToWide(std::filesystem::path(file).extension());
  // For "Setup.exe" the filter reads "Setup(*.exe)|*.exe", and the dialog starts with that name in
  // the data folder.
  const WideString chosen =
      ExecuteSaveDialog(u"Setup(*" + extension + u")|*" + extension, extension, AppDataDir + file);
  if (chosen.empty()) return;
  DownloadingUpdates = true;
  FSetupFileName = chosen;
  try {
    StartDownload(Server.DownloadLink + Server.DownloadFile, chosen, SetupDownload,
                  static_cast<std::uint64_t>(Server.DownloadSize));
  } catch (const std::exception& e) {
    // Taken back so that AfterRelease does not wait for a setup file that will never come.
    DownloadingUpdates = false;
    ShowMessage(Utf8ToWide(e.what()));
  }
}

void TUpdateChecks::AutoCheckNews() {
  // A setting that is not connected counts as off, as does a value other than 1.
  if (AutoCheckForNewsUpdates && *AutoCheckForNewsUpdates == 1) CheckServerForNewsUpdates();
}

void TUpdateChecks::WaitForSetupFile(TMxTask* Task) {
  if (!FileExists(FSetupFileName)) {
    Task->WaitFor(&UpdateSignal, UpdateFilePollMs);
    return;
  }
  // From here on the end of a download counts as that of a check again.
  DownloadingUpdates = false;
  if (OnSetupProgress) OnSetupProgress(-1);
  UpdateState = utReady;
  WaitUntilSignalled(Task);
  const WideString question =
      AnsiToWide(FServerRelease.ProgramName) + u" succesfully downloaded! Do you want to install it?";
  // Asked from the event loop, for the same reason as the offer.
  OutsideThisStep([question, setup = FSetupFileName] {
    // The file is opened only after Yes, and the message appears only when opening it fails.
    if (MessageDlg(question, mtConfirmation, MsgDlgButton(mbYes) | MsgDlgButton(mbNo)) == mrYes &&
        !OpenDocument(ResolvePath(setup)))
      ShowMessage(u"Cannot open " + setup);
  });
}

void TUpdateChecks::ReadNews(TMxTask* Task) {
  FNews = ReadNewsFile(ResolvePath(FInfoNewsFileName).string());
  if (!FNews.Error.empty()) Report(FUserCheckForNewsUpdate, FNews.Error);  // the items before it stay
  // One before the first item, because NextNewsImage steps forward before it reads.
  FNewsImageIndex = -1;
  UpdateState = utDownloadNewsImages;
  // A wait of 0 has the task run again without a signal, now in the state that fetches pictures.
  Task->WaitFor(&UpdateSignal, 0);
}

// Starts at most one download per step and returns; its end, good or bad, wakes the task for the
// next. FNewsImageIndex keeps the place between steps: of three items whose second has no link, 0
// and 2 are fetched before the news are shown.
void TUpdateChecks::NextNewsImage(TMxTask* Task) {
  // Pictures whose names could lead out of the folder have none (NewsImageName).
  while (++FNewsImageIndex < static_cast<int>(FNews.Items.size())) {
    const TNewsItem& item = FNews.Items[static_cast<std::size_t>(FNewsImageIndex)];
    if (item.FImageLink.empty() || item.FImageName.empty() || NewsPictureFolder.empty()) continue;
    try {
      StartDownload(item.FImageLink, NewsPictureFolder + Utf8ToWide(item.FImageName), NewsPictureDownload);
      WaitUntilSignalled(Task);
      return;
    } catch (const std::exception& e) {
      // A picture that cannot start is logged, and the loop tries the next one in the same step.
      LogWarning(std::string("News picture: ") + e.what());
    }
  }
  UpdateState = utReady;
  WaitUntilSignalled(Task);
  const bool userAsked = std::exchange(FUserCheckForNewsUpdate, false);
  // With 10 stored and 12 as the newest item, the news are shown and 12 is kept. The next check
  // finds 12 again and shows them only when the user asked.
  const bool newer = NewsUpdateDate && *NewsUpdateDate < FNews.FLastNewInt;
  if (newer) *NewsUpdateDate = FNews.FLastNewInt;
  if ((newer || userAsked) && OnShowNews) OnShowNews(FInfoNewsFileName);
}

void TUpdateChecks::CheckCopiedFile(TMxTask* Task) {
  const bool arrived = FileExists(FDestinationADP);
  // The count rises only while the file is missing. A limit of 3 would mean two more waits, and
  // the third look without a file reports failure.
  if (!arrived && ++FCopyCounter < MotorFileChecks) {
    Task->WaitFor(&UpdateSignal, UpdateFilePollMs);
    return;
  }
  UpdateState = utReady;
  WaitUntilSignalled(Task);
  // Emptied before the call, as in DownloadFailed, so each copy is answered once.
  if (auto callBack = std::exchange(CopyCallBack, nullptr)) callBack(arrived);
}

}  // namespace vt
