// The event-log services' shared reading; see EventLogService.h.
#include "logs/EventLogService.h"

#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkActor.h"
#include "comm/client/TalkClient.h"
#include "devices/Device.h"
#include "devices/ModelTree.h"
#include "devices/services/ModuleService.h"
#include "devices/services/VariableSections.h"
#include "logs/LogLimits.h"
#include "parameters/service/ParameterService.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/tasks/ExecuteControls.h"
#include "sl/interpreter/Interpreter.h"
#include "sl/interpreter/ScriptTask.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Scalars.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// The drive's operating time: whole hours and milliseconds into the hour.
const char* const HourCounter = "27";
const char* const MillisecondCounter = "28";

}  // namespace

TEventLogSrvCollection::TEventLogSrvCollection(TBasicTalkService* ATalkService)
    : FRequest(std::make_unique<TCustomPattern>(ATalkService, EventLogTalkId)) {}

TEventLogSrvCollection::~TEventLogSrvCollection() = default;

std::int32_t SkippedEntries(std::int32_t NewPtrPos, std::int32_t PtrToNextItem, std::int32_t BufferSize,
                            std::int32_t ItemSize, std::int32_t NumberOfItems) {
  if (ItemSize <= 0) throw Exception(Format("event log: item size %d", ItemSize));
  std::int32_t moved = NewPtrPos - PtrToNextItem;
  if (moved == 0) return 0;
  if (moved < 0) moved += BufferSize;
  return std::max(moved / ItemSize + NumberOfItems - BufferSize / ItemSize, 0);
}

std::int64_t ReplyValue(const std::string& Reply, int& Position, int Length) {
  if (Position < 1 || static_cast<std::size_t>(Position - 1 + Length) > Reply.size())
    throw Exception(
        Format("event log: reply of %d bytes too short for %d bytes at %d", Reply.size(), Length, Position));
  std::uint64_t value = 0;
  for (int i = Length - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(Reply[Position - 1 + i]);
  Position += Length;
  return static_cast<std::int64_t>(value);
}

TEventLogService::TEventLogService(TDevice* AOwner, TSLDictionary* AProfDict, const TLogKind& Kind)
    : TDeviceService(AOwner, AProfDict),
      FServiceProvider(this, Kind.ProviderName),
      Actor(TalkClient()->GetActor()),
      WorkTask(Kind.TaskName) {
  FModel = AOwner->Model()->Owner()->NewItem(TModelData(static_cast<TDeviceService*>(this)));
  FModel->SetCaption(FCaption);
  FModel->SetImageIndex(Kind.Image);
  FModel->SetVisible(AProfDict && AProfDict->NameExists(u"Visible") && AProfDict->GetBoolWithName(u"Visible"));
  FOwner->Model()->AddChild(FModel);
  Actor->SetName(Kind.ActorName);
  Actor->OnResponse = [this](TTalkActor* A) { ActorResponse(A); };
  FServiceProvider.OnUpdateDone = [this](TServiceProvider*) { FUpdateRequest = 0; };
  // The first client ends the task's sleep without limit (see ReadyStep).
  FServiceProvider.OnClientConnect = [this](TServiceProvider* Provider) {
    if (Provider->GetClientCount() == 1 && FWorkState == wsReady) Wake();
  };
  WorkTask.OnExecute = [this](TMxTask* Sender) { Execute(Sender); };
  // The counter's read goes out in the wake of the status poll: about once a second is enough.
  WorkTask.SetSharesWakes(true);
  WorkTask.Start();
}

// A busy actor cannot be pooled: it is dropped, and the talk server's late reply with it.
TEventLogService::~TEventLogService() {
  Actor->OnResponse = nullptr;
  if (TalkClient() && !Actor->IsBusy()) TalkClient()->PutActor(Actor);
  if (ScriptTask) ScriptTask->OnFinished = nullptr;
  if (TModelItem* parent = FModel->Parent()) parent->RemoveChild(FModel);
  FModel->Release();
}

TBasicTalkService* TEventLogService::TalkService() const { return FOwner->Sibling<TBasicTalkService>("TalkService"); }

TUPIDTagReference TEventLogService::UPIDReference() const {
  return EventUPIDReference(FParameterService, FVariableService);
}

void TEventLogService::StartUp(bool& Wait) {
  if (FServiceStatus == dsStopped) return SetServiceStatus(FindSiblings() ? dsStarting : dsError);
  if (FServiceStatus != dsStarting) return;
  if (FModuleService->ServiceStatus() == dsStarted && !FModuleService->IsServiceActive(FName, true)) {
    FWorkState = wsReady;
    FModel->SetVisible(false);
    return SetServiceStatus(dsDisabled);
  }
  if (!SiblingsStarted()) return;
  FSrvCollection = std::make_unique<TEventLogSrvCollection>(TalkService());
  if (!FVariableClient) {
    FVariableClient = std::make_unique<TServiceClient>();
    FVariableClient->OnExecute = [this](TServiceClient* Client) { VariableClientExecute(Client); };
    FVariableClient->OnUpdate = [this](TServiceClient* Client) { VariableClientUpdate(Client); };
  }
  if (!FVariableClient->GetConnected()) FVariableClient->Connect(&FVariableService->Provider());
  BuildSources();
  if (FOwner->DeviceType() == dtOnline) {
    StartOnline(Wait);
  } else {
    FWorkState = wsReady;
    SetServiceStatus(dsStarted);
  }
  if (!std::exchange(FDataInterfaceRegistered, true)) FModuleService->RegisterDataInterface(FDataInterface.get());
  Wake();
}

void TEventLogService::StartOnline(bool& Wait) {
  Wait = true;
  FWorkState = wsReadVerInfo;
}

void TEventLogService::ShutDown(bool& Wait) {
  if (FVariableClient && FVariableClient->GetConnected()) FVariableClient->Disconnect();
  if (FWorkState != wsReady && FServiceStatus != dsError && FServiceStatus != dsDisabled) return;
  Wait = false;
  if (TModelItem* parent = FModel->Parent()) parent->RemoveChild(FModel);
  SetServiceStatus(dsStopped);
}

bool TEventLogService::ReadLog() {
  if (FOwner->DeviceType() != dtOnline || FServiceStatus != dsStarted) return false;
  if (FWorkState != wsReady) {
    FReadPending = true;
    return true;
  }
  BufferSize = static_cast<std::int32_t>(BufSize);
  FWorkState = wsRamContInfoMsg;
  Wake();
  return true;
}

void TEventLogService::ClearLog() {
  if (FWorkState == wsReady) ChangeList([this] { ClearList(); });
}

void TEventLogService::ChangeList(const std::function<void()>& Change) {
  BeginBracket();
  try {
    Change();
  } catch (...) {
    Changed(urListView);
    EndBracket();
    throw;
  }
  Changed(urListView);
  EndBracket();
}

// One bracket at a time, so that a failure after a step that opened none closes none.
void TEventLogService::BeginBracket() {
  if (std::exchange(FBracketOpen, true)) return;
  FServiceProvider.BeginUpdate();
}

void TEventLogService::EndBracket() {
  if (!std::exchange(FBracketOpen, false)) return;
  FServiceProvider.EndOfUpdate();
}

// ---- The work task ----

void TEventLogService::Execute(TMxTask* Sender) {
  const TEventLogWorkState state = FWorkState;
  if (state == wsReady) return ReadyStep(Sender);
  if (state == wsReqReadTimerVars || state == wsReadTimerVars) return CounterLate(Sender);
  // The wait is registered before anything goes out; the reply handler sets the signal.
  WorkSignal.SetReady(false);
  Sender->WaitFor(&WorkSignal, MxNoTimeout);
  try {
    switch (state) {
      case wsReadVerInfo:
        return Request(srVerInfo);
      case wsRamInfo:
        return Request(srRamInfo);
      case wsRamContInfoMsg:
        BeginBracket();
        return Request(srRamContInfo);
      case wsReadMsg:
        return RunReaderScript();
      case wsCheckPtrPos:
        return Request(srRamContInfo);
      default:
        return;
    }
  } catch (...) {
    Failed(CurrentExceptionText().c_str());
  }
}

void TEventLogService::ReadyStep(TMxTask* Sender) {
  if (std::exchange(FReadPending, false)) {
    BufferSize = static_cast<std::int32_t>(BufSize);
    FWorkState = wsRamContInfoMsg;
    Wake();
    return Sender->WaitFor(&WorkSignal, MxNoTimeout);
  }
  if (FServiceStatus == dsStarted && FServiceProvider.GetClientCount() > 0 && FOwner->DeviceType() == dtOnline &&
      FVariableClient && FVariableClient->GetConnected())
    return RequestCounter(Sender);
  WorkSignal.SetReady(false);
  FOperatingHourCounterStr.clear();
  // Without a client nothing is read until one connects: no poll wakes an idle program.
  Sender->WaitFor(&WorkSignal, FServiceProvider.GetClientCount() > 0 ? CounterPollInterval : MxNoTimeout);
}

// The counter's request goes out in the step that finds it due, and the pause runs from
// there: its answer only shows, and no step of the task has to follow it. A variable
// service with nothing to do takes the request at once; a busy one serves the client in turn.
void TEventLogService::RequestCounter(TMxTask* Sender) {
  WorkSignal.SetReady(false);
  Sender->WaitFor(&WorkSignal, CounterPollInterval);
  FWorkState = wsReqReadTimerVars;
  try {
    if (VariableServiceFree()) return ReadCounter();
    FVariableClient->Request();
  } catch (...) {
    Failed(CurrentExceptionText().c_str());
  }
}

// No pass runs, no client is served and no update waits: a batch opened now is the only one.
bool TEventLogService::VariableServiceFree() const {
  const TServiceProvider& provider = FVariableService->Provider();
  return provider.Status() == psIdle && !provider.CurrentClient() && !provider.UpdateRequest() &&
         !FVariableService->UpdateRunning();
}

// The pause ended before the counter's answer came: it is looked at again after another,
// unless the variable service let go of the client, whose answer then never comes.
void TEventLogService::CounterLate(TMxTask* Sender) {
  WorkSignal.SetReady(false);
  if (FVariableClient && FVariableClient->GetConnected()) return Sender->WaitFor(&WorkSignal, CounterPollInterval);
  FCounterPending = false;
  FWorkState = wsReady;
  ShowCounter({});
  Wake();
  Sender->WaitFor(&WorkSignal, MxNoTimeout);
}

void TEventLogService::Request(std::uint8_t SubRequest) {
  Actor->Clear();
  // The pattern puts the command byte in front.
  FSrvCollection->Request().Put(*Actor, std::string(1, static_cast<char>(SubRequest)), 0);
  Actor->Execute();
}

void TEventLogService::ActorResponse(TTalkActor* A) {
  try {
    if (A->GetResult() != 0) throw Exception(Format("Actor Result = %d", A->GetResult()));
    Answer(FSrvCollection->Request().GetResponse(*A));
    Wake();
  } catch (...) {
    Failed(CurrentExceptionText().c_str());
  }
}

void TEventLogService::Answer(const std::string& Reply) {
  const int addressSize = TalkService()->AddrFieldSize();
  int position = 1;
  switch (FWorkState) {
    case wsReadVerInfo:
      FServiceVersion = static_cast<std::int32_t>(ReplyValue(Reply, position, 1));
      ItemSize = static_cast<std::int32_t>(ReplyValue(Reply, position, 1));
      FWorkState = wsRamInfo;
      return;
    case wsRamInfo:
      position = RamInfoPosition();
      BufStartAddr = ReplyValue(Reply, position, addressSize);
      BufSize = ReplyValue(Reply, position, 2);
      FWorkState = wsReady;
      return SetServiceStatus(dsStarted);
    case wsRamContInfoMsg:
      position = RamContInfoPosition();
      PtrToNextItem = static_cast<std::int32_t>(ReplyValue(Reply, position, 2));
      NumberOfItems = static_cast<std::int32_t>(ReplyValue(Reply, position, 2));
      FWorkState = wsReadMsg;
      return;
    case wsCheckPtrPos:
      position = RamContInfoPosition();
      NewPtrPos = static_cast<std::int32_t>(ReplyValue(Reply, position, 2));
      FWorkState = wsReady;
      return DecodeResult();
    default:
      FWorkState = wsReady;
  }
}

// A failed telegram, script or decoding ends the step; a failure while the service
// starts leaves it in error so that the device goes on without it.
void TEventLogService::Failed(const char* What) {
  LogError(Format("%s: %s", ServiceName(), What));
  const bool starting = FWorkState == wsReadVerInfo || FWorkState == wsRamInfo;
  ResultDict.reset();
  FWorkState = wsReady;
  ContinueExport();
  Wake();
  Changed(urListView | urOperatingHourCounter);
  EndBracket();
  if (starting) SetServiceStatus(dsError);
}

void TEventLogService::ContinueExport() {
  TExecuteControl* control = std::exchange(CurrentExecCtrl, nullptr);
  if (control && control->Status() == 1) control->Continue(FDataInterface.get());
}

// ---- The reader script ----

void TEventLogService::RunReaderScript() {
  if (!ScriptTask) ScriptTask.reset(TheStorageManager().CreateScriptTask());
  ScriptTask->SetDebug(false);
  ScriptTask->KeepPositions = true;
  ScriptTask->LoadScript(MsgReaderScript);
  ScriptTask->OnFinished = [this](TScriptTaskInterface* Sender) { ScriptTaskResponse(Sender); };
  const std::pair<const char16_t*, TRef<TSLObject>> entries[] = {
      {u"DeviceName", MakeRef<TSLString>(AnsiToWide(FOwner->Name()))},
      {u"BufferStartAddr", MakeRef<TSLLongint>(ScriptBufferStart())},
      {u"BufferSize", MakeRef<TSLLongint>(BufSize)},
      {u"NumberOfMsg", MakeRef<TSLLongint>(NumberOfItems)},
      {u"MsgSize", MakeRef<TSLLongint>(ItemSize)},
      {u"PtrToNextMsg", MakeRef<TSLLongint>(PtrToNextItem)},
      {u"ServiceVersion", MakeRef<TSLLongint>(FServiceVersion)},
  };
  auto parameters = MakeRef<TSLDictionary>();
  for (const auto& [key, value] : entries) parameters->AddObject(key, value.get());
  ScriptTask->PushParameter(parameters.get());
  ScriptTask->Start();
}

// The script task reports its own runtime error; nothing is decoded then.
void TEventLogService::ScriptTaskResponse(TScriptTaskInterface* Sender) {
  if (FWorkState != wsReadMsg) {
    FWorkState = wsReady;
    EndBracket();
    return Wake();
  }
  try {
    if (Sender->Result != 0) throw Exception("the reader script failed: " + Sender->GetErrorMsg());
    TRef<TSLObject> result(Sender->PopResult());
    ResultDict = TRef<TSLNamedCollection>(CheckedCast<TSLNamedCollection>(result.get()));
    FWorkState = wsCheckPtrPos;
    Wake();
  } catch (...) {
    Failed(CurrentExceptionText().c_str());
  }
}

void TEventLogService::DecodeResult() {
  const TRef<TSLNamedCollection> result = std::move(ResultDict);
  if (result && result->NameExists(u"MsgArray")) {
    const auto& entries = *CheckedCast<TSLArray>(result->GetObjWithName(u"MsgArray"));
    Decode(entries, SkippedEntries(NewPtrPos, PtrToNextItem, BufferSize, ItemSize, NumberOfItems));
  }
  Changed(urListView);
  EndBracket();
  ContinueExport();
}

// ---- The operating-hour counter ----

void TEventLogService::VariableClientExecute(TServiceClient* Client) {
  if (FWorkState == wsReqReadTimerVars) ReadCounter();
  Client->Release();
}

// Neither variable: no value request, whose update would never come.
void TEventLogService::ReadCounter() {
  TVarItem* hours = FVariableService->FindVariable(HourCounter);
  TVarItem* ms = FVariableService->FindVariable(MillisecondCounter);
  FWorkState = wsReadTimerVars;
  if (!hours && !ms) return CounterAnswered({});
  FCounterPending = true;
  FVariableService->PrepareValueRequest();
  if (!RequestCounterList(hours, ms))
    for (TVarItem* var : {hours, ms})
      if (var) var->RequestRead();
  FVariableService->ExecuteValueRequest();
}

// Both counters in one list read, where the drive reads lists and they stand side by side
// in one section: one exchange a second instead of two. A list read of the section already
// asked for would be replaced by this one, so the counters then go singly.
bool TEventLogService::RequestCounterList(TVarItem* Hours, TVarItem* Ms) const {
  const auto listed = [](const TVarItem* Var) { return Var && Var->FVarSourceType != vstMemory; };
  if (!listed(Hours) || !listed(Ms) || !FOwner->MultVarValueEnable()) return false;
  TDirItem* section = Hours->Parent();
  if (!section || section != Ms->Parent() || section->HasMultiRead()) return false;
  for (int i = 0; i + 1 < section->GetCount(); ++i)
    if (section->GetVarItem(i) == Hours && section->GetVarItem(i + 1) == Ms) {
      section->RequestRead(i, i + 1, SectionReadRAM);
      return true;
    }
  return false;
}

// The variable service tells its clients while its pass still runs: the first update
// after the request carries the counter's values.
void TEventLogService::VariableClientUpdate(TServiceClient*) {
  if (!FCounterPending) return;
  FCounterPending = false;
  const auto hours = CounterValue(FVariableService->FindVariable(HourCounter));
  const auto ms = CounterValue(FVariableService->FindVariable(MillisecondCounter));
  CounterAnswered(hours && ms ? Format("%6.6d:%2.2d:%2.2d", *hours, *ms / 60000, *ms % 60000 / 1000) : AnsiString());
}

// The task's pause goes on; a read of the log asked meanwhile starts now.
void TEventLogService::CounterAnswered(AnsiString Text) {
  FWorkState = wsReady;
  ShowCounter(std::move(Text));
  if (FReadPending) Wake();
}

// The views hear of the counter only when its text changed.
void TEventLogService::ShowCounter(AnsiString Text) {
  if (Text == FOperatingHourCounterStr) return;
  FOperatingHourCounterStr = std::move(Text);
  BeginBracket();
  Changed(urOperatingHourCounter);
  EndBracket();
}

// ---- The data interface ----

TEventLogDataIntf::TEventLogDataIntf(TEventLogService* AOwner, const char* ATypeName, const char* ADataName)
    : FOwner(AOwner), FTypeName(ATypeName), FDataName(ADataName) {
  SetImportPermission(DataPermission(ipOffline));
}

AnsiString TEventLogDataIntf::GetTypeName(int AIndex) const {
  if (AIndex != 0) throw Exception("index out of bounds");
  return FTypeName;
}

void TEventLogDataIntf::GetDataInfo(int, TDataItem* ADataItem) {
  ADataItem->SetTypeName(AnsiToWide(FTypeName));
  ADataItem->SetVersion(1);
  ADataItem->SetDataName(AnsiToWide(FDataName));
  ADataItem->SetDataPath(AnsiToWide(FTypeName));
}

// A save of an online drive waits for a read of the log, which continues it also when it
// failed; the list is then saved as it stands.
void TEventLogDataIntf::Execute(TExecuteControl* ExecCtrl) {
  SetCurrentExecCtrl(ExecCtrl);
  auto* item = static_cast<TDataItem*>(ExecCtrl->Data());
  if (ExecCtrl->Command() == dcGetData) {
    if (ExecCtrl->Status() == 0) {
      FOwner->SetCurrentExecCtrl(ExecCtrl);
      if (FOwner->ReadLog()) {
        ExecCtrl->Wait(this);
        return ExecCtrl->SetStatus(1);
      }
      FOwner->SetCurrentExecCtrl(nullptr);
    }
    auto data = MakeRef<TSLDictionary>();
    FOwner->ExportToDict(*data);
    TSLDictionary& dict = *item->DataDict();
    if (dict.NameExists(u"Data")) dict.RemoveObject(u"Data");
    dict.AddObject(u"Data", data.get());
  } else if (ExecCtrl->Command() == dcPutData && FOwner->Device()->DeviceType() != dtOnline) {
    FOwner->ImportFromDict(*item->DataDict());
  }
  ExecCtrl->SetStatus(0);
}

}  // namespace vt
