// The recording sequence of the oscilloscope service: the worker task's steps, each
// sending at most one scope telegram or starting one block upload, and the three answer
// handlers that evaluate the answers and choose the next step. See OscilloscopeService.h.
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkActor.h"
#include "comm/client/TalkClient.h"
#include "comm/client/TelegramPatterns.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/services/BlockTransfer.h"
#include "oscilloscope/OscilloscopeLimits.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/ScopeTelegrams.h"
#include "oscilloscope/SettingsValues.h"
#include "parameters/service/ParameterService.h"
#include "platform/DateTime.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "platform/TextConversion.h"
#include "runtime/coding/Rounding.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/tasks/TickTimer.h"
#include "sl/values/Arrays.h"
#include "sl/values/Scalars.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// Drives the scope as a state machine held in WorkState: each pass of Execute takes one step, and
// the answer to its telegram or block read stores the result, picks the next state and wakes the
// task again. A start-up reads back what the drive already holds; a recording resets the drive,
// sends the settings, starts, polls until sampling ends and then goes through part of the same
// read-back before the upload. ReadDataByLogin tells the two uses apart. PointerIndex is shared by
// the trigger, channel, address and upload loops, so it has to be zero before each begins. Errors
// end in Failed or EndRecording, which free the drive for the next recording.
const char* const SequenceReadyText = "Ready";
const char* const ReadOutName = "Read out";
const char16_t* const UserSection = u"User Defined";
constexpr double NanoSeconds = 1e-9;
constexpr double SecondsPerMs = 0.001;
// Compared with a UPID before any lookup: a channel or trigger that carries it has no variable.
constexpr std::uint16_t NotSampled = 0xFFFF;
const char* const ChangeEvent = "Change";
const char* const SettingsLostText =
    "The drive's oscilloscope does not hold the settings it was sent (it restarted): the recording is not valid.";
const char* const RecordingLostText =
    "The drive no longer holds the recording (it restarted or recorded anew): the recording is not valid.";
constexpr std::int32_t NotEqualEvent = 10;
constexpr std::int32_t ChangeDone = 1000;  // the change counter once the level is read
constexpr std::int64_t ChangeReadMs = 1000;

[[noreturn]] void Short(const char* What) { throw Exception(std::string("TOsciService: short answer to ") + What); }

template <class T>
T Need(const std::optional<T>& Value, const char* What) {
  // Short does not return, so the dereference below is reached only with a value. What names the
  // telegram in the error text.
  if (!Value) Short(What);
  return *Value;
}

// The scope versions that read the increment time (get 26) before an upload.
bool ReadsIncrTimeFirst(std::int32_t V) {
  return V == 0x15 || (V >= 0x22 && V <= 0x24) || (V >= 0x31 && V <= ScopeVersionLast30) || V == ScopeVersion40;
}

// The steps that read back what the drive's oscilloscope holds.
bool IsStartUpState(TOsciService::TWorkState State) {
  // Rests on the order of TWorkState: a state placed between these two counts as start-up, both
  // when its step is taken and when its answer is evaluated.
  return State >= TOsciService::wsServiceVersion && State <= TOsciService::wsCheckDataValidityByLogin;
}

// Checked once the descriptor is read; any other version switches the service off in
// UnknownVersion.
bool AcceptedVersion(std::int32_t V) { return (V >= ScopeClass30 && V <= ScopeVersionLast30) || V == ScopeVersion40; }

TSLNamedCollection& General(TSLDictionary& Settings) {
  return *CheckedCast<TSLNamedCollection>(Settings.GetObjWithName(u"GeneralSettings"));
}

// The entries of the settings array ListName, at least Count dictionaries.
TSLCollection& SettingsList(TSLNamedCollection& General, const char16_t* ListName, int Count) {
  // The list is created when missing and then only grows, so entries beyond Count stay as they are
  // and EntryAt can be used for each index below Count.
  if (!General.NameExists(ListName)) PutObject(General, ListName, MakeRef<TSLArray>().get());
  auto& list = *CheckedCast<TSLCollection>(General.GetObjWithName(ListName));
  while (list.GetCount() < Count) list.AddObject(MakeRef<TSLDictionary>().get());
  return list;
}

TSLNamedCollection& EntryAt(TSLCollection& List, int Index) {
  return *CheckedCast<TSLNamedCollection>(List.GetObjAtIndex(Index));
}

// Bytes one sample period takes over the enabled channels: two channels on with variables of 2 and
// 4 bytes give 6. Channels beyond either count add nothing.
std::int32_t EnabledChannelBytes(const TGeneralSettings& Settings, int Channels) {
  std::int32_t bytes = 0;
  for (int i = 0; i < std::min(Channels, Settings.GetChanSetCount()); ++i)
    if (Settings.GetChannelSettings(i).FChannelOn) bytes += Settings.GetChannelSettings(i).FVarSize;
  return bytes;
}

}  // namespace

// ---- Control ----

void TOsciService::StartOnline() {
  Actor = TalkClient()->GetActor();
  Actor->SetName("Osci Service Actor");
  // The callback is in place before the first step is woken, because an upload may already follow
  // from the start-up's read-back.
  BlockReader = std::make_unique<TBlockReader>();
  BlockReader->OnResponse = [this](TBlockTransfer* Sender) { BlockReaderResponse(Sender); };
  WorkState = wsServiceVersion;
  Wake();
}

// Clears what an earlier recording left, since an old abort or stop request would end this one at
// its first answers. The steps that follow need a current recording and throw without one.
void TOsciService::Start() {
  AbortRequest = false;
  FStopRequest = false;
  FTriggerOccured = false;
  WorkState = wsReset;
  Wake();
}

// The abort command goes out from here only when the sequence is idle. Otherwise an answer is
// still due, and its handler sees AbortRequest and turns to wsAbort, or drops the data if an
// upload is running. The flag is cleared when the abort command is answered.
void TOsciService::Abort() {
  if (WorkState == wsReady) {
    WorkState = wsAbort;
    Wake();
  }
  AbortRequest = true;
  ContinuousMode = false;
}

// ---- The steps ----

void TOsciService::Execute(TMxTask* Sender) {
  // Cleared before the step runs, so that a Wake from inside the step or from an answer stays set
  // and brings the next pass.
  WorkSignal.SetReady(false);
  if (WorkState == wsWaitBeforePolling) {
    // The pause between two status polls; the next pass polls again, every second one
    // after a preview read.
    if (FCurrentClient && FCurrentClient->FPreviewActive && std::exchange(FPreviewFlag, false)) {
      WorkState = wsPreviewFunctionSend;
      // Asked for before the pause, so the values have that time to arrive before
      // TakePreviewValues uses them.
      FVariableClient->Request();
    } else {
      WorkState = wsWaitEndOfSamp;
      FPreviewFlag = true;
    }
    // The new state is already set: the next pass comes when the pause is over, or sooner on a
    // Wake.
    return Sender->WaitFor(&WorkSignal, FPollPauseMs);
  }
  Sender->WaitFor(&WorkSignal, MxNoTimeout);
  try {
    Step();
  } catch (const std::exception& e) {
    // An exception may come from the middle of an upload; without this the recording would go on
    // showing read progress.
    if (FCurrentClient) FCurrentClient->FOsciReadFlag = false;
    Failed(e.what());
  }
}

void TOsciService::Step() {
  switch (WorkState) {
    case wsReady: {
      // While a recording is current no other is granted the drive; its Release makes room for the
      // next.
      if (FCurrentClient) return;
      // Requests are served in list order, not in the order they were made.
      const auto it = std::find_if(ClientList.begin(), ClientList.end(),
                                   [](const TClientEntry& e) { return e.Client->RequestFlag; });
      if (it == ClientList.end()) return;
      // Set before the signal, because the woken recording must already be the current one when it
      // calls back into the service.
      FCurrentClient = it->Client;
      return FCurrentClient->SetAccessSignal();
    }
    case wsInitDone: return StartedAfterReadBack();
    case wsAbort: return ActRequest(ScopeActPayload(saAbort));
    case wsGetDriveTimeRequest:
      BeginProviderUpdate();
      return FVariableClient->Request();
    case wsGetDriveTime:
      BeginProviderUpdate();
      WorkState = wsReadData;
      return Wake();
    case wsReadData:
    case wsGetChanStartAddr:
    case wsGetFirstValuePos:
    case wsGetTriggerPos:
    case wsGetSampledSize:
    case wsGetSampleFrequency:
    case wsCheckRecordingKept: return UploadStep();
    default:
      if (IsStartUpState(WorkState)) return StartUpStep();
      return RecordingStep();
  }
}

void TOsciService::StartUpStep() {
  switch (WorkState) {
    case wsServiceVersion: {
      auto* talk = static_cast<TBasicTalkService*>(FTalkService);
      // Built anew at each start-up from the protocol version now in use. It has to exist before
      // the first GetRequest, which takes its pattern from it.
      FScopeService = std::make_unique<TScopeServiceCollection>(talk, talk->ProtocolVersion());
      // A talk protocol without the scope telegrams: the drive has no oscilloscope we know.
      if (!FScopeService->HasPatterns()) return UnknownVersion();
      return GetRequest(ScopeGetPayload(sgVersion));
    }
    case wsReadOsciDescr:
      // From here the answers describe whatever the drive was doing before, so CheckDriveHolds
      // does not compare them with anything sent.
      ReadDataByLogin = true;
      return GetRequest(ScopeGetPayload(sgDescriptor));
    case wsGetChSampleUPID: return GetRequest(ScopeMaskPayload(sgChannelUPIDs, FOsciDescr.ChanCount));
    case wsGetNumOfSamples: return GetRequest(ScopeGetPayload(sgSamples));
    case wsGetSamplingMode: return GetRequest(ScopeGetPayload(sgTiming));
    case wsGetTrigMode: return GetRequest(ScopeGetPayload(sgTriggerSwitches));
    case wsGetTrigChUPID:
      SettingsList(General(*FSettingsDict), u"Triggers", FOsciDescr.TrigChanCount);
      return GetRequest(ScopeMaskPayload(sgTriggers, FOsciDescr.TrigChanCount));
    case wsCheckDataValidityByLogin: return GetRequest(ScopeGetPayload(sgStatus));
    default: return;
  }
}

void TOsciService::RecordingStep() {
  // The states below use the current recording's settings; only start-up steps, wsReady,
  // wsInitDone and the abort do without one.
  if (!FCurrentClient) throw Exception("TOsciService.Execute: no current recording");
  TOsciClient& client = *FCurrentClient;
  const TGeneralSettings& active = *client.FActGeneralSettings;
  const auto version = static_cast<std::uint16_t>(FOsciProtVersion);
  switch (WorkState) {
    case wsReset: return ActRequest(ScopeActPayload(saReset));
    case wsReadOsciDescrBeforeStart:
      // From here to the end of the recording, settings read back must match those sent.
      ReadDataByLogin = false;
      return GetRequest(ScopeGetPayload(sgDescriptor));
    case wsSetSampMode: {
      const std::string payload = TimingPayload(version, static_cast<std::uint32_t>(client.GetSamplePeriods()),
                                                client.GetDelayPeriods());
      // A write step names its successor before it sends: for most writes the answer handler only
      // wakes the task, so the next pass runs the state set here. The reset and the start are
      // moved on by the answer instead.
      WorkState = wsSetNumOfSamp;
      return SetRequest(Sent(FSentTiming, payload));
    }
    case wsSetNumOfSamp: {
      const std::string payload = SamplesPayload(active.FNrOfSamples);
      // Throws before the sample count is sent, so too large a recording never reaches the drive.
      CheckBufferHolds(active);
      WorkState = wsSetTrigMode;
      return SetRequest(Sent(FSentSamples, payload));
    }
    case wsSetTrigMode:
      // Worked out again in each cycle, since a continuous recording returns to this state. A stop
      // requested meanwhile makes the cycle that begins here the last.
      ContinuousMode = active.FAcqMode == amContinuous && !FStopRequest;
      PointerIndex = 0;
      if (active.FTrigCond != tcNone) {
        WorkState = wsTriggerSetMode;
        client.FStatusInfo = "Waiting for trigger";
      } else {
        // Without a trigger condition the definitions are skipped; the switches telegram below is
        // still sent, so the drive learns that no trigger applies.
        WorkState = wsSetChMode;
      }
      return SetRequest(Sent(FSentSwitches, TriggerSwitchesPayload(active.FTrigCond)));
    // One trigger a pass: with two trigger channels the first pass sends number 0 and stays here,
    // the second sends number 1, finds PointerIndex at 2 and moves on to the channels.
    case wsTriggerSetMode: {
      const int t = PointerIndex++;
      // Sent for a trigger the drive has but the settings do not, so a definition from an earlier
      // recording is not left standing.
      const TTriggerSettings none;
      if (t < active.GetTrigSetCount() && !ChangeLevelRead(client.FActGeneralSettings->GetTriggerSettings(t))) {
        // Taken back so that the next pass handles the same trigger again, its level not being
        // ready yet.
        --PointerIndex;
        return Wake();
      }
      const TTriggerSettings& trigger = t < active.GetTrigSetCount() ? active.GetTriggerSettings(t) : none;
      if (PointerIndex >= FOsciDescr.TrigChanCount) {
        WorkState = wsSetChMode;
        PointerIndex = 0;
      }
      return SetRequest(TriggerDefinitionPayload(version, t, trigger));
    }
    case wsSetChMode: {
      // PointerIndex runs one ahead of the channel it stands for. With two sampled channels the
      // order is mode 0, source 0, mode 1, source 1; the fifth pass reaches 3, which is past the
      // count, and goes on to the start.
      if (++PointerIndex > FOsciDescr.ChanCount) {
        InitOsciPreview();
        WorkState = wsEnableTrigger;
        PointerIndex = 0;
        return Wake();
      }
      const int c = PointerIndex - 1;
      const TChannelSettings* channel = c < active.GetChanSetCount() ? &active.GetChannelSettings(c) : nullptr;
      // A channel that is off, has no variable or is calculated is sent to the drive as not
      // sampled. Calculated channels are filled by ComputeMathChannels once the upload is
      // complete.
      const bool sampled = channel && channel->FChannelOn && !channel->FVarName.empty() && !channel->FMathChannelOn;
      if (sampled) WorkState = wsSetChSampleAddr;
      return SetRequest(ChannelModePayload(c, sampled ? channel : nullptr));
    }
    case wsSetChSampleAddr:
      // Returns to the channel loop without touching PointerIndex, which still names the channel
      // whose mode was just set.
      WorkState = wsSetChMode;
      return SetRequest(ChannelSourcePayload(version, PointerIndex - 1, active.GetChannelSettings(PointerIndex - 1)));
    case wsEnableTrigger:
      PointerIndex = 0;
      FOsciWriteDownFlag = true;
      return ActRequest(ScopeActPayload(saStart));
    case wsWaitEndOfSamp: {
      const TDeviceManager* manager = DeviceManager();
      const bool global = manager && (manager->GlobalSyncTrigTimeLow() != 0 || manager->GlobalSyncTrigTimeHigh() != 0);
      // The order of the conditions matters: the flag is used up only when the trigger is still
      // awaited and a global time is set, so the time goes out at most once for each time the flag
      // is set. Its answer leaves the state alone, and the next pass polls.
      if (!FTriggerOccured && global && std::exchange(FSendSyncTrigFlag, false)) {
        // A time that cannot be worked out is not sent: the status is polled instead.
        if (const std::optional<std::string> payload = SendSyncTrigerTime()) return SetRequest(*payload);
      }
      return GetRequest(ScopeGetPayload(sgStatus));
    }
    case wsCheckDataValidity: return GetRequest(ScopeGetPayload(sgStatus));
    case wsPreviewFunctionSend: return TakePreviewValues(client);
    default: return;
  }
}

// A "Change" trigger fires when its variable leaves the value it has now: that value is
// read first and becomes the level (event "Not Equal"). The read is waited for, at most
// a second, rather than a number of steps that a fast link outruns and a slow one never
// reaches; a value not read gives the level 0.
bool TOsciService::ChangeLevelRead(TTriggerSettings& Trigger) {
  // Works on the active settings, so the event and level set below go into the telegram while the
  // edited settings keep "Change".
  if (Trigger.GetTrigEventStr() != ChangeEvent || Trigger.FChangeCounter >= ChangeDone) {
    Trigger.FChangeCounter = 0;
    return true;
  }
  FChangeFlag = true;
  // A UPID of -1 means the trigger's variable is known by name only.
  TVarItem* var = Trigger.FVarUPID == -1 ? FVariableService->FindVariable(Trigger.FVarName)
                                         : FVariableService->FindVarWithDeviceUPID(Trigger.FVarUPID);
  if (Trigger.FChangeCounter++ == 0) {
    FChangeDeadline = MyGetTickCount() + ChangeReadMs;
    if (var) {
      // Cleared before the request, so that a value read earlier is not taken for the present
      // level.
      var->ClearFlag(vfValid);
      FVariableService->PrepareValueRequest();
      var->RequestRead();
      FVariableService->ExecuteValueRequest();
    }
    return false;
  }
  const bool read = var && var->GetValid();
  if (!read && MyGetTickCount() < FChangeDeadline) return false;
  const std::string text = read ? std::string(var->GetRawDataStr("DEC")) : std::string();
  // The placeholder "---" and any text that is not a number both become level 0.
  Trigger.FVarValue = text == "---" ? 0.0 : TryStrToFloat(text).value_or(0.0);
  Trigger.FTrigEvent = NotEqualEvent;
  Trigger.FChangeCounter = ChangeDone;
  // Still false with the level in hand: the next pass finds the counter at ChangeDone, resets it,
  // and only then is the definition sent.
  return false;
}

void TOsciService::UploadStep() {
  if (!FCurrentClient) throw Exception("TOsciService.Execute: no current recording");
  TOsciClient& client = *FCurrentClient;
  switch (WorkState) {
    case wsGetSampleFrequency: return GetRequest(ScopeGetPayload(sgIncrTime));
    // Raised while asking, so the answer belongs to channel PointerIndex - 1.
    case wsGetChanStartAddr: return GetRequest(ChannelAddressPayload(PointerIndex++));
    case wsGetFirstValuePos:
      PointerIndex = 0;
      return GetRequest(ScopeGetPayload(sgFirstValue));
    case wsGetTriggerPos:
      PointerIndex = 0;
      return GetRequest(ScopeGetPayload(sgTriggerPosition));
    case wsGetSampledSize:
      // The upload recognises its first pass by PointerIndex being 0, so the address loop's count
      // must be gone by then.
      PointerIndex = 0;
      return GetRequest(ScopeGetPayload(sgRecorded));
    case wsCheckRecordingKept: return GetRequest(ScopeGetPayload(sgStatus));
    default: break;
  }
  // First pass of an upload only. The total covers all channels to be read, so the percentage runs
  // once from 0 to 100 and not once for each channel.
  if (PointerIndex == 0) {
    // The active settings may have been taken again from the edited ones since the start.
    CheckBufferHolds(*client.FActGeneralSettings);
    FUploadTotal = FUploadDone = 0;
    for (int c = 0; c < FOsciDescr.ChanCount; ++c) FUploadTotal += ChannelUploadBytes(c);
    client.FReadProgress = 0;
  }
  client.FOsciReadFlag = true;
  if (++PointerIndex > FOsciDescr.ChanCount) {
    // The samples are not accepted yet: the status is asked once more, because a drive that
    // restarted during the upload would have delivered something else.
    WorkState = wsCheckRecordingKept;
    return Wake();
  }
  const int c = PointerIndex - 1;
  const TGeneralSettings& active = *client.FActGeneralSettings;
  // Nothing to read for this channel; the wake-up lets the next pass take the following one.
  if (c >= active.GetChanSetCount() || c >= client.GetChanCount() || !active.GetChannelSettings(c).FChannelOn)
    return Wake();
  client.FStatusInfo = Format("Read data channel %d", PointerIndex);
  client.FWarningBar = false;
  const TChanData& channel = *client.ChannelLst[static_cast<std::size_t>(c)];
  // The start address was stored as a signed number; the cast back gives the same 32 bits the
  // drive sent.
  ReadBlockData(static_cast<std::uint32_t>(channel.FBuffStartAddr), ChannelUploadBytes(c));
}

// ---- Telegrams ----

void TOsciService::GetRequest(const std::string& Payload) { Send(FScopeService->GetRequest(), Payload, true); }
// Writes and actions share one answer handler, which looks only at the result and not at data.
void TOsciService::SetRequest(const std::string& Payload) { Send(FScopeService->SetRequest(), Payload, false); }
void TOsciService::ActRequest(const std::string& Payload) { Send(FScopeService->ActRequest(), Payload, false); }

// One actor serves the scope telegrams and is cleared for each, so a telegram may be sent only
// after the previous one was answered. The steps keep to this by sending one and then waiting.
void TOsciService::Send(const TCustomPattern* Pattern, const std::string& Payload, bool Read) {
  if (!Pattern || !Actor) throw Exception("TOsciService: the drive has no scope telegrams");
  Actor->Clear();
  // Needed if the drive refuses: the failure text is made from the response this pattern reads.
  FSentPattern = Pattern;
  Actor->OnResponse = [this, Read](TTalkActor* A) { Read ? OsciReadResponse(A) : OsciWriteResponse(A); };
  Pattern->Put(*Actor, Payload, 0);
  Actor->Execute();
}

std::int32_t TOsciService::ChannelUploadBytes(int C) const {
  const TOsciClient& client = *FCurrentClient;
  const TGeneralSettings& active = *client.FActGeneralSettings;
  if (C >= active.GetChanSetCount() || C >= client.GetChanCount() || !active.GetChannelSettings(C).FChannelOn)
    return 0;
  const auto* talk = static_cast<const TBasicTalkService*>(FTalkService);
  // At least 1, because it is a divisor below; also used when there is no talk service.
  const std::int64_t word = std::max<std::int64_t>(talk ? talk->DataFieldSize() : 1, 1);
  // Settings from a file may ask for more than the drive's buffer: the product is checked.
  const std::int64_t size = std::max<std::int64_t>(
      std::int64_t{active.FNrOfSamples} * active.GetChannelSettings(C).FVarSize, 0);
  // Rounded up to whole data words: 101 samples of 2 bytes are 202 bytes, and words of 4 bytes
  // make that 204.
  const std::int64_t bytes = (size + word - 1) / word * word;
  if (bytes > std::numeric_limits<std::int32_t>::max()) throw Exception("TOsciService.ReadBlockData: size too large");
  return static_cast<std::int32_t>(bytes);
}

// With a buffer of 8192 bytes and 6 bytes a period, 1365 samples pass and 1366 (8196 bytes) are
// refused, the message naming 1365. A buffer size that is not positive, or no enabled bytes,
// leaves nothing to check.
void TOsciService::CheckBufferHolds(const TGeneralSettings& Settings) const {
  const std::int64_t bytes = EnabledChannelBytes(Settings, FOsciDescr.ChanCount);
  if (FOsciDescr.MaxBufSize <= 0 || bytes <= 0 || Settings.FNrOfSamples * bytes <= FOsciDescr.MaxBufSize) return;
  throw Exception(SamplingTooLargeText(static_cast<std::uint32_t>(FOsciDescr.MaxBufSize / bytes)));
}

// Starts one channel's upload. A size of 0 asks the drive for nothing: ReadNextBlock finds it
// complete at once and hands over the empty data.
void TOsciService::ReadBlockData(std::uint32_t Address, std::int32_t Size) {
  if (!FTalkService) throw Exception("TOsciService.ReadBlockData: service not exists");
  FUploadAddress = Address;
  FUploadSize = static_cast<std::uint32_t>(std::max(Size, 0));
  FUploadData.clear();
  LogInfo(Format("BlockReaderSend: %.3f", static_cast<double>(MyGetTickCount()) / 1000.0));
  ReadNextBlock();
}

void TOsciService::ReadNextBlock() {
  auto* talk = static_cast<TBasicTalkService*>(FTalkService);
  if (!talk || !talk->FGetMemoryBlock) throw Exception("TOsciService.ReadBlockData: service not exists");
  // The bytes collected so far are also the offset of the next block, so FUploadData must hold
  // them without gaps.
  const std::uint32_t read = static_cast<std::uint32_t>(FUploadData.size());
  if (read >= FUploadSize) {
    TakeChannelData();
    // The channel is done; the next pass of the upload step takes the following one.
    return Wake();
  }
  // One telegram's worth of whole data words.
  const std::uint32_t word = std::max<std::uint32_t>(talk->DataFieldSize(), 1);
  const auto most = static_cast<std::uint32_t>(std::max(talk->FGetMemoryBlock->GetMaxSize(), 0));
  // With room for 250 bytes and words of 4 the block is 248, so 600 bytes come as 248, 248 and
  // 104. At least one word is asked for, even when the maximum is smaller.
  const std::uint32_t block = std::max<std::uint32_t>(most / word, 1) * word;
  // The offset is counted in bytes but the drive's addresses may not be, so it is converted first.
  const std::uint32_t address = FUploadAddress + TBlockTransfer::AddressUnits(*talk, read);
  BlockReader->Put(talk, address, std::min(block, FUploadSize - read));
  BlockReader->Execute();
}

// ---- Answers ----

std::int32_t UnrolledIndex(std::int32_t Slot, std::int32_t FirstValuePos, std::int32_t SampledSize) {
  // The drive's buffer is a ring and FirstValuePos is the slot of the oldest sample. With 1000
  // samples and first slot 300, slot 300 becomes 0, slot 999 becomes 699, slot 0 becomes 700 and
  // slot 299 becomes 999.
  return Slot < FirstValuePos ? SampledSize - FirstValuePos + Slot : Slot - FirstValuePos;
}

// Asked first by each answer handler. On true the handler returns without a wake-up, so the
// sequence rests in wsReady with its recording released.
bool TOsciService::StoppedForShutDown() {
  if (!FShutDownRequest) return false;
  WorkState = wsReady;
  SetServiceStatus(dsStopped);
  if (FCurrentClient) FCurrentClient->Release();
  return true;
}

void TOsciService::OsciWriteResponse(TTalkActor* A) {
  try {
    if (StoppedForShutDown()) return;
    const std::uint8_t status = A->GetResult();
    if (status != 0) {
      const std::int32_t enabled =
          FCurrentClient ? EnabledChannelBytes(*FCurrentClient->FActGeneralSettings, FOsciDescr.ChanCount) : 0;
      ShowMessage(AnsiToWide(
          ScopeSetFailureText(status, static_cast<std::uint16_t>(FOsciProtVersion), FSentPattern->GetResponse(*A),
                              static_cast<std::uint32_t>(FOsciDescr.MaxBufSize), static_cast<std::uint32_t>(enabled))));
    }
    // A refused request ends the recording as an abort does, without the abort command.
    if (status != 0 || WorkState == wsAbort) {
      // Cleared here, or the line after the branches would send the abort again and the sequence
      // would circle between command and answer. The status asked next decides how the recording
      // ends.
      AbortRequest = false;
      WorkState = FCurrentClient ? wsCheckDataValidity : wsReady;
    } else if (WorkState == wsReset) {
      // The reset and the start move on only when the drive has accepted them. The other write
      // steps chose their successor before sending.
      WorkState = wsReadOsciDescrBeforeStart;
    } else if (WorkState == wsEnableTrigger) {
      WorkState = wsWaitEndOfSamp;
    }
    // An abort requested while the answer was on its way overrides the step just chosen.
    if (AbortRequest) WorkState = wsAbort;
    Wake();
  } catch (const std::exception& e) {
    // The sequence must not stand still: the recording ends without data.
    LogError(std::string("TOsciService.OsciWriteResponse: ") + e.what());
    ShowMessage(OsciErrorText);
    EndRecording(1);
  }
}

void TOsciService::OsciReadResponse(TTalkActor* A) {
  try {
    if (StoppedForShutDown()) return;
    if (FServiceStatus == dsStopped) return EndRecording(1);
    const std::uint8_t status = A->GetResult();
    if (status != 0) throw Exception(ScopeGetFailureText(status));
    // Kept because the evaluation changes WorkState, and an unknown version can be told only from
    // the pair of old and new state.
    const TWorkState before = WorkState;
    EvaluateRead(FScopeService->GetRequest()->GetResponse(*A));
    // An unknown version ends the start-up there.
    if (before == wsReadOsciDescr && WorkState == wsReady) return;
    if (AbortRequest)
      WorkState = wsAbort;
    else if (WorkState == wsWaitEndOfSamp)
      WorkState = wsWaitBeforePolling;
    Wake();
  } catch (const std::exception& e) {
    Failed(e.what());
  }
}

void TOsciService::BlockReaderResponse(TBlockTransfer*) {
  try {
    if (StoppedForShutDown()) return;
    if (BlockReader->GetResult() != 0)
      throw Exception(Format("TOsciService.BlockReader: Result = %d", BlockReader->GetResult()));
    BlockReader->Reset();
    const std::string block = BlockReader->GetData(BlockReader->GetSize());
    FUploadData += block;
    FUploadDone += static_cast<std::int64_t>(block.size());
    const std::int64_t percent = FUploadTotal > 0 ? FUploadDone * 100 / FUploadTotal : 100;
    // Capped, since the data delivered may exceed the total worked out beforehand.
    FCurrentClient->FReadProgress = static_cast<std::int32_t>(std::min<std::int64_t>(percent, 100));
    // An abort takes effect between two blocks and needs no command to the drive, which has
    // finished sampling by now.
    if (AbortRequest) return DiscardUpload();
    ReadNextBlock();
  } catch (const std::exception& e) {
    EndRecording(1);
    ShowMessage(AnsiToWide(e.what()));
  }
}

// Turns the bytes of one channel into samples in time order; PointerIndex still names the channel
// that was read.
void TOsciService::TakeChannelData() {
  TOsciClient& client = *FCurrentClient;
  const int c = PointerIndex - 1;
  const TGeneralSettings& active = *client.FActGeneralSettings;
  const std::int32_t n = active.FNrOfSamples;
  const auto size = static_cast<std::size_t>(std::max(active.GetChannelSettings(c).FVarSize, 0));
  // More samples than the drive took are not there to read.
  const std::int32_t count = std::min(n, FSampledSize);
  TChanData& channel = *client.ChannelLst[static_cast<std::size_t>(c)];
  // Set before the first sample is overwritten: if the round fails later, EndRecording sees that
  // the channels hold a mixture and marks the data invalid.
  FRoundTaken = true;
  channel.SetNumberOfValues(std::max(count, 1));
  channel.FStartTime = client.FStartTime;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * size;
    std::uint64_t raw = 0;
    // The lowest byte comes first, so the value is built from the highest down: bytes 34 and 12
    // (hex) give 1234 hex. Bytes missing at the end of the upload are left out.
    for (std::size_t b = std::min(at + size, FUploadData.size()); b-- > at;)
      raw = raw << 8 | static_cast<std::uint8_t>(FUploadData[b]);
    const std::int32_t k = UnrolledIndex(i, FFirstValuePos, FSampledSize);
    // Slots that unroll to an index outside the samples taken are dropped.
    if (k >= 0 && k < count) channel.SetData(k, static_cast<std::int64_t>(raw));
  }
}

void TOsciService::DiscardUpload() {
  AbortRequest = false;
  TOsciClient& client = *FCurrentClient;
  client.FValidData = false;
  client.FDataChanged = true;
  // An upload may belong to the start-up, which has to be completed even when its data are thrown
  // away.
  StartedOnce();
  EndRecording(1);
}

void TOsciService::EvaluateRead(const std::string& Data) {
  // A read step leaves WorkState as it is until its answer arrives, so the state tells which
  // telegram Data answers.
  if (IsStartUpState(WorkState)) return EvaluateStartUpRead(Data);
  EvaluateRecordingRead(Data);
}

void TOsciService::EvaluateStartUpRead(const std::string& Data) {
  // What the drive reports is collected in this dictionary, from which GrantDrive later makes the
  // recording "Read out".
  TSLNamedCollection& general = General(*FSettingsDict);
  switch (WorkState) {
    case wsServiceVersion:
      FOsciProtVersion = Need(DecodeWord(Data), "get 22h");
      WorkState = wsReadOsciDescr;
      return;
    case wsReadOsciDescr:
      DescriptorRead(Data, true);
      if (!AcceptedVersion(FOsciProtVersion)) return UnknownVersion();
      WorkState = wsGetChSampleUPID;
      return;
    case wsGetChSampleUPID: return ChannelUPIDsRead(Data);
    case wsGetNumOfSamples:
      CheckDriveHolds(FSentSamples, Data);
      WriteValue(general, u"NrOfSamples", std::int64_t{Need(DecodeWord(Data), "get 03h")});
      // The sample count has to be known before the timing, which turns periods into a recording
      // time and a pretrigger share.
      WorkState = wsGetSamplingMode;
      return;
    case wsGetSamplingMode: return TimingRead(Data);
    case wsGetTrigMode:
      CheckDriveHolds(FSentSwitches, Data);
      TrigSwitches = static_cast<std::uint8_t>(Need(DecodeWord(Data), "get 01h"));
      if (TrigSwitches & ScopeFreeRun) {
        WriteValue(general, u"TrigCond", std::string("None"));
        WorkState = wsCheckDataValidityByLogin;
        // In free run there is no trigger to read, so the settings are complete. The state is set
        // first because the recording is signalled from here.
        return GrantDrive();
      }
      // After a recording the trigger definitions are not read back; only a start-up needs them to
      // build its settings.
      WorkState = ReadDataByLogin ? wsGetTrigChUPID : wsCheckDataValidityByLogin;
      return;
    case wsGetTrigChUPID: return TriggersRead(Data);
    case wsCheckDataValidityByLogin: return LoginStatusRead(Data);
    default: return;
  }
}

void TOsciService::EvaluateRecordingRead(const std::string& Data) {
  TOsciClient* client = FCurrentClient;
  if (!client) throw Exception("TOsciService: an answer without a current recording");
  const auto version = static_cast<std::uint16_t>(FOsciProtVersion);
  switch (WorkState) {
    case wsReadOsciDescrBeforeStart:
      DescriptorRead(Data, false);
      WorkState = wsSetSampMode;
      return;
    case wsWaitEndOfSamp: return PollRead(Data);
    case wsCheckDataValidity: return ValidityRead(Data);
    case wsGetSampleFrequency: return IncrTimeRead(Data);
    case wsCheckRecordingKept:
      // Throws when the status no longer matches, so unconfirmed samples never get as far as being
      // marked valid.
      CheckRecordingKept(Need(DecodeStatus(Data), "get 20h"));
      return FinishRecording();
    case wsGetChanStartAddr: {
      const std::uint32_t address = Need(DecodeChannelAddress(Data, FOsciDescr.AddrRes), "get 60h");
      if (PointerIndex - 1 < client->GetChanCount())
        client->ChannelLst[static_cast<std::size_t>(PointerIndex - 1)]->FBuffStartAddr =
            static_cast<std::int32_t>(address);
      // PointerIndex already counts this answer, so equality means the last channel's address has
      // arrived.
      if (PointerIndex >= FOsciDescr.ChanCount) WorkState = wsGetFirstValuePos;
      return;
    }
    case wsGetFirstValuePos:
      FFirstValuePos = Need(DecodeWord(Data), "get 23h");
      WorkState = wsGetTriggerPos;
      return;
    case wsGetTriggerPos:
      FTriggerPos = Need(DecodeTriggerPosition(version, Data), "get 24h");
      // The trigger is time 0, so samples before it are negative: trigger position 200 and a
      // sample time of 0.001 s put sample 0 at -0.2 s.
      client->FStartTime = -FTriggerPos * client->GetSampleTime();
      WorkState = wsGetSampledSize;
      return;
    case wsGetSampledSize:
      FSampledSize = Need(DecodeWord(Data), "get 25h");
      // Only for data found at start-up, and only when the status gave a drive time: that time is
      // fetched before the samples are read.
      if (ReadDataByLogin && (FDriveHour != 0 || FDriveSecond != 0)) {
        WorkState = wsGetDriveTimeRequest;
        return;
      }
      // Opened before the samples change and closed in FinishRecording or, after a failure, in
      // EndRecording.
      BeginProviderUpdate();
      WorkState = wsReadData;
      return;
    default: return;
  }
}

void TOsciService::DescriptorRead(const std::string& Data, bool AtStartUp) {
  const TScopeDescriptor d = Need(DecodeDescriptor(Data), "get 21h");
  FOsciDescr.AddrRes = static_cast<TBasicTalkService*>(FTalkService)->AddrFieldSize();
  FOsciDescr.IncrTime = d.IncrTimeNs * NanoSeconds;
  // Before a recording only the address size and the increment time are refreshed; the buffer size
  // and the counts stay as the start-up found them.
  if (!AtStartUp) return;
  FOsciDescr.MaxBufSize = d.BufferSize;
  // The recordings hold at most so many channels and triggers.
  FOsciDescr.ChanCount = std::min<std::int32_t>(d.Channels, kDefaultChannelCount);
  FOsciDescr.TrigChanCount = std::min<std::int32_t>(d.Triggers, kDefaultTriggerCount);
  if (d.Channels > kDefaultChannelCount || d.Triggers > kDefaultTriggerCount)
    LogWarning(Format("oscilloscope service: the drive names %d channels and %d triggers, %d and %d are used",
                      d.Channels, d.Triggers, FOsciDescr.ChanCount, FOsciDescr.TrigChanCount));
}

void TOsciService::UnknownVersion() {
  // The caller returns without waking the task, so nothing more is sent to this drive.
  WorkState = wsReady;
  SetServiceStatus(dsDisabled);
  FModel->SetVisible(false);
  LogError(Format("Unknown oscilloscope version (%02X)! The oscilloscope service can not be started!",
                  static_cast<unsigned>(FOsciProtVersion)));
}

// The variable of a UPID the drive samples or triggers on; one made in the user's section
// from a parameter when the variables lack it. Found tells whether it came to either.
static TVarItem* DriveVariable(TVariableService& Variables, TParameterService& Parameters, std::uint16_t UPID,
                               bool& Found) {
  // Found is only ever set to true here, so a caller may pass one flag through several calls and
  // learn whether any of them succeeded.
  if (TVarItem* var = Variables.FindVarWithDeviceUPID(UPID)) {
    Found = true;
    return var;
  }
  TParameter* parameter = Parameters.FindParameterWithDeviceUPID(UPID);
  TDirItem* user = Variables.FindDirWithCaption(WideToAnsi(UserSection));
  if (!parameter || !user) return nullptr;
  Found = true;
  TVarItem* var = user->CreateVarFromPar(parameter, vstDrive);
  // The variable was just created and has not been read from the drive, so its value must not
  // count as valid.
  if (var) var->ClearFlag(vfValid);
  return var;
}

static void NameVariable(TSLNamedCollection& Entry, const TVarItem& Var) {
  WriteValue(Entry, u"DirName", std::string(Var.Parent()->FName));
  // The entry named VarName holds the UPID written as a number, not a caption.
  WriteValue(Entry, u"VarName", std::to_string(Var.FMasterUPID));
}

void TOsciService::ChannelUPIDsRead(const std::string& Data) {
  const std::vector<std::uint16_t> upids = Need(DecodeChannelUPIDs(Data, FOsciDescr.ChanCount), "get 42h");
  TSLCollection& channels = SettingsList(General(*FSettingsDict), u"Channels", FOsciDescr.ChanCount);
  bool any = false;
  for (int i = 0; i < FOsciDescr.ChanCount; ++i) {
    TSLNamedCollection& entry = EntryAt(channels, i);
    TVarItem* var = upids[static_cast<std::size_t>(i)] == NotSampled
                        ? nullptr
                        : DriveVariable(*FVariableService, *FParameterService, upids[static_cast<std::size_t>(i)], any);
    if (var) NameVariable(entry, *var);
    // Written for each channel, so an entry that was on before is switched off when the drive
    // names no variable for it.
    WriteValue(entry, u"ChannelOn", var != nullptr);
  }
  // With no channel assigned the drive cannot hold a recording of use, so the rest of the
  // read-back is skipped and the start-up completed.
  WorkState = any ? wsGetNumOfSamples : wsInitDone;
}

void TOsciService::TimingRead(const std::string& Data) {
  TSLNamedCollection& general = General(*FSettingsDict);
  // Compared before decoding: if the drive lost its settings, the message should say so and not
  // report odd values.
  CheckDriveHolds(FSentTiming, Data);
  const TScopeTiming timing = Need(DecodeTiming(static_cast<std::uint16_t>(FOsciProtVersion), Data), "get 02h");
  std::int64_t n = 0;
  ReadValue(general, u"NrOfSamples", n);
  const double period = timing.Period * FOsciDescr.IncrTime;
  if (timing.Delay) {
    const std::int32_t d = *timing.Delay;
    WriteValue(general, u"Delay", d > 0);
    WriteValue(general, u"Pretrigger", d < 0);
    // A positive delay is stored in seconds, a negative one as a share of the recording: -250
    // periods of 1000 samples give a pretrigger of 25 percent.
    if (d > 0) WriteValue(general, u"DelValue", period * d);
    if (d < 0 && n > 0) WriteValue(general, u"PretValue", RoundToInteger(-d * 100.0 / static_cast<double>(n)));
  }
  // n samples span n - 1 periods: 1001 samples at 0.001 s make 1 second.
  WriteValue(general, u"RecTime", period * static_cast<double>(n - 1));
  WorkState = wsGetTrigMode;
}

void TOsciService::TriggersRead(const std::string& Data) {
  const auto version = static_cast<std::uint16_t>(FOsciProtVersion);
  const std::vector<TScopeTrigger> triggers =
      Need(DecodeTriggers(version, Data, FOsciDescr.TrigChanCount), "get 81h");
  TSLNamedCollection& general = General(*FSettingsDict);
  TSLCollection& list = SettingsList(general, u"Triggers", FOsciDescr.TrigChanCount);
  std::vector<bool> on;
  for (int t = 0; t < FOsciDescr.TrigChanCount; ++t) {
    const TScopeTrigger& trigger = triggers[static_cast<std::size_t>(t)];
    TSLNamedCollection& entry = EntryAt(list, t);
    bool found = false;
    TVarItem* var = trigger.UPID != NotSampled && trigger.Enabled
                        ? DriveVariable(*FVariableService, *FParameterService, trigger.UPID, found)
                        : nullptr;
    on.push_back(var != nullptr);
    WriteValue(entry, u"TriggerOn", var != nullptr);
    // Without a variable the entry is only switched off; its other values stay as they were.
    if (!var) continue;
    NameVariable(entry, *var);
    // The drive holds the level a UPID trigger sent: V - O, unscaled.
    WriteValue(entry, u"Level", TriggerLevel(trigger, var->GetVarType()) + var->GetOffset());
    WriteValue(entry, u"TrigEvent", std::int64_t{trigger.Event});
  }
  // Read with size checks, because a drive may have fewer than two trigger channels.
  const bool first = !on.empty() && on[0], second = on.size() > 1 && on[1];
  if (!first && !second) {
    WriteValue(general, u"TrigCond", std::string("None"));
    // The drive does use a trigger, but none whose variable is known here, so there is no
    // recording to show and the read-back ends.
    WorkState = wsInitDone;
    return;
  }
  std::string condition = "TrigA";
  if (FOsciDescr.TrigChanCount == 2)
    condition = first && second ? ((TrigSwitches & ScopeTriggersAnd) ? "TrigAAndB" : "TrigAOrB")
                : first         ? "TrigA"
                                : "TrigB";
  WriteValue(general, u"TrigCond", condition);
  // The combined condition exists only with exactly two trigger channels: both on gives
  // "TrigAAndB" or "TrigAOrB" by the switch bit read earlier.
  WorkState = wsCheckDataValidityByLogin;
  GrantDrive();
}

void TOsciService::GrantDrive() {
  // A service started again has recordings but none current: the read-back gets its own.
  if (!FCurrentClient) {
    // Made from the settings read so far, so this must come after the last of them has been
    // written to the dictionary.
    FCurrentClient = AddClient(ReadOutName, FSettingsDict.get(), true);
    if (!FCurrentClient) throw Exception("TOsciService: the recording \"Read out\" cannot be made");
  }
  FCurrentClient->SetAccessSignal();
}

void TOsciService::LoginStatusRead(const std::string& Data) {
  const TScopeStatus status = Need(DecodeStatus(Data), "get 20h");
  // After a recording: the read-back must still find it.
  if (!ReadDataByLogin) CheckRecordingKept(status);
  FDriveHour = FDriveSecond = 0;
  if (status.HasDriveTime) {
    // Rounded to whole seconds: 12600 ms become 13. Both parts at 0 mean no drive time.
    FDriveSecond = static_cast<std::int32_t>(RoundToInteger(status.DriveMilliseconds * SecondsPerMs));
    FDriveHour = static_cast<std::int32_t>(status.DriveHours);
  }
  if (status.Flags & ScopeStored) {
    // Remembers this status as the one the later check, after the upload, must find again.
    HoldRecording(status);
    if (ReadsIncrTimeFirst(FOsciProtVersion)) {
      WorkState = wsGetSampleFrequency;
      FTriggerOccured = true;
    } else {
      PointerIndex = 0;
      FTriggerOccured = false;
      // Versions that do not answer with an increment time of their own go straight to the channel
      // addresses.
      WorkState = wsGetChanStartAddr;
    }
    return;
  }
  // The drive is still waiting for a trigger set up earlier: the read-out recording joins in, and
  // the ordinary polling carries it to its end.
  if ((status.Flags & ScopeSampling) && !(status.Flags & ScopeTriggered) && FCurrentClient) {
    AbortRequest = false;
    FTriggerOccured = false;
    FCurrentClient->FStatusInfo = "Waiting for trigger.....";
    FCurrentClient->ClientState = csStart;
    WorkState = wsWaitEndOfSamp;
    return StartedOnce();
  }
  // Nothing stored and nothing awaited: the start-up is completed and the read-out recording gives
  // the drive back without data.
  StartedAfterReadBack();
  if (FCurrentClient) {
    FCurrentClient->ClientState = csReady;
    FCurrentClient->FStatusInfo = SequenceReadyText;
    FCurrentClient->Release();
  }
}

void TOsciService::StartedOnce() {
  // Only the start-up adds the default recordings: a read-back after a recording would
  // add them once more.
  if (FServiceStatus != dsStarting) return;
  AddClientWithCheckForDefault();
  // Moving on from dsStarting is what makes each later call return at the check above.
  SetServiceStatus(dsStarted);
}

void TOsciService::StartedAfterReadBack() {
  StartedOnce();
  WorkState = wsReady;
}

void TOsciService::PollRead(const std::string& Data) {
  const TScopeStatus status = Need(DecodeStatus(Data), "get 20h");
  // Neither sampling nor holding data: the drive restarted, the recording is gone.
  if (!(status.Flags & (ScopeSampling | ScopeDataValid | ScopeStored))) throw Exception(RecordingLostText);
  // Polling goes on while no trigger was seen or sampling still runs. A recording over before the
  // first poll only has its trigger noted here; the answers after that count towards the end.
  if (!FTriggerOccured || (status.Flags & ScopeSampling)) {
    if (status.Flags & ScopeTriggered) {
      FTriggerOccured = true;
      FCurrentClient->FStatusInfo = "Sampling...";
      ValidityCounter = 0;
    }
    return;
  }
  // The drive's data settle: the third answer that reports the end starts the read.
  if (ValidityCounter >= 2) {
    WorkState = wsCheckDataValidity;
    // Tells ValidityRead that the recording did finish, so missing data are then an error and not
    // a quiet abort.
    FSamplingEnded = true;
    // The computer's time when the end was noticed, not a time from the drive.
    FCurrentClient->FSamplingDate = SamplingDateText(CurrentDateTime());
    ValidityCounter = 0;
  } else {
    ++ValidityCounter;
  }
}

void TOsciService::ValidityRead(const std::string& Data) {
  const TScopeStatus status = Need(DecodeStatus(Data), "get 20h");
  // An abort or a refused request ends here quietly; a recording that ended does not.
  const bool ended = std::exchange(FSamplingEnded, false);
  if ((status.Flags & ScopeSampling) || !(status.Flags & ScopeDataValid) || !FTriggerOccured) {
    if (ended) throw Exception(RecordingLostText);
    return EndRecording(1);
  }
  HoldRecording(status);
  // Every version reads back the settings the drive recorded with, which must be those
  // sent; the read-back's status then leads to the upload.
  FCurrentClient->RunStateCounter = 0;
  // Enters the start-up's chain in the middle: samples, timing, trigger switches, then status.
  // ReadDataByLogin is false, so each answer but the status is compared with what was sent.
  WorkState = wsGetNumOfSamples;
}

const std::string& TOsciService::Sent(std::string& Kept, const std::string& Payload) {
  // The first byte is dropped because the answer's data begin after it. The returned reference is
  // to the caller's payload, which must live until the telegram is sent.
  Kept = Payload.substr(1);
  return Payload;
}

void TOsciService::CheckDriveHolds(const std::string& Sent, const std::string& Data) const {
  // Only the start is compared: an answer with more bytes than were sent passes, a shorter one
  // fails.
  if (!ReadDataByLogin && Data.compare(0, Sent.size(), Sent) != 0) throw Exception(SettingsLostText);
}

void TOsciService::CheckRecordingKept(const TScopeStatus& Status) const {
  if (Status != FHeldRecording) throw Exception(RecordingLostText);
}

void TOsciService::IncrTimeRead(const std::string& Data) {
  const double incr = Need(DecodeLong(Data), "get 26h") * NanoSeconds;
  TOsciClient& client = *FCurrentClient;
  // An increment time of 0 would give samples no distance in time, so the recording ends without
  // data. The start-up is completed all the same.
  if (incr == 0) {
    ShowMessage(u"Invalid response from drive! (FOsciDescr.IncrTime = 0)");
    EndRecording(1);
    StartedAfterReadBack();
    return;
  }
  const double old = FOsciDescr.IncrTime;
  FOsciDescr.IncrTime = incr;
  double recTime = 0;
  ReadValue(General(*FSettingsDict), u"RecTime", recTime);
  // The recording time was worked out with the old increment and is rescaled: 1 s at 125 µs
  // becomes 0.5 s when the drive answers 62.5 µs.
  client.FGeneralSettings->FRecordingTime = old == 0 ? recTime : recTime * incr / old;
  client.SaveActSetInfo();
  // The answered increment time is in force only while SaveActSetInfo takes over the settings.
  FOsciDescr.IncrTime = old;
  PointerIndex = 0;
  WorkState = wsGetChanStartAddr;
}

void TOsciService::FinishRecording() {
  TOsciClient& client = *FCurrentClient;
  // The round is complete from here, so a later failure must not declare these samples invalid.
  FRoundTaken = false;
  // Needs the uploaded channels and has to be done before the notice announces the data.
  ComputeMathChannels(client);
  client.FValidData = client.FDataChanged = true;
  FOwner->OsciDataFlag = true;
  // Done before the notice, so that its receiver already finds the recording ready.
  if (!ContinuousMode) {
    client.ClientState = csReady;
    client.FStatusInfo = SequenceReadyText;
  }
  // The notice may stop a continuous recording: this upload is then its last.
  if (client.FOnNotifyAction) client.FOnNotifyAction(2);
  client.FOsciReadFlag = false;
  // Asked again and not remembered from above, because the notice may have ended the continuous
  // mode.
  if (!ContinuousMode) {
    WorkState = wsReady;
    client.ClientState = csReady;
    client.FPrintSettings->SavePrintText(FParameterService, FVariableService);
    client.FStatusInfo = SequenceReadyText;
    client.Release();
  } else {
    // The next cycle skips reset, timing and sample count, which the drive still has, and begins
    // with the trigger.
    WorkState = wsSetTrigMode;
    FTriggerOccured = false;  // the next cycle waits for a trigger of its own
    --PointerIndex;
    client.FStatusInfo = "Waiting for trigger";
    Wake();
  }
  StartedOnce();
  EndProviderUpdate();
}

void TOsciService::BeginProviderUpdate() {
  FServiceProvider.BeginUpdate();
  // Counted so that EndRecording can close exactly the updates still open, however far the upload
  // had come.
  ++FOpenUpdates;
}

void TOsciService::EndProviderUpdate() {
  // With no update open the call does nothing, so a path that never began one may still come
  // through here.
  if (FOpenUpdates == 0) return;
  --FOpenUpdates;
  FServiceProvider.EndOfUpdate();
}

void TOsciService::EndRecording(std::int32_t Notify) {
  // Set before the notice and the release, since both may lead to a new request that expects an
  // idle sequence.
  WorkState = wsReady;
  while (FOpenUpdates > 0) EndProviderUpdate();
  // Cleared even when no recording is current, or it would spoil the next one.
  const bool taken = std::exchange(FRoundTaken, false);
  if (TOsciClient* client = FCurrentClient) {
    // Channels of this round and of the one before are no recording.
    if (taken) {
      client->FValidData = false;
      client->FDataChanged = true;
    }
    client->ClientState = csReady;
    client->FStatusInfo = SequenceReadyText;
    client->FOsciReadFlag = false;
    if (client->FOnNotifyAction) client->FOnNotifyAction(Notify);
    // Last for this recording: the notice still finds it current, and after this the drive is
    // free.
    client->Release();
  }
  // Brings a pass in wsReady, which grants the drive to the next waiting recording.
  Wake();
}

void TOsciService::Failed(const std::string& Message) {
  LogError("TOsciService: " + Message);
  ShowMessage(AnsiToWide(Message));
  // A start-up that cannot read the drive's oscilloscope ends it: the device goes on.
  if (FServiceStatus == dsStarting) {
    FModel->SetVisible(false);
    // Leaves dsStarting, so no later path can report this start-up as successful.
    SetServiceStatus(dsError);
  }
  EndRecording(1);
}

}  // namespace vt
