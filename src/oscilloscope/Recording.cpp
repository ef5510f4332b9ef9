// The recording; see Recording.h.
#include "oscilloscope/Recording.h"

#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "devices/ModelTree.h"
#include "oscilloscope/OscilloscopeLimits.h"
#include "oscilloscope/OscilloscopeService.h"
#include "platform/DateTime.h"
#include "platform/Dialogs.h"
#include "platform/NumberText.h"
#include "platform/TextConversion.h"
#include "runtime/coding/Rounding.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/AskOutsideStep.h"
#include "runtime/objects/FreedNotice.h"
#include "sl/values/Dictionary.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// The variable section the preview values arrive in.
const char* const PreviewSection = "Preview";
constexpr std::uint8_t PreviewPermission = 48;
constexpr int PreviewLevel = 1;
// Preview items 0 and 1 feed no channel; item i feeds channel i - 2.
constexpr int PreviewFirstChannelItem = 2;
// The share of the values' span given to one division of the Y axis: at 0.15 the span covers about
// 6.7 divisions.
constexpr double PreviewDivisionShare = 0.15;

// What is joined directly to the class name, so it brings its own punctuation, as in ".Connect:
// already connected".
[[noreturn]] void Refuse(const char* What) { throw Exception(std::string("TOsciClient") + What); }

// The variable a setting names, through its section; none when either is missing.
TVarItem* FindSettingVariable(TVariableService* Variables, const std::string& DirName, const std::string& VarName) {
  if (!Variables || DirName.empty() || VarName.empty()) return nullptr;
  TDirItem* dir = Variables->FindDir(DirName);
  return dir ? dir->FindVar(VarName) : nullptr;
}

// The settings a found variable gives a channel or trigger setting alike.
template <class Settings>
void TakeVariable(Settings& S, const TDirItem& Dir, const TVarItem& Var) {
  // Both setting types must have all these fields under the same names. What differs, such as the
  // field for the address, is set by SetChannelVariable and SetTriggerVariable.
  S.FDirCaption = Dir.FCaption;
  S.FVarSourceType = Var.FVarSourceType;
  S.FVarCaption = Var.FCaption;
  S.FVarUPID = Var.FDeviceUPID;
  S.FVarMasterUPID = Var.FMasterUPID;
  S.FVarScale = Var.GetScalewithFUPID();
  // The unit is cut to kVarUnitLength characters; a longer one loses its end.
  S.FVarUnit = Var.GetUnitStr().substr(0, kVarUnitLength);
  S.FVarType = Var.GetVarType();
  S.FBitValue = Var.FBitAddr;
  S.FVarOffset = Var.GetOffset();
  S.FVarSize = Var.GetDataSize();
}

// Only lengthens: a list that already has more than Count entries keeps them.
template <class T>
void PadTo(std::vector<std::unique_ptr<T>>& List, int Count) {
  while (static_cast<int>(List.size()) < Count) List.push_back(std::make_unique<T>());
}

}  // namespace

// Var must lie in a section, as its parent is used without a test. The section and variable names
// stored here are what ResolveChannels later finds the variable by.
void SetChannelVariable(TChannelSettings& Setting, const TVarItem& Var) {
  TakeVariable(Setting, *Var.Parent(), Var);
  Setting.FDirName = Var.Parent()->FName;
  Setting.FVarName = Var.GetVarName();
  Setting.FVarRamAddr = Var.FAddress;
  Setting.FVarDisplayModeStr = Var.FDisplayMode;
}

void SetTriggerVariable(TTriggerSettings& Setting, const TVarItem& Var) {
  TakeVariable(Setting, *Var.Parent(), Var);
  Setting.FDirName = Var.Parent()->FName;
  Setting.FVarName = Var.GetVarName();
  Setting.FVarAddress = Var.FAddress;
  // How much the scale with the unit's factor differs from the plain one: 0.2 against 0.1 gives 2.
  // A plain scale of zero gives 0 instead of a division by zero.
  Setting.FUnitFactor = Var.GetScale() == 0 ? 0 : Var.GetScalewithFUPID() / Var.GetScale();
}

std::string SamplingDateText(const QDateTime& Time) {
  return WideToAnsi(DateText(Time.date()) + u" " + TimeText(Time.time()));
}

// Runs an operation whose failure ends at the message box. The caller gets control back normally
// and cannot tell from the call that something failed; Start, for one, tests RequestFlag after
// Request for this reason.
void OsciGuarded(const char* Where, const std::function<void()>& Operation) {
  try {
    Operation();
  } catch (const std::exception& e) {
    LogError(std::string(Where) + ": " + e.what());
    ShowMessage(OsciErrorText);
  }
}

TOsciClient::TOsciClient(TOsciService* Service)
    : FActGeneralSettings(std::make_unique<TGeneralSettings>()), ClientTask("OsciClient") {
  // The handler must be in place before the task starts, as it is the task's whole work.
  ClientTask.OnExecute = [this](TMxTask* Sender) { OsciClientExecute(Sender); };
  ClientTask.Start();
  const TSLDictionary* settings = Service ? Service->SettingsDict() : nullptr;
  const TSLObject* general = settings ? settings->FindObject(u"GeneralSettings") : nullptr;
  // Without a service, or without a stored "GeneralSettings" entry, the settings are built from
  // null.
  FGeneralSettings = std::make_unique<TGeneralSettings>(general ? CheckedCast<TSLNamedCollection>(general) : nullptr);
  if (TVariableService* variables = Service ? Service->VariableService() : nullptr) {
    // A section already there under this name is taken over, so recordings on one variable service
    // can share it. FillPreviewSection clears it before each filling.
    PreviewDict = variables->FindDir(PreviewSection);
    if (!PreviewDict)
      PreviewDict = variables->CreateDir(PreviewSection, PreviewSection, PreviewPermission, false, PreviewLevel);
  }
}

TOsciClient::~TOsciClient() {
  // Told first, while the recording is still whole and connected.
  TFreedNotice<TOsciClient>::Tell(this);
  OsciGuarded("TOsciClient.Destroy", [this] {
    // Release has to come before Disconnect, because it does nothing once the connection is gone.
    if (IsCurrentClient()) Release();
    if (Connected()) Disconnect();
  });
}

void TOsciClient::Connect(TOsciService* Service, bool Import) {
  OsciGuarded("TOsciClient.Connect", [&] { DoConnect(Service, Import); });
}

// The order matters: the lists are lengthened before the resolving steps index them by channel
// number, and SaveActSetInfo comes last because it copies the resolved settings and writes into
// the channels that ResolveChannels creates.
void TOsciClient::DoConnect(TOsciService* Service, bool Import) {
  if (Connected()) Refuse(".Connect: already connected");
  Service->ClientConnect(this);
  // Set only after the service has accepted the recording, so an exception from ClientConnect
  // leaves it unconnected.
  FOsciService = Service;
  // An import keeps the buffer size that is already in its settings.
  if (!Import) {
    FGeneralSettings->FIncrTime = Service->GetIncrTime();
    FGeneralSettings->FMaxBuffSize = Service->GetTotBufSize();
  }
  for (TGeneralSettings* settings : {FGeneralSettings.get(), FActGeneralSettings.get()}) {
    PadTo(settings->ChanSetLst, Service->GetNumOfChan());
    PadTo(settings->TrigSetLst, Service->GetNumOfTrigChan());
  }
  ResolveChannels();
  ResolveTriggers();
  SaveActSetInfo();
}

// Settings name their variable by section and variable name; everything else about it is taken
// anew from the connected drive. If the variable is not found, only its name is cleared and the
// section name stays.
void TOsciClient::ResolveChannels() {
  for (int i = 0; i < FOsciService->GetNumOfChan(); ++i) {
    TChannelSettings& setting = FGeneralSettings->GetChannelSettings(i);
    setting.FEnabled = true;
    setting.FVarDisplayModeStr.clear();
    if (!setting.FDirName.empty() && !setting.FVarName.empty()) {
      TVarItem* var = FindSettingVariable(FOsciService->VariableService(), setting.FDirName, setting.FVarName);
      if (var) {
        SetChannelVariable(setting, *var);
      } else {
        setting.FVarName.clear();
      }
    }
    // Added whether or not a variable was found, since SaveActSetInfo and SetPreviewData reach a
    // channel's data by its number.
    ChannelLst.push_back(std::make_shared<TChanData>());
  }
}

// As ResolveChannels does for the channels, but a trigger has no data object, so one without a
// variable can be skipped outright.
void TOsciClient::ResolveTriggers() {
  for (int i = 0; i < FOsciService->GetNumOfTrigChan(); ++i) {
    TTriggerSettings& setting = FGeneralSettings->GetTriggerSettings(i);
    if (setting.FDirName.empty() || setting.FVarName.empty()) continue;
    TVarItem* var = FindSettingVariable(FOsciService->VariableService(), setting.FDirName, setting.FVarName);
    if (!var) {
      setting.FVarName.clear();
      continue;
    }
    SetTriggerVariable(setting, *var);
  }
}

void TOsciClient::Disconnect() {
  OsciGuarded("TOsciClient.Disconnect", [this] {
    if (!Connected()) Refuse(".Disconnect: not connected");
    // Cleared before the service is told, so the recording counts as unconnected during that call
    // and stays so if it throws.
    TOsciService* service = std::exchange(FOsciService, nullptr);
    service->ClientDisconnect(this);
  });
}

// Asks for the drive; the grant comes through SetAccessSignal. A second request is refused while
// one is waiting or while the recording holds the drive.
void TOsciClient::Request() {
  OsciGuarded("TOsciClient.Request", [this] {
    if (!Connected()) Refuse(".Request: not connected");
    if (RequestFlag) Refuse(".Request: request already set");
    if (IsCurrentClient()) Refuse(".Request: already current client");
    // Raised before the service is asked, so that SetAccessSignal finds it set when it takes it
    // down.
    RequestFlag = true;
    FOsciService->ClientRequest(this);
  });
}

void TOsciClient::Release() {
  OsciGuarded("TOsciClient.Release", [this] {
    if (Connected()) FOsciService->ClientRelease(this);
  });
}

// The grant of the drive. ClientSignal is raised last, so the task is woken for the pending start
// after the request flag is down and the notice has been given.
void TOsciClient::SetAccessSignal() {
  AccessSignal.SetReady(true);
  RequestFlag = false;
  AccessReady();
  ClientSignal.SetReady(true);
}

// Only prepares the start: the settings are fixed with SaveActSetInfo, and the service's own Start
// is called by RunPending once the recording is the current client.
void TOsciClient::Start() {
  OsciGuarded("TOsciClient.Start", [this] {
    if (!Connected()) Refuse(".Start: not connected");
    Request();
    // Request reports its own errors and returns normally, so this flag is what shows that a
    // request is waiting.
    if (!RequestFlag) return;
    FStatusInfo = "Waiting for oscilloscope service";
    ClientState = csStart;
    FStartPending = true;
    FStopPending = false;
    SaveActSetInfo();
    FValidData = FDataChanged = false;
    // Makes the next round of preview values count as the first, which sets the time axis anew.
    FOsciService->FirstFlag = true;
  });
}

void TOsciClient::Stop() {
  if (!Connected()) return;
  if (!IsCurrentClient()) {
    // Still waiting for the drive: the first round becomes the last.
    FStopPending = FStartPending;
    return;
  }
  ClientState = csStop;
  FOsciService->Stop();
}

// The service aborts a recording that holds the drive. One that does not is only marked here;
// raising the signal lets the task finish the abort in RunPending.
void TOsciClient::Abort() {
  if (!Connected()) return;
  if (IsCurrentClient()) return FOsciService->Abort();
  ClientState = csAbort;
  FAbortPending = true;
  ClientSignal.SetReady(true);
}

void TOsciClient::OsciClientExecute(TMxTask* Sender) {
  ClientSignal.SetReady(false);
  // Without a time limit the task sleeps until ClientSignal is raised, as SetAccessSignal and
  // Abort do.
  Sender->WaitFor(&ClientSignal, MxNoTimeout);
  // A failing notice must not end the task: the recording could never start again.
  OsciGuarded("TOsciClient.OsciClientExecute", [this] { RunPending(); });
}

// A start needs all three conditions. Abort changes the state to csAbort, which closes the first
// branch even if FStartPending is still set, so the abort gets its turn. The notice carries 0 for
// a start and 1 for an abort.
void TOsciClient::RunPending() {
  if (FStartPending && ClientState == csStart && IsCurrentClient()) {
    // Taken down before the service is called, so a start that throws is not tried again on the
    // next signal.
    FStartPending = false;
    FOsciService->Start();
    // Carries out a Stop that came while the recording was waiting. It has to follow Start: the
    // recording is now the current client, so Stop reaches the service.
    if (std::exchange(FStopPending, false)) Stop();
    if (FOnNotifyAction) FOnNotifyAction(0);
  } else if (std::exchange(FAbortPending, false) && ClientState == csAbort) {
    FStartPending = FStopPending = RequestFlag = false;
    ClientState = csReady;
    FStatusInfo = "Ready";
    if (FOnNotifyAction) FOnNotifyAction(1);
    ClrAccessSignal();
  }
}

void TOsciClient::ClrAccessSignal() { AccessSignal.SetReady(false); }

void TOsciClient::AccessReady() {
  if (FOnAccessReady) FOnAccessReady(this);
}

// An index out of range is logged and shown, and the result is then null, which callers must
// expect.
std::shared_ptr<TChanData> TOsciClient::GetChannel(int Index) const {
  std::shared_ptr<TChanData> channel;
  OsciGuarded("TOsciClient.GetChannel", [&] {
    if (Index < 0 || Index >= GetChanCount()) throw EListError(Index);
    channel = ChannelLst[static_cast<std::size_t>(Index)];
  });
  return channel;
}

// Channel must not be null: SaveActSetInfo and SetPreviewData use the entries without a test.
void TOsciClient::SetChannel(int Index, std::shared_ptr<TChanData> Channel) {
  OsciGuarded("TOsciClient.SetChannel", [&] {
    if (Index < 0 || Index >= GetChanCount()) throw EListError(Index);
    ChannelLst[static_cast<std::size_t>(Index)] = std::move(Channel);
  });
}

// Throws when not connected. GetSamplePeriods and GetSampleTime are not guarded and pass this on
// to their callers.
double TOsciClient::ServiceIncrTime() const {
  if (!Connected()) Refuse(": not connected");
  return FOsciService->GetIncrTime();
}

// How many of the drive's time increments lie between two samples, to the nearest whole number.
// With 1001 samples and an increment of 0.001 the span is 1, so a recording time of 2.3 gives 2.
// Zero means the time is too short for one increment a sample; no result means that it cannot be
// worked out.
std::optional<std::int64_t> TOsciClient::IncrementsPerSample(double IncrTime) const {
  const double span = (FActGeneralSettings->FNrOfSamples - 1) * IncrTime;
  // Fewer than two samples or no time give no span to divide by: files can hold them.
  if (FActGeneralSettings->FNrOfSamples < 2 || !(IncrTime > 0) || !(FActGeneralSettings->FRecordingTime > 0))
    return std::nullopt;
  const double k = std::nearbyint(FActGeneralSettings->FRecordingTime / span);
  // The limit is what GetSamplePeriods can return in 32 bits.
  if (!std::isfinite(k) || k > INT32_MAX) return std::nullopt;
  return static_cast<std::int64_t>(k);
}

// Makes the acting settings from the edited ones and passes the variables' properties on to the
// channels' data. An increment time of zero ends it early, with the acting settings unchanged.
void TOsciClient::SaveActSetInfo() {
  OsciGuarded("TOsciClient.SaveActSetInfo", [this] {
    const double t = ServiceIncrTime();
    if (t == 0) return;
    // This also applies to an imported recording: its edited settings take the drive's present
    // increment time.
    FGeneralSettings->FIncrTime = t;
    FActGeneralSettings->SetProperties(*FGeneralSettings);
    std::int64_t k = IncrementsPerSample(t).value_or(1);
    if (k == 0) k = 1;
    // The requested time gives way to one the drive can keep: 1001 samples at 0.001 with 2
    // increments a sample make 2.0, even if 2.3 was asked for.
    FActGeneralSettings->FRecordingTime = (FActGeneralSettings->FNrOfSamples - 1) * t * static_cast<double>(k);
    // Service, channel data and settings may differ in number, and the shortest limits the loop.
    const int channels =
        std::min({FOsciService->GetNumOfChan(), GetChanCount(), FActGeneralSettings->GetChanSetCount()});
    for (int i = 0; i < channels; ++i) {
      const TChannelSettings& setting = FActGeneralSettings->GetChannelSettings(i);
      TChanData& channel = *ChannelLst[static_cast<std::size_t>(i)];
      channel.FChannelOn = setting.FChannelOn;
      channel.FVarCap = setting.FDirName.empty() ? setting.FVarName : setting.FDirName + ": " + setting.FVarName;
      channel.FVarScale = setting.FVarScale;
      channel.FVarUnit = setting.FVarUnit;
      channel.FVarType = setting.FVarType;
      channel.FVarOffset = setting.FVarOffset;
      // Turns the bit's number into a mask: bit 3 becomes 8. The remainder keeps the shift below
      // 32, beyond which it would be undefined, so 35 gives 8 as well.
      channel.FBitValue = static_cast<std::int32_t>(1u << (static_cast<std::uint32_t>(setting.FBitValue) % 32));
      channel.FTimePerIndex = t * static_cast<double>(k);
    }
  });
}

// Returns at least 1. This is not a plain getter: when the time is too short, it also rewrites the
// acting recording time. When the number cannot be worked out, it returns 1 and leaves the
// settings alone.
std::int32_t TOsciClient::GetSamplePeriods() {
  const double t = ServiceIncrTime();
  const std::optional<std::int64_t> periods = IncrementsPerSample(t);
  if (periods && *periods > 0) return static_cast<std::int32_t>(*periods);
  if (periods) {
    // Too short a time for one increment a sample: the shortest recording there is.
    FActGeneralSettings->FIncrTime = t;
    FActGeneralSettings->FRecordingTime = (FActGeneralSettings->FNrOfSamples - 1) * t;
  }
  return 1;
}

double TOsciClient::GetSampleTime() { return GetSamplePeriods() * ServiceIncrTime(); }

// The start of the recording relative to the trigger, counted in samples; negative means before
// it. With 1000 samples, a pretrigger of 10 percent and no delay it is -100. A delay of 0.5 at a
// sample time of 0.002 adds 250, which makes 150. After an error the result is 0.
std::int32_t TOsciClient::GetDelayPeriods() {
  std::int32_t periods = 0;
  OsciGuarded("TOsciClient.GetDelayPeriods", [&] {
    const double s = GetSampleTime();
    const TGeneralSettings& act = *FActGeneralSettings;
    const double pretrigger = FGeneralSettings->FPretrigger
                                  ? std::nearbyint(act.FPretValue * static_cast<double>(act.FNrOfSamples) / 100.0) * s
                                  : 0.0;
    const double delay = FGeneralSettings->FDelay ? std::nearbyint(act.FDelValue / s) * s : 0.0;
    periods = static_cast<std::int32_t>(RoundToInteger((delay - pretrigger) / s));
  });
  return periods;
}

bool AskToFitSamples() {
  return MessageDlg(u"Should the number of samples in the oscilloscope optimized for this drive?", mtConfirmation,
                    MsgDlgButton(mbYes) | MsgDlgButton(mbNo)) == mrYes;
}

// Concerns only a recording loaded from another type of drive. A given Fit answers the question in
// advance: true fits the samples and false leaves their number, in both cases without asking.
void TOsciClient::SetSamplesCorrect(TOsciService* Service, std::optional<bool> Fit) {
  try {
    if (!Service->LoadedOfAnotherDriveType()) return;
    // Channels beyond those this drive has are switched off but stay in the settings. This happens
    // whatever the answer about the samples is.
    for (int i = Service->GetNumOfChan(); i < FGeneralSettings->GetChanSetCount(); ++i)
      FGeneralSettings->GetChannelSettings(i).FChannelOn = false;
    if (Fit) {
      if (*Fit) FitSamples(*Service);
      return;
    }
    // Asked once the job that adds the recording has ended its step: the question must
    // not hold the scheduler, nor a log-out.
    AskOutsideStep(this, AskToFitSamples, [this, Service](bool Yes) {
      if (Yes) FitSamples(*Service);
    });
  } catch (const std::exception& e) {
    SamplesNotFitted(*Service, e);
  }
}

// Told once the recording is added: a box shown at once would let the drive go while the
// recording is still being added.
void TOsciClient::SamplesNotFitted(TOsciService& Service, const std::exception& E) {
  LogError(std::string("TOsciClient.SetSamplesCorrect: ") + E.what());
  TellOutsideStep(&Service, std::u16string(u"There was an error by optimize the number of samples"));
}

// The service owns the recording: while the recording is there, so is the service. The
// variables it lacks are told once the recording is added, as SamplesNotFitted does.
void TOsciClient::FitSamples(TOsciService& Service) {
  // Has its own handler because it may run from the answer to the question, when SetSamplesCorrect
  // and its handler have already ended.
  try {
    std::int64_t bytes = 0;
    std::vector<std::u16string> lacking;
    for (const auto& setting : FGeneralSettings->ChanSetLst) {
      // Only channels that are on and have a variable take up room in the buffer.
      if (!setting->FChannelOn || setting->FVarName.empty()) continue;
      TVarItem* var = FindSettingVariable(Service.VariableService(), setting->FDirName, setting->FVarName);
      if (var)
        bytes += var->GetDataSize();
      else
        lacking.push_back(AnsiToWide("Variable with UPID " + setting->FVarName + "not found."));
    }
    TellOutsideStep(&Service, std::move(lacking));
    // With no variable found there is nothing to divide by, and the number of samples stays as it
    // was.
    if (bytes <= 0) return;
    TUpdateBracket<TServiceProvider> bracket(&Service.Provider());
    // One sample takes the sizes of all counted variables together. A buffer of 8192 and variables
    // of 2, 2 and 4 give 1024 samples; a remainder is dropped, so the samples do not outgrow the
    // buffer.
    FGeneralSettings->FNrOfSamples = static_cast<std::int32_t>(Service.GetTotBufSize() / bytes);
  } catch (const std::exception& e) {
    SamplesNotFitted(Service, e);
  }
}

// Adds one value to each channel that has a preview item and fits its Y axis to the values so far.
// An exception ends the round, so the items after the failing one get no value this time.
void TOsciClient::SetPreviewData(bool FirstFlag) {
  try {
    if (!PreviewDict) return;
    for (int i = 0; i < PreviewDict->GetCount(); ++i) {
      // A tenth of the recording time per division. It stands before the skip below, so items that
      // feed no channel set it too.
      if (FirstFlag) FDisplaySettings->FAxisXDisInfo.FDivWidth = FGeneralSettings->FRecordingTime / 10;
      // The items before the channels' are no numbers of ours (an identity shows in hex).
      if (i < PreviewFirstChannelItem || i - PreviewFirstChannelItem >= GetChanCount()) continue;
      const std::string text = PreviewDict->GetVarItem(i)->GetValueStr();
      // Only the part before the first space is converted, so "12.5 V" gives 12.5; a text without
      // a space is used whole.
      const double value = StrToFloat(text.substr(0, text.find(' ')));
      const int index = i - PreviewFirstChannelItem;
      TChanData& channel = *ChannelLst[static_cast<std::size_t>(index)];
      channel.SetOneValue(FirstFlag, channel.EncodeValue(value));
      double max = 0, min = 0;
      channel.GetMaxMin(max, min);
      // While the values are all equal the axis stays as it is, since a span of zero would give
      // divisions of no width. Values from 10 to 30 give a division of 3 and an offset of 20, the
      // middle of the span.
      if (max - min > 0 && index < FDisplaySettings->YAxisCount()) {
        TAxisDisplayInfo& axis = FDisplaySettings->GetAxisDisInfoAt(index);
        axis.FDivWidth = PreviewDivisionShare * (max - min);
        axis.FOffset = min + (max - min) / 2;
      }
      FDataChanged = true;
    }
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

// Copies the other recording's channels by writing each to a temporary dictionary and reading it
// back, so the two recordings do not share channel objects. Channels without a counterpart are
// left as they are.
void TOsciClient::ImportData(const TOsciClient& Client) {
  try {
    for (int i = 0; i < GetChanCount() && i < Client.GetChanCount(); ++i) {
      const TRef<TSLDictionary> temporary = MakeRef<TSLDictionary>();
      Client.ChannelLst[static_cast<std::size_t>(i)]->ExportData(temporary.get());
      TChanData& channel = *ChannelLst[static_cast<std::size_t>(i)];
      channel.ImportData(temporary.get());
      // Set after the import, so this recording's own start time replaces any that came with the
      // data.
      channel.FStartTime = FStartTime;
    }
    // Taken over last: if a channel fails to copy, the flag keeps its earlier value.
    FValidData = Client.FValidData;
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

}  // namespace vt
