// TOsciClient: one recording of a drive's oscilloscope, its settings (edited and
// active), channels of samples, comment and sampling date, and its link to the device's
// oscilloscope service: connected to it, the recording asks to become the service's
// current client, which the service's access signal tells it. Also the timing values derived from the settings, the
// preview feed and the copy of another recording's samples.
//
// Threads: the GUI thread only (windows, the recording's task and the service's tasks all
// run on the main scheduler).
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oscilloscope/ChannelData.h"
#include "oscilloscope/DisplaySettings.h"
#include "oscilloscope/PrintSettings.h"
#include "oscilloscope/RecordingSettings.h"
#include "runtime/objects/FreedNotice.h"
#include "runtime/tasks/Tasks.h"

class QDateTime;

namespace vt {

class TDirItem;
class TVarItem;
class TSLStorageObject;
class TOsciService;

enum TClientState : std::uint8_t { csReady, csWaitForSrv, csStart, csStop, csAbort };

// What the recording tells its owner: 0 started, 1 aborted or ended without data, 2 new
// data complete.
using PNotifyAction = std::function<void(std::int32_t Value)>;

// The message box every refused or failed recording and service operation shows.
inline constexpr const char16_t* OsciErrorText = u"Error code 4F534349";

// Whether the samples of a recording of another drive type's configuration are fitted
// to this drive: the user's answer.
bool AskToFitSamples();

class TOsciClient {
 public:
  using TNoticedAs = TOsciClient;  // the freed notice it tells (LookAgain.h)
  // Unconnected; the edited settings from the service's "GeneralSettings", the active
  // ones the defaults; the variable section "Preview" made when missing.
  explicit TOsciClient(TOsciService* Service);
  // Tells the watchers (TFreedNotice): the windows that show a recording let go of it as it
  // is freed, wherever that happens (a removal from the list, a log-out, the tuning's end).
  // Then releases the service when current, disconnects when connected.
  virtual ~TOsciClient();
  TOsciClient(const TOsciClient&) = delete;
  TOsciClient& operator=(const TOsciClient&) = delete;

  const char* ClassName() const { return "TOsciClient"; }

  // Each of these reports a refusal or failure in the "Error code" box and returns.
  void Connect(TOsciService* Service, bool Import);
  void Disconnect();
  bool Connected() const { return FOsciService != nullptr; }
  void Request();
  void Release();
  // Asks the service for the drive; the recording starts when it becomes current (0 to
  // the notice then).
  void Start();
  // A continuous recording ends after its next upload; one still waiting for the drive
  // after its first.
  void Stop();
  // The current recording: the service aborts it; one that waits for the service gives
  // up its request (1 to the notice).
  void Abort();
  void SetAccessSignal();
  void ClrAccessSignal();
  bool IsCurrentClient() const { return AccessSignal.Ready(); }
  int GetChanCount() const { return static_cast<int>(ChannelLst.size()); }
  // None (and the box) for an index outside the channels.
  std::shared_ptr<TChanData> GetChannel(int Index) const;
  void SetChannel(int Index, std::shared_ptr<TChanData> Channel);
  void SetComment(const std::string& Value) { FComment = Value; }
  // Makes the edited settings active and gives the channels their descriptions.
  void SaveActSetInfo();
  // After loading settings of another drive type: offers to fit the samples to the drive.
  // Fit: the answer asked already; none: the question is asked once the step that adds
  // the recording has ended, the samples fitted then while the recording is still there.
  void SetSamplesCorrect(TOsciService* Service, std::optional<bool> Fit);
  // Feeds the "Preview" section's values into the channels; FirstFlag starts them afresh.
  void SetPreviewData(bool FirstFlag);
  // Copies Client's samples into the channels of the same index.
  void ImportData(const TOsciClient& Client);

  // Drive increments per sample (1 where the settings give none: fewer than 2 samples, no
  // time); raise on an unconnected recording.
  std::int32_t GetSamplePeriods();
  double GetSampleTime();  // seconds
  // Sample 0's offset from the trigger in sample periods: negative for a pretrigger.
  std::int32_t GetDelayPeriods();

  virtual void AccessReady();

  // ---- Recording files (each failure shows the "Error code" box) ----
  // The ".vxo" data: comment, date, active and display settings, the decoded samples of
  // the channels that are on; the caller names and stores the object.
  void ExportDataToFile(TSLStorageObject* SLObj) const;
  // Reads them back (as the edited settings, made active) and marks the data valid; a
  // file that cannot be read whole leaves the recording as it was.
  void ImportDataFromFile(TSLStorageObject* SLObj);
  // FileName becomes the CSV table of the channels that are on, Windows-1252, CR LF, ","
  // after each field; a failure shows its message and leaves an existing file as it was.
  void ExportDataToCSVFile(const std::filesystem::path& FileName) const;

  std::string FName;
  bool FCursor1Enable = false, FCursor2Enable = false;
  double FCursor1TimePosition = 0, FCursor2TimePosition = 0;
  double FCursor1TimePosOld = 0, FCursor2TimePosOld = 0;
  bool FPreviewActive = false;
  bool FPreviewActiveCheckBox = false;
  std::int32_t FPreviewValueCounter = 0;
  bool FWarningBar = false;
  std::uint8_t EndFlag = 0;
  // The drive's "Preview" section; none once it is freed (its drive logged out).
  TFreedPtr<TDirItem> PreviewDict;
  std::int32_t RunStateCounter = 0;
  std::unique_ptr<TGeneralSettings> FActGeneralSettings;
  std::unique_ptr<TGeneralSettings> FGeneralSettings;
  std::unique_ptr<TDisplaySettings> FDisplaySettings;
  std::unique_ptr<TPrintSettings> FPrintSettings;
  double FStartTime = 0;  // seconds of sample 0 after the trigger
  bool FValidData = false;
  bool FDataChanged = false;
  std::string FStatusInfo;
  std::string FComment;
  std::string FSamplingDate;
  // Shared: a comparison holds the channels of the recordings it compares.
  std::vector<std::shared_ptr<TChanData>> ChannelLst;
  TOsciService* FOsciService = nullptr;
  bool RequestFlag = false;
  std::function<void(TOsciClient* Sender)> FOnAccessReady;
  PNotifyAction FOnNotifyAction;
  TClientState ClientState = csReady;
  bool FOsciReadFlag = false;
  // Percent of the upload's bytes read, while FOsciReadFlag is set.
  std::int32_t FReadProgress = 0;

 private:
  void DoConnect(TOsciService* Service, bool Import);
  void ResolveChannels();
  void ResolveTriggers();
  // SetSamplesCorrect's answer Yes: the samples the drive's buffer holds for the channels on.
  void FitSamples(TOsciService& Service);
  void SamplesNotFitted(TOsciService& Service, const std::exception& E);
  // k of the active settings: round(RecTime / ((NrOfSamples − 1) × t)); none where the
  // settings give no such number.
  std::optional<std::int64_t> IncrementsPerSample(double IncrTime) const;
  double ServiceIncrTime() const;
  // The channels a CSV table shows: on in the active settings, within the drive's
  // channels; the header and the rows take the same ones.
  std::vector<int> CsvChannels() const;
  // ImportDataFromFile's steps; raises at the first failure, leaving what it read so far.
  void ReadRecordingFile(TSLStorageObject& SLObj);

  // The recording's task "OsciClient": starts the recording when the service grants it,
  // or ends a request that was aborted before.
  void OsciClientExecute(TMxTask* Sender);
  void RunPending();

  TMxSignal AccessSignal;
  TMxSignal ClientSignal;  // wakes the task
  bool FStartPending = false;
  bool FAbortPending = false;
  bool FStopPending = false;  // stopped while waiting for the drive
  // Last: the task goes first.
  TMxTask ClientTask;
};

// A recording's sampling date: the user's date and time of the moment.
std::string SamplingDateText(const QDateTime& Time);

// A channel or trigger setting that samples Var: its section, name, source, UPIDs,
// address, scaling, unit, type and size, as the settings window gives them.
void SetChannelVariable(TChannelSettings& Setting, const TVarItem& Var);
void SetTriggerVariable(TTriggerSettings& Setting, const TVarItem& Var);

// Runs Operation; an exception is logged and shown as the "Error code" box.
void OsciGuarded(const char* Where, const std::function<void()>& Operation);

}  // namespace vt
