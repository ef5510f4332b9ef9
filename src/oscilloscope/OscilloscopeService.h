// TOsciService: the device service "OsciService", one per device: the drive's
// oscilloscope descriptor, the list of recordings with their tree nodes below the
// service's, and the client protocol through which one recording at a time becomes the
// current client. An offline device's service starts with the default descriptor and the
// recordings of "Configurations\VXC\Default.vxc2"; a drive's first reads back what its
// oscilloscope holds, then records for the current client (RecordingSequence.cpp: one
// scope telegram or block upload per step of the worker task, its answer choosing the
// next step).
//
// Threads: the GUI thread only (the worker task "OscilloscopeService" runs on the main
// scheduler).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/DeviceService.h"
#include "oscilloscope/ScopeTelegrams.h"
#include "runtime/tasks/Services.h"
#include "runtime/tasks/Tasks.h"
#include "sl/values/Dictionary.h"
#include "variables/RecordingTargets.h"

namespace vt {

class TBasicTalkService;
class TChanData;
class TChannelSettings;
class TGeneralSettings;
class TTriggerSettings;
class TCustomPattern;
class TBlockReader;
class TBlockTransfer;
class TOsciClient;
class TOsciDataInterface;
class TScopeServiceCollection;
class TTalkActor;
class TModuleService;
class TParameterService;
class TVariableService;

// The drive's oscilloscope (get 21h and the address field size).
struct TOsciDescription {
  std::int32_t AddrRes = 0;   // bytes of a buffer address
  double IncrTime = 0;        // seconds
  std::int32_t MaxBufSize = 0;  // bytes of the sample buffer
  std::int32_t ChanCount = 0;
  std::int32_t TrigChanCount = 0;
};

enum TOsciChangeInfo : std::uint8_t { osiAdded, osiRemoved, osiChanged };

// The descriptor of an offline device, which has no drive to ask.
TOsciDescription OfflineOsciDescription();

class TOsciService : public TDeviceService, public TRecordingTargets {
 public:
  enum TWorkState : std::uint8_t {
    wsReady, wsReset, wsStarting, wsServiceVersion, wsReadOsciDescr, wsGetChSampleUPID, wsGetNumOfSamples,
    wsGetSamplingMode, wsGetTrigChUPID, wsGetTrigMode, wsCheckDataValidityByLogin, wsInitDone, wsAbort,
    wsSetNotMode, wsSetNotModeBefStart, wsSetSampMode, wsSetNumOfSamp, wsSetSyncTrigTime, wsSetTrigMode,
    wsTriggerSetMode, wsSetChMode, wsSetChSampleAddr, wsEnableTrigger, wsGetSampleFrequency,
    wsReadOsciDescrBeforeStart, wsCheckDataValidity, wsGetChanStartAddr, wsGetFirstValuePos, wsGetTriggerPos,
    wsGetSampledSize, wsWaitBeforePolling, wsPreviewFunctionSend, wsPreviewFunctionRec, wsWaitEndOfSamp,
    wsGetDriveTimeRequest, wsGetDriveTime, wsReadData, wsReadTrigger, wsCheckRecordingKept
  };

  TOsciService(TDevice* AOwner, TSLDictionary* AProfDict);
  ~TOsciService() override;

  const char* ClassName() const override { return "TOsciService"; }

  // Waits for the talk, status, module, variable, parameter and unit services; a module
  // that switches the service off disables it. "OsciInfo" adjusts the program's default
  // settings; an offline device then starts with the default descriptor and recordings.
  void StartUp(bool& Wait) override;
  void ShutDown(bool& Wait) override;
  void Kill() override { SetServiceStatus(dsStopped); }

  // ---- The client protocol (each refusal is shown as the "Error code" box) ----
  void ClientConnect(TOsciClient* Client);
  void ClientDisconnect(TOsciClient* Client);
  void ClientRequest(TOsciClient* Client);
  void ClientRelease(TOsciClient* Client);
  TOsciClient* CurrentClient() const { return FCurrentClient; }

  // ---- Recording control (the current recording's task) ----
  void Start();
  // A continuous recording ends after its next upload, also when stopped before its
  // first round has set its mode.
  void Stop() {
    FStopRequest = true;
    ContinuousMode = false;
  }
  // Idle: the abort command goes at once; running: after the next answer.
  void Abort();
  TWorkState GetWorkState() const { return WorkState; }
  std::uint16_t OsciProtVersion() const { return static_cast<std::uint16_t>(FOsciProtVersion); }

  // ---- Computed channels and the synchronised trigger (MathChannels.cpp) ----
  // Channel Index of the recording from its math settings M: the sum, difference or
  // product of two other channels, or a ghost of another recording's channel. An operand
  // outside the lists computes nothing (the "Error code" box).
  void WorkwithMathChannel(TOsciClient& OsciClient, TChannelSettings& M, std::int32_t Index);
  // Every computed channel of the edited settings, made active and computed.
  void RecalcMathChannels(TOsciClient& OsciClient);
  // Set 04h with the device manager's trigger time in this drive's ticks; none when it
  // cannot be worked out.
  std::optional<std::string> SendSyncTrigerTime() const;
  // The math functions by their codes.
  const std::vector<std::string>& MathFunctions() const { return FMathFunctions; }

  // ---- The recordings ----
  // A recording of a unique name from Dict (a recording file's or configuration item's
  // data; defaults for what it lacks); none when it fails. FitSamples: the answer whether
  // its samples are fitted to this drive, asked already (see LoadedOfAnotherDriveType).
  TOsciClient* AddClient(std::string ClientName, const TSLNamedCollection* Dict, bool Import,
                         std::optional<bool> FitSamples = std::nullopt);
  // Whether the configuration loaded last is another drive type's: the samples of the
  // recordings made then may be fitted to this drive.
  bool LoadedOfAnotherDriveType() const;
  // The "Oscilloscope" items of the data folder's "Default.vxc2"; without the file an
  // empty list gets one recording "Default". False when the file is missing or unread.
  bool AddClientWithCheckForDefault();
  TOsciClient* DuplicateClient(TOsciClient* Client);
  // A copy of Plot1 whose channels 5 to 8 are Plot2's channels 1 to 4, drawn earlier by
  // DifferenceMs; none when it fails. The window asks for the time before: the service asks
  // nothing while it holds the recordings.
  TOsciClient* ComparePlotClient(TOsciClient* Plot1, TOsciClient* Plot2, double DifferenceMs);
  void RemoveClientAt(int Index);
  void SetClientName(std::string Name, int Index);
  void SetClientComment(const std::string& Comment, int Index);
  int GetClientsCount() const { return static_cast<int>(ClientList.size()); }
  int GetClientIndex(const std::string& Name) const;  // -1 when absent
  TOsciClient* GetClient(int Index) const;            // none outside the list
  // The recordings by name, each channel by its variable's caption.
  std::vector<TRecordingChannels> RecordingChannels() const override;
  // Puts Var on a channel of a recording, switched on, as the variable list hands it over.
  void PutOnChannel(const std::string& Recording, int Channel, const TVarItem& Var) override;
  // A connected recording's node below the service's, and the list's news; its
  // disconnection removes the node.
  void Publish(TOsciClient* Client);
  void ProviderUpdateDone();
  // The recording dictionary of a configuration item: texts, settings, this drive's
  // descriptor and the decoded samples of the channels that are on.
  TRef<TSLDictionary> ClientDictionary(const TOsciClient& Client) const;

  // ---- The descriptor ----
  double GetIncrTime() const { return FOsciDescr.IncrTime; }
  std::int32_t GetAddrRes() const { return FOsciDescr.AddrRes; }
  std::int32_t GetTotBufSize() const { return FOsciDescr.MaxBufSize; }
  std::int32_t GetNumOfChan() const { return FOsciDescr.ChanCount; }
  std::int32_t GetNumOfTrigChan() const { return FOsciDescr.TrigChanCount; }

  TOsciDataInterface& DataInterface() { return *FDataInterface; }
  TVariableService* VariableService() const { return FVariableService; }
  TParameterService* ParameterService() const { return FParameterService; }
  TModuleService* ModuleService() const { return FModuleService; }
  TSLDictionary* SettingsDict() const { return FSettingsDict.get(); }
  TServiceProvider& Provider() { return FServiceProvider; }
  std::uint8_t ChangeInfo() const { return FOsciChangeInfoSet; }

  bool FirstFlag = false;
  // The graph window's: the next status poll may send the synchronised trigger time.
  bool FSendSyncTrigFlag = false;
  // Set once the start command went out (a configuration's moves wait for it).
  bool FOsciWriteDownFlag = false;
  bool FPermitPreviewFlag = false;
  // The pause between two status polls while a recording runs (a test shortens it).
  std::int64_t FPollPauseMs = 500;
  // The recording whose graph window was shown last (none once it is disconnected), and
  // how many windows show one.
  TOsciClient* FActiveClient = nullptr;
  std::int32_t FWindowCounter = 0;
  // The graph windows' curves: pen width in 0.01 mm (40 while 0), and lines (0), dots
  // (1) or both (2).
  std::int32_t FGraphThickness = 0;
  std::int32_t FDotLineStatus = 0;

 private:
  struct TClientEntry {
    std::string Name;
    TOsciClient* Client;
    TModelItem* Model = nullptr;  // the node of a recording the service made
  };

  bool SiblingsStarted() const;
  void StartOffline();
  // The recording's settings from Dict, each missing one the defaults.
  void ReadClientSettings(TOsciClient& Client, const TSLNamedCollection* Dict, std::optional<bool> FitSamples);
  // Named, connected, timed and in the tree: the end of every way a recording is made.
  TOsciClient* Adopt(std::unique_ptr<TOsciClient> Client, bool Import);
  // Frees a half-made recording (nothing for none).
  void ForgetClient(TOsciClient* Client);
  void AddDefaultFileItems(const TSLNamedCollection& File);
  // ---- The recording sequence (RecordingSequence.cpp) ----
  void StartOnline();
  void Execute(TMxTask* Sender);
  void Step();
  void StartUpStep();
  void RecordingStep();
  void UploadStep();
  // False while a "Change" trigger's level is still being read; the step runs again.
  bool ChangeLevelRead(TTriggerSettings& Trigger);
  void GetRequest(const std::string& Payload);
  void SetRequest(const std::string& Payload);
  void ActRequest(const std::string& Payload);
  void Send(const TCustomPattern* Pattern, const std::string& Payload, bool Read);
  // The bytes of channel C that the upload reads: its samples, in whole data words; 0 for
  // a channel that is not read.
  std::int32_t ChannelUploadBytes(int C) const;
  // Raises when the channels' samples exceed the drive's buffer: they would be read from
  // beyond it.
  void CheckBufferHolds(const TGeneralSettings& Settings) const;
  // A channel's upload goes one block at a time, so that it shows its progress and an
  // abort ends it at the next block.
  void ReadBlockData(std::uint32_t Address, std::int32_t Size);
  void ReadNextBlock();
  // The channel's samples from the bytes read, the drive's ring buffer unrolled.
  void TakeChannelData();
  // An abort during the upload: what was read is no recording and is dropped.
  void DiscardUpload();
  // The answer a shut-down waited for: the service stops, the recording is released.
  bool StoppedForShutDown();
  void OsciReadResponse(TTalkActor* A);
  void OsciWriteResponse(TTalkActor* A);
  void BlockReaderResponse(TBlockTransfer* Sender);
  // The answer to the get request of the state; raises for a short one.
  void EvaluateRead(const std::string& Data);
  void EvaluateStartUpRead(const std::string& Data);
  void EvaluateRecordingRead(const std::string& Data);
  void ChannelUPIDsRead(const std::string& Data);
  void TimingRead(const std::string& Data);
  void TriggersRead(const std::string& Data);
  void LoginStatusRead(const std::string& Data);
  void DescriptorRead(const std::string& Data, bool AtStartUp);
  void PollRead(const std::string& Data);
  void ValidityRead(const std::string& Data);
  void IncrTimeRead(const std::string& Data);
  // The status named the recording that is uploaded (its flags and the drive time it
  // ended at); a later one must name it still.
  void HoldRecording(const TScopeStatus& Status) { FHeldRecording = Status; }
  // Raises when the drive no longer holds it: restarted, or recording anew.
  void CheckRecordingKept(const TScopeStatus& Status) const;
  // Payload, its fields kept in Kept: the read-back after the recording finds them again.
  static const std::string& Sent(std::string& Kept, const std::string& Payload);
  // Raises when the read-back after a recording (not the start-up's) answers other than
  // Sent: the drive restarted meanwhile and recorded with its own settings.
  void CheckDriveHolds(const std::string& Sent, const std::string& Data) const;
  // The read-back that follows a recording the drive holds (the start-up's steps 4 to 8).
  void GrantDrive();
  void UnknownVersion();
  // The end of a recording: its state, text and notice, released; wsReady.
  void EndRecording(std::int32_t Notify);
  // The provider's updates this sequence began: every way a recording ends closes them,
  // else the clients are never told of data again.
  void BeginProviderUpdate();
  void EndProviderUpdate();
  void FinishRecording();
  // The start-up's end: the default recordings, dsStarted.
  void StartedOnce();
  void StartedAfterReadBack();
  void Failed(const std::string& Message);
  // ---- The variable service's client (DriveTime.cpp) ----
  void ConnectVariableClient();
  void VariableClientExecute(TServiceClient* Client);
  void VariableClientUpdate(TServiceClient* Client);
  // The sampling date of the stored recording from the drive's hour and millisecond
  // counters now and at the recording.
  void TakeDriveTime();
  // ---- The preview (Preview.cpp) ----
  // The current recording's "Preview" section from its channels' variables, when it
  // has the preview ticked, records for 10 s or more and the drive offers it; every
  // pause between status polls alternates with a preview read from then on.
  void InitOsciPreview();
  void FillPreviewSection(TOsciClient& Client);
  // The variable client's turn: one read of the "Preview" section.
  void RequestPreviewRead();
  // The values read go to the recording, then the status is polled again.
  void TakePreviewValues(TOsciClient& Client);
  void Ghost(TChanData& T, TChannelSettings& M);
  // The computed channels of the active settings, after an upload.
  void ComputeMathChannels(TOsciClient& OsciClient);
  void Wake() { WorkSignal.SetReady(true); }
  std::vector<std::string> ClientNames() const;
  void Changed(TOsciChangeInfo Info) { FOsciChangeInfoSet |= 1u << Info; }

  TDeviceService* FTalkService = nullptr;
  TDeviceService* FStatusService = nullptr;
  TVariableService* FVariableService = nullptr;
  TModuleService* FModuleService = nullptr;
  TDeviceService* FUnitService = nullptr;
  TParameterService* FParameterService = nullptr;
  std::unique_ptr<TOsciDataInterface> FDataInterface;
  bool FDataInterfaceRegistered = false;
  std::uint8_t FOsciChangeInfoSet = 0;
  std::vector<TClientEntry> ClientList;
  // The recordings the service made; other owners' recordings may connect too.
  std::vector<std::unique_ptr<TOsciClient>> FOwnedClients;
  TOsciClient* FCurrentClient = nullptr;
  TWorkState WorkState = wsReady;
  std::unique_ptr<TScopeServiceCollection> FScopeService;
  std::unique_ptr<TTalkActor> Actor;
  const TCustomPattern* FSentPattern = nullptr;  // the pattern of the request on its way
  std::unique_ptr<TBlockReader> BlockReader;
  // The channel being uploaded: its start, its size and the bytes read so far; the bytes
  // of the whole upload and those read, for its progress.
  std::uint32_t FUploadAddress = 0, FUploadSize = 0;
  std::string FUploadData;
  std::int64_t FUploadTotal = 0, FUploadDone = 0;
  bool ReadDataByLogin = false;
  std::uint8_t TrigSwitches = 0;
  std::int32_t FOsciProtVersion = 0;
  std::int32_t PointerIndex = 0;
  std::int32_t ValidityCounter = 0;
  std::int32_t FDriveHour = 0, FDriveSecond = 0;
  std::int32_t FDriveHourAct = 0, FDriveSecondAct = 0;
  bool FTriggerOccured = false;
  int FOpenUpdates = 0;
  std::int32_t FFirstValuePos = 0, FTriggerPos = 0, FSampledSize = 0;
  TScopeStatus FHeldRecording;
  // A channel of the recording now uploaded replaced the one before: a round that fails
  // from then on leaves the recording not valid.
  bool FRoundTaken = false;
  bool FSamplingEnded = false;  // the polls saw the recording end: its data are due
  std::string FSentTiming, FSentSamples, FSentSwitches;  // the fields of set 02h, 03h and 01h
  bool AbortRequest = false;
  bool ContinuousMode = false;
  bool FStopRequest = false;  // from Stop until the next Start
  bool FShutDownRequest = false;
  bool FPreviewFlag = false;
  std::unique_ptr<TServiceClient> FVariableClient;
  bool FChangeFlag = false;
  std::int64_t FChangeDeadline = 0;
  const std::vector<std::string> FMathFunctions{"Addition", "Subtraction", "Product", "Ghost"};
  TRef<TSLDictionary> FSettingsDict;
  TOsciDescription FOsciDescr;
  TServiceProvider FServiceProvider;
  TMxSignal WorkSignal;
  // Last: the task goes first.
  TMxTask WorkTask;
};

// Set 04h for the global trigger time High × 2^32 + Low (Low unsigned) in the ticks of a
// drive with these parameters (2060, 2061 offset, 2062 factor in millionths, 11.111111
// without it); none when it cannot be worked out.
std::optional<std::string> SyncTriggerPayload(std::uint32_t GlobalLow, std::int32_t GlobalHigh,
                                              const TParameterService* Parameters);

// Where the sample in buffer slot Slot of a drive's ring goes in time order: the oldest,
// at FirstValuePos, comes first.
std::int32_t UnrolledIndex(std::int32_t Slot, std::int32_t FirstValuePos, std::int32_t SampledSize);

// The names' rules of the recordings list.
// S without its " (n)" number (digits in brackets at its very end), else S without
// trailing blanks.
std::string SearchBaseName(const std::string& S);
// Name made unique against Names: its base when free, else base " (2)", " (3)", ...;
// "Untitled" for an empty name.
void ReadjustSettingsName(std::string& Name, const std::vector<std::string>& Names);
// The unsigned little-endian value of Len bytes at the 1-based Pos, as a signed 32-bit
// number; Pos moves past them.
std::int32_t StrToVal(const std::string& S, std::int32_t& Pos, std::int32_t Len);

}  // namespace vt
