// The update task; see UpdateChecks.h.
#include "shell/UpdateChecks.h"

#include <exception>
#include <filesystem>
#include <map>
#include <utility>

#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/PathResolver.h"
#include "runtime/DebugLog.h"
#include "runtime/TextLinesFile.h"
#include "shell/ShellLimits.h"

namespace vt {

namespace {

// Fetches the release information or a motor file and deals with the result in the turns of
// UpdateTask. Download runs the transfer, whose end reaches DownloadProgress; that sets
// utWaitForInfoFile and makes UpdateSignal ready. UpdateTaskExecute then picks ReadInfoFile or
// CheckCopiedFile by UpdateMode, which the starting call sets once Download has returned. Both
// look again after a pause while the file is absent, and otherwise go back to utReady and wait for
// the next signal.
std::int32_t NumberLine(const AnsiString& Text) {
  const auto value = TryStrToInt64(Text);
  if (!value || *value < INT32_MIN || *value > INT32_MAX) throw Exception("'" + Text + "' is not a valid integer value");
  return static_cast<std::int32_t>(*value);
}

// A folder of that name does not count, and a file system error reads as absent instead of
// raising.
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

// Lines that are no known tag are skipped, a repeated tag overwrites the earlier value, and a tag
// on the last line has no value and is ignored.
TReleaseInfo ReadReleaseInfo(const std::vector<AnsiString>& Lines) {
  TReleaseInfo info;
  // The keys are upper case because they are compared with the upper-cased line; the values point
  // into info, which is filled in place.
  const std::map<AnsiString, std::int32_t*> numbers = {
      {"#VERSION", &info.Version}, {"#SUBVERSION", &info.SubVersion}, {"#BUILDDATE", &info.BuildDate}};
  const std::map<AnsiString, AnsiString*> texts = {{"#PROGRAMNAME", &info.ProgramName},
                                                   {"#DOWNLOADLINK", &info.DownloadLink},
                                                   {"#DOWNLOADFILE", &info.DownloadFile},
                                                   {"#SERVERKEYINFO", &info.ServerKey}};
  std::size_t i = 0;
  // Each pass reads one line as a tag and a known tag takes its value along: "#Version", "7" sets
  // Version to 7 and moves i from 0 to 2. Values and release notes do not count towards the limit.
  for (int tags = 0; i < Lines.size() && tags < MaxReleaseInfoTagLines; ++tags) {
    const AnsiString& line = Lines[i++];
    const AnsiString tag = UpperCaseAnsi(line);
    const bool hasValue = i < Lines.size();
    if (line == "#FileVersion" && hasValue) {
      NumberLine(Lines[i++]);  // the file's format version: read, no further effect
    } else if (auto n = numbers.find(tag); n != numbers.end() && hasValue) {
      *n->second = NumberLine(Lines[i++]);
    } else if (auto t = texts.find(tag); t != texts.end() && hasValue) {
      *t->second = Lines[i++];
    } else if (tag == "#BEGINOFRELEASEINFO") {
      // Without the end line, the rest of the file becomes release notes.
      for (; i < Lines.size() && Lines[i] != "#ENDOFRELEASEINFO"; ++i) info.ReleaseNotes.push_back(Lines[i]);
      if (i < Lines.size()) ++i;
    }
  }
  return info;
}

// A later field counts only when those before it are equal: 7.2 beats 7.1 whatever the build
// dates. Equal releases are not newer, and a number the server left out is -1 and loses to any
// real one.
bool ServerReleaseIsNewer(const TRelease& Server, const TRelease& Running) {
  if (Server.Version != Running.Version) return Server.Version > Running.Version;
  if (Server.SubVersion != Running.SubVersion) return Server.SubVersion > Running.SubVersion;
  return Server.BuildDate > Running.BuildDate;
}

TUpdateChecks::TUpdateChecks(AnsiString ServerURL, const TRelease& Running, WideString InfoFileName)
    : FServerURL(std::move(ServerURL)), FRunning(Running), FInfoFileName(std::move(InfoFileName)) {
  DownloadURL.OnDownloadProgress = [this](std::uint64_t P, std::uint64_t M, TURLDownloadStatus S,
                                          const std::string& T, bool& C) { DownloadProgress(P, M, S, T, C); };
  UpdateTask = std::make_unique<TMxTask>("UpdateTask");
  UpdateTask->OnExecute = [this](TMxTask* Task) { UpdateTaskExecute(Task); };
  UpdateTask->Start();
  UpdateSignal.SetReady(false);
  // Without a time-out the task sleeps until a download ends.
  UpdateTask->WaitFor(&UpdateSignal, MxNoTimeout);
}

void TUpdateChecks::Download(const AnsiString& URL, const WideString& Target) {
  DownloadURL.URL = URL;
  DownloadURL.Filename = ResolvePath(Target).string();
  DownloadURL.ExecuteTarget();
}

void TUpdateChecks::CheckServerForSoftwareUpdates() {
  try {
    // Raised so that a missing server takes the same way as a failed download: a log line and no
    // message.
    if (FServerURL.empty()) throw Exception("no update server is configured");
    Download(FServerURL + "/vorlixtalk7releaseinfo.txt", FInfoFileName);
    // Set after the download, so one that raises leaves the mode as it was.
    UpdateMode = 1;
  } catch (const std::exception& e) {
    LogWarning(std::string("Update check: ") + e.what());
  }
}

void TUpdateChecks::UserCheckServerForSoftwareUpdates() {
  UserCheckForSoftwareUpdate = true;
  CheckServerForSoftwareUpdates();
}

// A download that raises shows the message and drops CallBack uncalled; otherwise CheckCopiedFile
// calls it.
void TUpdateChecks::CopyMotorFileToTarget(const AnsiString& Source, const WideString& Destination,
                                          std::function<void(bool)> CallBack) {
  try {
    Download(Source, Destination);
    FDestinationADP = Destination;
    FCopyCounter = 0;
    CopyCallBack = std::move(CallBack);
    UpdateMode = 3;
  } catch (const std::exception& e) {
    LogWarning(std::string("Motor file copy: ") + e.what());
    ShowMessage(u"Error code 4D41494E");
  }
}

void TUpdateChecks::DownloadProgress(std::uint64_t, std::uint64_t, TURLDownloadStatus Status, const std::string&,
                                     bool&) {
  // Progress reports on the way are ignored; only the end of the data wakes the task.
  if (Status != dsEndDownloadData) return;
  if (UpdateState != utDownloadNewsImages) UpdateState = utWaitForInfoFile;
  UpdateSignal.SetReady(true);
}

void TUpdateChecks::WaitUntilSignalled(TMxTask* Task) { Task->WaitFor(&UpdateSignal, MxNoTimeout); }

void TUpdateChecks::UpdateTaskExecute(TMxTask* Task) {
  try {
    switch (UpdateState) {
      case utWaitForInfoFile:
        if (UpdateMode == 1)
          ReadInfoFile(Task);
        else if (UpdateMode == 3)
          CheckCopiedFile(Task);
        else {
          UpdateState = utReady;
          WaitUntilSignalled(Task);
        }
        break;
      default:
        UpdateState = utReady;
        WaitUntilSignalled(Task);
        break;
    }
  } catch (const std::exception& e) {
    // Reached, for one, when ReadReleaseInfo meets a bad number. The task is put back to waiting
    // before the message is shown.
    UpdateState = utReady;
    WaitUntilSignalled(Task);
    ShowMessage(Utf8ToWide(e.what()));
  }
  // The wait just set is on this signal and would end at once if it stayed ready.
  UpdateSignal.SetReady(false);
}

void TUpdateChecks::ReadInfoFile(TMxTask* Task) {
  // The state stays utWaitForInfoFile, so the next turn comes back here.
  if (!FileExists(FInfoFileName)) {
    Task->WaitFor(&UpdateSignal, UpdateFilePollMs);
    return;
  }
  // The file goes whatever its content: the next check fetches it anew.
  const std::vector<AnsiString> lines = LoadLines(FInfoFileName);
  std::error_code ec;
  std::filesystem::remove(ResolvePath(FInfoFileName), ec);
  UpdateState = utReady;
  WaitUntilSignalled(Task);
  FServerRelease = ReadReleaseInfo(lines);
  const TReleaseInfo& server = FServerRelease;
  if (ServerReleaseIsNewer({server.Version, server.SubVersion, server.BuildDate}, FRunning)) {
    if (OnNewerRelease)
      OnNewerRelease(server);
    else
      ShowMessage(AnsiToWide(server.ProgramName + " " + " is available"));
  } else if (UserCheckForSoftwareUpdate) {
    ShowMessage(u"Vorlix-Talk is up-to-date!");
  }
  // Cleared after each answer, so a later check the user did not ask for stays silent when nothing
  // is newer.
  UserCheckForSoftwareUpdate = false;
}

void TUpdateChecks::CheckCopiedFile(TMxTask* Task) {
  const bool arrived = FileExists(FDestinationADP);
  // The count goes up only on a look that finds nothing. With 20 looks, the first 19 each wait
  // 1000 ms and the 20th reports false, some 19 seconds after the first.
  if (!arrived && ++FCopyCounter < MotorFileChecks) {
    Task->WaitFor(&UpdateSignal, UpdateFilePollMs);
    return;
  }
  UpdateState = utReady;
  WaitUntilSignalled(Task);
  // Emptied before the call, so it runs once and a callback stored meanwhile is not lost.
  if (auto callBack = std::exchange(CopyCallBack, nullptr)) callBack(arrived);
}

}  // namespace vt
