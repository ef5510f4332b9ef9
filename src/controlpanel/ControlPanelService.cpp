// The control panel service's life cycle, work task and value requests; see
// ControlPanelService.h.
#include "controlpanel/ControlPanelService.h"

#include <algorithm>
#include <cmath>

#include "controlpanel/ControlPanelLimits.h"
#include "controlpanel/ControlPanelManagers.h"
#include "devices/Device.h"
#include "devices/ModelTree.h"
#include "devices/services/ModuleService.h"
#include "devices/services/MultiValueReader.h"
#include "devices/services/StatusService.h"
#include "logs/ErrorsService.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/Parameter.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "platform/PathResolver.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/settings/ApplicationState.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// Runs the control panel of one device: it finds the sibling services, connects clients to three
// of them, and then works through user requests, status updates and cyclic reads one sequence at a
// time. WorkState_ holds the current step. The work task starts a step by asking for the variable
// client's turn; VariableClientExecute sends the step's request, VariableClientUpdate takes the
// answer in the odd-numbered states, and EndSequence returns to wsReady and wakes the task.
// Requests that come in during a sequence are parked and started later in order. Variables freed
// meanwhile are only marked as lost and are looked up again at the next step.
constexpr std::int32_t ServiceImage = 97;

}  // namespace

AnsiString OperatingHoursText(double Hours) {
  if (!std::isfinite(Hours)) return "";
  // Rounding to whole minutes comes before the split so that the carry reaches the hours: 1.999
  // hours are 119.94 minutes, rounded to 120, and give "2:00" instead of "1:60".
  const long long minutes = std::llrint(Hours * 60);  // ties to even, as every rounding here
  return Format("%d:%2.2d", minutes / 60, minutes % 60);
}

TControlPanelService::TControlPanelService(TDevice* AOwner, TSLDictionary* AProfDict)
    : TDeviceService(AOwner, AProfDict),
      FCPDataInterface(std::make_unique<TCPDataInterFace>(this)),
      FServiceProvider(this, "Control Panel Service"),
      WorkTask(std::make_unique<TMxTask>("ControlPanelSrv")) {
  FMinReadPermission = 1;
  FMinWritePermission = 3;
  FModel = AOwner->Model()->Owner()->NewItem(TModelData(static_cast<TDeviceService*>(this)));
  FModel->SetCaption(FCaption);
  FModel->SetImageIndex(ServiceImage);
  // The node stays hidden unless the profile names "Visible" and sets it to true; a missing
  // dictionary or name hides it.
  FModel->SetVisible(AProfDict && AProfDict->NameExists(u"Visible") && AProfDict->GetBoolWithName(u"Visible"));
  FModel->View = ControlPanelManager ? ControlPanelManager->ModelView() : nullptr;
  FOwner->Model()->InsertChild(0, FModel);
  FCPDataInterface->SetCaption("ControlPanel");
  FCPDataInterface->SetImageIndex(ServiceImage);
  // Each bit has a text from the start, because InitCaptions runs only once the siblings have
  // started.
  FCtrlFlagCaptionArr.fill("Reserved");
  FStatusFlagCaptionArr.fill("Reserved");
  // A client that connects gets its first read now; none waits for a poll of the count.
  FServiceProvider.OnClientConnect = [this](TServiceProvider*) {
    if (WorkState_ == wsReady) Wake();
  };
  // The task starts last, since Execute uses the members set up above. Until the service is
  // started, ReadyStep keeps to its idle branch.
  WorkTask->OnExecute = [this](TMxTask* Sender) { Execute(Sender); };
  WorkTask->Start();
}

TControlPanelService::~TControlPanelService() {
  // The task goes first, so that no pass of Execute can use the clients or the model node while
  // they are taken down.
  WorkTask.reset();
  for (auto* client : {FParameterClient.get(), FVariableClient.get(), FStatusClient.get()})
    if (client && client->GetConnected()) client->Disconnect();
  // ShutDown may already have taken the node out of the tree, so the parent can be null here.
  if (TModelItem* parent = FModel->Parent()) parent->RemoveChild(FModel);
  FModel->Release();
}

TDataInterface* TControlPanelService::DataInterface() const { return FCPDataInterface.get(); }

// ---- Start-up ----

bool TControlPanelService::FindSiblings() {
  // The type to look for comes from the field itself, so one lambda serves every sibling and
  // leaves null in the field of a missing one.
  const auto find = [this](auto*& Field, const char* Name, const char* Text) {
    using T = std::remove_pointer_t<std::remove_reference_t<decltype(Field)>>;
    Field = FOwner->Sibling<T>(Name);
    if (!Field) LogError(std::string("couldn't start Control Panel service: ") + Text + " does not exist");
    return Field != nullptr;
  };
  // The chain stops at the first missing service: only that one is logged, and the fields after it
  // are not set.
  return find(FModuleService, "ModuleService", "module service") && find(FUnitService, "UnitService", "Unit service") &&
         find(FParameterService, "ParameterService", "parameter service") &&
         find(FVariableService, "VariableService", "variable service") &&
         find(FStatusService, "StatusService", "Status service") &&
         find(FErrorsService, "ErrorsService", "Errors service");
}

bool TControlPanelService::SiblingsStarted() const {
  // The unit service must exist, but its status is not waited for.
  for (const TDeviceService* s : std::initializer_list<const TDeviceService*>{
           FModuleService, FParameterService, FVariableService, FStatusService, FErrorsService})
    if (s->ServiceStatus() != dsStarted) return false;
  return true;
}

// Expects to be called repeatedly: the first call leads from dsStopped to dsStarting or dsError,
// and later calls go on from dsStarting. In any other status it does nothing.
void TControlPanelService::StartUp(bool&) {
  if (FServiceStatus == dsStopped) return SetServiceStatus(FindSiblings() ? dsStarting : dsError);
  if (FServiceStatus != dsStarting) return;
  // Whether the service is active is asked only once the module service has started; before that
  // it counts as active.
  const bool inactive = FModuleService->ServiceStatus() == dsStarted && !FModuleService->IsServiceActive(FName, true);
  if (inactive || (!GetHasReadPermission() && !GetHasWritePermission())) {
    FModel->SetVisible(false);
    return SetServiceStatus(dsDisabled);
  }
  // The status stays dsStarting, so the next call tests the siblings again.
  if (!SiblingsStarted()) return;
  try {
    StartWithSiblings();
  } catch (const std::exception& e) {
    LogError(Format("%s.StartUp: %s", ClassName(), e.what()));
    SetServiceStatus(dsError);
  }
}

void TControlPanelService::StartWithSiblings() {
  // This method can run several times before the drive has all the objects, so its steps must bear
  // repeating; ConnectClients keeps a client that is already connected.
  ConnectClients();
  const bool forceMask = InitCtrlWordParForceMaskParArr();
  FMCSWTreeID = Parameter(1377);
  MCSWTreeIDValue = 0;
  GetMCSWTreeID();
  InitMCIOX4ParArr();
  InitMCIOLogicX4ParArr();
  InitCtrlWordIntfCopyMaskParArr();
  const bool motionPars = InitMotionCmdPar();
  // Takes the parameters' present values at once instead of waiting for the first notification.
  if (forceMask && motionPars) ParameterClientUpdate();
  const bool ctrlVars = InitCtrlVars();
  InitCaptions();
  const bool cyclic = InitCyclicReadVarItemList();
  const bool motionVars = InitMotionCmdVars();
  // A drive that lacks a required object may still get it (the device tries again).
  if (!forceMask || !motionPars || !ctrlVars || !cyclic || !motionVars) return;
  FCatalogue = std::make_unique<TMotionCmdCatalogue>(DeviceUPIDNamer(FParameterService, FVariableService));
  FCatalogue->InitCmdList(MotionCmdListFiles());
  FMotionCmdIndex = 0;
  FCategoryIndex = 0;
  const auto* commands = FCatalogue->GetMotionCmdListOfCPCategory(0);
  // An empty category leaves no command selected, and the parameter list is then set up for a null
  // command.
  FMotionCmd = commands && !commands->empty() ? commands->front() : nullptr;
  InitMotionCmdParListForNewCmd(FMotionCmd);
  // The flag outlives ShutDown, so a restarted service does not register its interface a second
  // time.
  if (!std::exchange(FDataInterfaceRegistered, true)) FModuleService->RegisterDataInterface(FCPDataInterface.get());
  // The status must be set before the wake, because ReadyStep starts cyclic reads only in
  // dsStarted.
  SetServiceStatus(dsStarted);
  Wake();
}

void TControlPanelService::ConnectClients() {
  const auto connect = [](std::unique_ptr<TServiceClient>& Client, TServiceProvider& Provider) {
    if (!Client) Client = std::make_unique<TServiceClient>();
    if (!Client->GetConnected()) Client->Connect(&Provider);
  };
  connect(FParameterClient, FParameterService->Provider());
  FParameterClient->OnUpdate = [this](TServiceClient*) { ParameterClientUpdate(); };
  // The parameter and status clients only listen for updates, so they give a turn back at once;
  // the variable client alone uses its turn to run a step.
  FParameterClient->OnExecute = [](TServiceClient* Client) { Client->Release(); };
  connect(FVariableClient, FVariableService->Provider());
  FVariableClient->OnUpdate = [this](TServiceClient* Client) { VariableClientUpdate(Client); };
  FVariableClient->OnExecute = [this](TServiceClient* Client) { VariableClientExecute(Client); };
  connect(FStatusClient, FStatusService->Provider());
  FStatusClient->OnUpdate = [this](TServiceClient*) { StatusClientUpdate(); };
  FStatusClient->OnExecute = [](TServiceClient* Client) { Client->Release(); };
}

std::vector<WideString> TControlPanelService::MotionCmdListFiles() const {
  const WideString folder = AppDataDirLocal + u"MCData\\";
  std::vector<WideString> files;
  for (int i = 0; i < FModuleService->GetNumberOfMotioncmdListFiles(); ++i)
    files.push_back(folder + FModuleService->GetMotionCmdListFileName(i));
  // Without any file named by the module service, the one default list is used; it goes through
  // the same path resolution as the others.
  if (files.empty()) files.push_back(folder + u"MotionCmdList.csv");
  for (WideString& file : files) file = PathToWide(ResolvePath(file));
  return files;
}

TParameter* TControlPanelService::Parameter(std::int32_t UPID) const { return FParameterService->FindParameter(UPID); }

TVarItem* TControlPanelService::Variable(std::int32_t Name) const {
  return FVariableService->FindVariable(Format("%d", Name));
}

void TControlPanelService::ShutDown(bool&) {
  if (FServiceStatus == dsStarted) {
    if (TModelItem* parent = FModel->Parent()) parent->RemoveChild(FModel);
    SetServiceStatus(dsStopped);
  }
  // The clients are disconnected before the request state is cleared, so the sequence is dropped
  // without waiting for its answer.
  for (auto* client : {FParameterClient.get(), FVariableClient.get(), FStatusClient.get()})
    if (client && client->GetConnected()) client->Disconnect();
  // A sequence cut off here would keep the work task waiting for its answer.
  PendingRequest.clear();
  FRequested.Clear();
  FAwaitingAnswer = false;
  // Closes a bracket left open and wakes the task, which finds nothing parked.
  EndSequence();
}

void TControlPanelService::CreateHtmlMotionCmdListDoc(const WideString& FileName, const TUnitService& Units) {
  // The catalogue is first built at the end of a successful start, so a call before that raises.
  if (!FCatalogue) throw Exception("Control Panel Service does not exist!");
  // The qualifier picks the free function of the same name; without it the member would hide that
  // function.
  vt::CreateHtmlMotionCmdListDoc(*FCatalogue, FileName, Units, FParameterService, ApplicationState().InfoSysLang);
}

// ---- Provider notifications ----

void TControlPanelService::ParameterClientUpdate() {
  bool changed = false;
  for (int i = 0; i < WordBits; ++i) {
    TParameter* par = FCtrlWordParForceMaskParArr[i];
    if (!par) continue;
    const bool value = par->GetBoolValue();
    // Only a changed parameter touches the active mask, so bits the user has set differently
    // survive unrelated notifications.
    if (value == FCtrlWordParForceMaskRom[i]) continue;
    FCtrlWordParForceMaskRom[i] = value;
    // Changes bit i alone: for i = 3 it sets or clears the value 8 and leaves the others.
    FActCtrlWordParForceMask = value ? FActCtrlWordParForceMask | 1 << i : FActCtrlWordParForceMask & ~(1 << i);
    if (FCtrlFixCopyMaskVarItem) FCtrlFixCopyMaskVarItem->ClearFlag(vfValid);
    changed = true;
  }
  if (FRunModePar) {
    const auto value = static_cast<std::int32_t>(FRunModePar->GetIntValue());
    if (value != FRunModeRomValue) {
      // A new stored run mode also replaces the active one; while the stored value stays the same,
      // the active one is left alone.
      FRunModeRomValue = FRunModeRamValue = value;
      changed = true;
    }
  }
  // An empty bracket is how this service tells its own clients to refresh; it is sent even if no
  // value differed.
  FServiceProvider.BeginUpdate();
  FServiceProvider.EndOfUpdate();
  if (changed && WorkState_ == wsReady) Wake();
}

void TControlPanelService::StatusClientUpdate() { RequestViewUpdate(); }

void TControlPanelService::RequestViewUpdate() {
  if (FServiceStatus != dsStarted) return;
  // Status updates that arrive during a sequence share one parked entry, so they lead to a single
  // refresh afterwards.
  if (WorkState_ != wsReady) return Park(prStatusUpdate);
  WorkState_ = wsStatusUpdate;
  Wake();
}

// ---- Requests ----

TPendingReqFlagSet TControlPanelService::PendingRequests() const {
  TPendingReqFlagSet set = 0;
  for (TPendingReqFlag flag : PendingRequest) set |= static_cast<TPendingReqFlagSet>(1 << flag);
  return set;
}

// A request parked again keeps its place.
void TControlPanelService::Park(TPendingReqFlag Flag) {
  if (std::find(PendingRequest.begin(), PendingRequest.end(), Flag) == PendingRequest.end())
    PendingRequest.push_back(Flag);
}

// Tells whether the flag was parked, which lets the view update be taken out ahead of its place in
// the queue.
bool TControlPanelService::Unpark(TPendingReqFlag Flag) {
  const auto it = std::find(PendingRequest.begin(), PendingRequest.end(), Flag);
  if (it == PendingRequest.end()) return false;
  PendingRequest.erase(it);
  return true;
}

void TControlPanelService::Request(TCPWorkState Step, TPendingReqFlag Flag, bool WakeNow) {
  if (!Idle()) return Park(Flag);
  // Only the step is set here; Execute recognises it through StartsSequence and starts it on its
  // next pass.
  WorkState_ = Step;
  // A task waiting for a first client has no pause that would end.
  if (WakeNow || FAwaitingClient) Wake();
}

void TControlPanelService::SetCtrlFixFlag(int Bit) {
  // A running sequence still works with FModifyFlag, so the bit waits in a field of its own until
  // TakePendingRequest copies it over. There is one such field per kind of request, and a later
  // call replaces its bit.
  if (Idle()) FModifyFlag = Bit;
  else FprCtrlFixFlagToBeSet = Bit;
  Request(wsReqSetCtrlFix, prSetCtrlFixFlag);
}

void TControlPanelService::ClearCtrlFixFlag(int Bit) {
  if (Idle()) FModifyFlag = Bit;
  else FprCtrlFixFlagToBeCleared = Bit;
  Request(wsReqClearCtrlFix, prClearCtrlFixFlag);
}

// These two start when the work task's pause ends.
void TControlPanelService::SetCtrlFixCopyMaskFlag(int Bit) {
  if (Idle()) FModifyFlag = Bit;
  else FprCtrlFixCopyMaskFlagToBeSet = Bit;
  Request(wsReqSetCtrlFixCopyMask, prSetCtrlFixCopyMaskFlag, false);
}

void TControlPanelService::ClearCtrlFixCopyMaskFlag(int Bit) {
  if (Idle()) FModifyFlag = Bit;
  else FprCtrlFixCopyMaskFlagToBeCleared = Bit;
  Request(wsReqClearCtrlFixCopyMask, prClearCtrlFixCopyMaskFlag, false);
}

void TControlPanelService::SetMotionCmdOverrideFlag() {
  Request(wsReqSetMotionCmdOverride, prSetMotionCmdOverrideFlag);
}
void TControlPanelService::ClearMotionCmdOverrideFlag() {
  Request(wsReqClearMotionCmdOverride, prClearMotionCmdOverrideFlag);
}
void TControlPanelService::ReadMotionCmd() { Request(wsReqReadCommand, prReadCommand); }
void TControlPanelService::SendMotionCmd() { Request(wsReqSendCommand1, prSendCommand); }
// Both send requests run the same sequence; their flags keep them apart only while they are
// parked.
void TControlPanelService::SendPredefMotionCmd() { Request(wsReqSendCommand1, prSendPredefCommand); }

void TControlPanelService::SetIOForceMask(int Index) {
  SetIOForceMaskIndex = Index;
  Request(wsReqSetIOForceMask, prSetIOForceMask);
}

void TControlPanelService::SetIOForceValue(int Index) {
  SetIOForceValueIndex = Index;
  Request(wsReqSetIOForceValue, prSetIOForceValue);
}

// ---- The work task ----

namespace {

// wsReqCyclicRead is not listed, because ReadyStep starts that one itself.
bool StartsSequence(TControlPanelService::TCPWorkState State) {
  using S = TControlPanelService;
  switch (State) {
    case S::wsReqSetCtrlFix:
    case S::wsReqClearCtrlFix:
    case S::wsReqSetCtrlFixCopyMask:
    case S::wsReqClearCtrlFixCopyMask:
    case S::wsReqSetMotionCmdOverride: case S::wsReqClearMotionCmdOverride: case S::wsReqReadCommand:
    case S::wsReqSendCommand1: case S::wsReqSendCommand2: case S::wsReqSetIOForceMask: case S::wsReqSetIOForceValue:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TControlPanelService::Execute(TMxTask* Sender) {
  // Cleared before the state is looked at, so a wake that comes during this pass still counts for
  // the next wait.
  WorkSignal.SetReady(false);
  FAwaitingClient = false;
  try {
    if (WorkState_ == wsStatusUpdate) {
      FServiceProvider.BeginUpdate();
      FServiceProvider.EndOfUpdate();
      WorkState_ = wsReady;
      return;
    }
    if (StartsSequence(WorkState_)) return StartStep(Sender, WorkState_);
    // With a multi-value section the answer is polled: each pass checks it and waits another 100
    // ms for as long as the state is still wsCyclicRead.
    if (WorkState_ == wsCyclicRead && DirItemM) {
      VariableClientUpdate(nullptr);
      if (WorkState_ == wsCyclicRead) Sender->WaitFor(&WorkSignal, MultiValuePause);
      return;
    }
    if (WorkState_ == wsWaitforReady) {
      if (FOwner->State() != dstGoingOffline) {
        // This pause has its own signal, apart from WorkSignal. The state turns wsReady as soon as
        // the wait is armed, and a device going offline skips the pause.
        WorkSignal_WaitMulty.SetReady(false);
        Sender->WaitFor(&WorkSignal_WaitMulty, MultiValuePause);
      }
      WorkState_ = wsReady;
      return;
    }
    TakePendingRequest(Sender);
  } catch (const std::exception& e) {
    Failed(Format("%s.Execute: %s", ClassName(), e.what()));
  }
}

void TControlPanelService::StartStep(TMxTask* Sender, TCPWorkState Step) {
  WorkState_ = Step;
  // The wait is armed before the request, so an answer that arrives inside Request() finds the
  // task already waiting. Only the multi-value read has a timeout, as it is polled; the other
  // steps rely on EndSequence to wake the task.
  Sender->WaitFor(&WorkSignal, Step == wsReqCyclicRead && DirItemM ? MultiValuePause : MxNoTimeout);
  FVariableClient->Request();
}

void TControlPanelService::TakePendingRequest(TMxTask* Sender) {
  struct TParked {
    TPendingReqFlag Flag;
    TCPWorkState Step;
    // Points to the field with the parked bit; null for requests that carry none.
    const std::int32_t* Bit;
  };
  const TParked parked[] = {
      {prSetCtrlFixFlag, wsReqSetCtrlFix, &FprCtrlFixFlagToBeSet},
      {prClearCtrlFixFlag, wsReqClearCtrlFix, &FprCtrlFixFlagToBeCleared},
      {prSetCtrlFixCopyMaskFlag, wsReqSetCtrlFixCopyMask, &FprCtrlFixCopyMaskFlagToBeSet},
      {prClearCtrlFixCopyMaskFlag, wsReqClearCtrlFixCopyMask, &FprCtrlFixCopyMaskFlagToBeCleared},
      {prSetMotionCmdOverrideFlag, wsReqSetMotionCmdOverride, nullptr},
      {prClearMotionCmdOverrideFlag, wsReqClearMotionCmdOverride, nullptr},
      {prReadCommand, wsReqReadCommand, nullptr},
      {prSendCommand, wsReqSendCommand1, nullptr},
      {prSendPredefCommand, wsReqSendCommand1, nullptr},
      {prSetIOForceMask, wsReqSetIOForceMask, nullptr},
      {prSetIOForceValue, wsReqSetIOForceValue, nullptr},
  };
  // A sequence owns the variable client until it ends: nothing else starts meanwhile.
  if (WorkState_ != wsReady) return Sender->WaitFor(&WorkSignal, MxNoTimeout);
  // A view update asks nothing of the drive: it goes first.
  if (Unpark(prStatusUpdate)) {
    WorkState_ = wsStatusUpdate;
    return;
  }
  if (PendingRequest.empty()) return ReadyStep(Sender);
  // The oldest request goes first, and one per pass: the rest stay parked until its sequence has
  // ended.
  const TPendingReqFlag flag = PendingRequest.front();
  PendingRequest.erase(PendingRequest.begin());
  for (const TParked& p : parked) {
    if (p.Flag != flag) continue;
    // No sequence is running at this point, so FModifyFlag is free to take the parked bit.
    if (p.Bit) FModifyFlag = *p.Bit;
    return StartStep(Sender, p.Step);
  }
}

void TControlPanelService::ReadyStep(TMxTask* Sender) {
  if (FServiceStatus == dsStarted && FStatusService->GetRunning()) {
    // EndSequence normally sets the counter to 0, so one pause of 20 ms comes before the next
    // read. A sequence that keeps the counter lets the read follow without it.
    if (ReadyCounter <= 0) {
      ++ReadyCounter;
      return Sender->WaitFor(&WorkSignal, CyclicReadPause);
    }
    if (FServiceProvider.GetClientCount() > 0) return StartStep(Sender, wsReqCyclicRead);
    // Asleep until something changes: a client's connection, a status update or a
    // request wakes the task, so an idle program is not woken to count clients.
    ReadyCounter = 0;
    // The next client's reads begin again with the first variable, and none counts as valid until
    // then.
    CyclicReadIndex = 0;
    FAllVariablesValid = false;
    FAwaitingClient = true;
    return Sender->WaitFor(&WorkSignal, MxNoTimeout);
  }
  // While not running, the active run mode and force mask go back to the stored values: stored
  // bits 0 and 3 give a mask of 9.
  FRunModeRamValue = FRunModeRomValue;
  FActCtrlWordParForceMask = 0;
  for (int i = 0; i < WordBits; ++i)
    if (FCtrlWordParForceMaskRom[i]) FActCtrlWordParForceMask |= 1 << i;
  CyclicReadIndex = 0;
  FAllVariablesValid = false;
  Sender->WaitFor(&WorkSignal, IdlePause);
}

void TControlPanelService::EndSequence(bool ResetReady) {
  // The bracket closes while WorkState_ still shows the sequence; the state becomes wsReady just
  // before the wake that lets the task choose its next work.
  EndBracket();
  FBlockCyclicRead = false;
  if (ResetReady) ReadyCounter = 0;
  WorkState_ = wsReady;
  Wake();
}

// One bracket at a time, so that a failure closes only what was opened.
void TControlPanelService::BeginBracket() {
  if (std::exchange(FBracketOpen, true)) return;
  FServiceProvider.BeginUpdate();
}

void TControlPanelService::EndBracket() {
  // Does nothing without an open bracket, so Failed and ShutDown can end a sequence at any step.
  if (!std::exchange(FBracketOpen, false)) return;
  FServiceProvider.EndOfUpdate();
}

void TControlPanelService::Failed(const std::string& Where) {
  LogError(Where);
  // With these cleared and the state back at wsReady, a late answer is ignored. Requests already
  // parked are kept and run next.
  FAwaitingAnswer = false;
  FRequested.Clear();
  EndSequence();
}

// ---- The variable client ----

void TControlPanelService::ValueRequest(const std::vector<TVarItem*>& Read, const std::vector<TVarItem*>& Write) {
  FVariableService->PrepareValueRequest();
  try {
    for (TVarItem* var : Write) {
      // Entries to write must not be null, whereas null entries to read are skipped below, since a
      // freed variable leaves an empty slot in its list.
      var->RequestWrite();
      FRequested.Add(var);
    }
    for (TVarItem* var : Read) {
      if (!var) continue;
      var->RequestRead();
      FRequested.Add(var);
    }
  } catch (...) {
    // The prepared request is closed on failure too, so PrepareValueRequest always has its
    // counterpart before the error goes on.
    FVariableService->ExecuteValueRequest();
    throw;
  }
  // Set before the request is executed, as the answer may come within that call. The old value is
  // kept, so a second request in the same step cannot cancel the first one's wait.
  FAwaitingAnswer = FAwaitingAnswer || !FRequested.Empty();
  FVariableService->ExecuteValueRequest();
}

std::int32_t TControlPanelService::DecValue(const TVarItem* Var) {
  if (!Var) return 0;
  // Text that is no number counts as 0, like a missing variable. The cast keeps the low 32 bits,
  // so "4294967295" becomes -1.
  return static_cast<std::int32_t>(TryStrToInt64(Var->GetRawDataStr("DEC")).value_or(0));
}

void TControlPanelService::SetHexValue(TVarItem* Var, std::int64_t Value, int Digits) {
  // The digits are a minimum, filled with zeros: 18 with four digits is written as "$0012".
  Var->SetValueStr(Format("$%." + std::to_string(Digits) + "x", static_cast<std::uint64_t>(Value)));
}

// What a callback raises would be swallowed by the provider while the work task waits
// for ever: it ends the sequence here.
void TControlPanelService::VariableClientExecute(TServiceClient* Client) {
  const TCPWorkState state = WorkState_;
  FRequested.Clear();
  FAwaitingAnswer = false;
  try {
    FindVariablesAgain();
    RunRequestStep(state);
  } catch (const std::exception& e) {
    // The turn is given back before Failed ends the sequence and wakes the task, which may want a
    // new turn.
    Client->Release();
    return Failed(Format("%s.VariableClientExecute: %s", ClassName(), e.what()));
  }
  Client->Release();
  // Nothing was asked of the drive: no notification will come, so the answer is taken now.
  if (!FAwaitingAnswer && WorkState_ != wsReady && (WorkState_ & 1) == 1) VariableClientUpdate(nullptr);
}

void TControlPanelService::VariableClientUpdate(TServiceClient*) {
  // Notifications also come when no answer is due; only the odd states take one, and
  // wsWaitforReady is excluded by name.
  if (WorkState_ == wsReady || (WorkState_ & 1) == 0 || WorkState_ == wsWaitforReady) return;
  if (WorkState_ == wsCyclicRead && FOwner->State() == dstGoingOffline) {
    WorkState_ = wsReady;
    FRequested.Clear();
    FAwaitingAnswer = false;
    return;
  }
  // A sequence whose variable was freed under it would take or write what is no longer
  // there; a cyclic pass just goes on without it.
  if (FRequested.Lost() && WorkState_ != wsCyclicRead)
    return Failed(Format("%s.VariableClientUpdate: a variable of the request was removed", ClassName()));
  // A notification may concern other variables, so the step goes on only when everything it asked
  // for has been answered.
  if (FAwaitingAnswer && !FRequested.Answered()) return;
  if (WorkState_ == wsCyclicRead && DirItemM && !MultiValueReadDone()) return;
  // Reset before the answer is taken, because TakeAnswer may send the next request, which sets it
  // again.
  FAwaitingAnswer = false;
  try {
    FindVariablesAgain();
    TakeAnswer(WorkState_);
  } catch (const std::exception& e) {
    Failed(Format("%s.VariableClientUpdate: %s", ClassName(), e.what()));
  }
}

void TControlPanelService::RunRequestStep(TCPWorkState State) {
  // The groups are told apart by the order of the state values, here and in TakeAnswer, so a new
  // state must be placed within the range of its group.
  if (State <= wsClearCtrlFixCopyMask2) return BitStep(State);
  if (State == wsReqCyclicRead) return CyclicReadStep();
  if (State <= wsReadActMotionCmdHeader) return MotionStep(State);
  return IOForceStep(State);
}

void TControlPanelService::TakeAnswer(TCPWorkState State) {
  if (State <= wsClearCtrlFixCopyMask2) return BitAnswer(State);
  if (State == wsCyclicRead) return CyclicReadAnswer();
  if (State <= wsReadActMotionCmdHeader) return MotionAnswer(State);
  EndSequence(false);  // the IO force sequences keep the pause counter
}

// From the variable's destructor: nothing here may reach into the variable service.
void TControlPanelService::VariableFreed(const TVarItem* Var) {
  // An added variable is just taken off the list and the view refreshed; it needs no new look-up.
  if (std::erase(FAddVarList, Var) > 0) RequestViewUpdate();
  const auto drop = [&](TVarItem*& Slot) {
    if (Slot != Var) return;
    // The slot is emptied, not erased, so positions in the lists stay the same. The new look-up is
    // left to FindVariablesAgain, outside the destructor.
    Slot = nullptr;
    FVariablesLost = true;
  };
  for (TVarItem*& slot : FCyclicReadVarItemList) drop(slot);
  for (TVarItem*& slot : FActMotionCmdParDataArr) drop(slot);
  // Each single variable pointer the service keeps must be listed here, or it would dangle once
  // its variable is freed.
  for (TVarItem** slot : {&FCtrlFixVarItem, &FCtrlFixCopyMaskVarItem, &FActCtrlVarItem, &FRunModeVar, &FOPStateVar,
                          &FPCMotionCmdHeaderVar, &FPCMotionCmdParDataStrVar, &FActMotionCmdHeaderVar,
                          &FSafetyCtrlWordValue, &FSafetyCtrlWordMask, &FSafetySystemStateVar, &FSafetyErrorStateVar,
                          &FSafetyErrorCodeVar, &FSafetyCyclicCommLostVar})
    drop(*slot);
}

void TControlPanelService::SectionFreed(const TDirItem* Dir) {
  if (DirItemM != Dir) return;
  // Without a section, Execute no longer polls and cyclic steps wait for notifications instead.
  DirItemM = nullptr;
  FVariablesLost = true;
}

// A user's copy of a drive variable, found first by its name, leaves the drive's own.
void TControlPanelService::FindVariablesAgain() {
  // The flag is cleared before the look-ups, so a loss noted during them is handled at the next
  // step.
  if (!std::exchange(FVariablesLost, false) || !FVariableService) return;
  InitCtrlVars();
  InitMotionCmdVars();
  InitCyclicReadVarItemList();
}

void TControlPanelService::FinishCycRead() {
  TReadMultValue* reader = FVariableService ? FVariableService->ReadMultValue() : nullptr;
  TDirItem* dir = FVariableService ? FVariableService->FindDir(ControlPanelSection) : nullptr;
  // Only a section read in multi-value mode has a cyclic list to leave; otherwise nothing changes.
  if (!reader || !dir || !reader->GetMultValuesEnabled(dir)) return;
  DirItemM = dir;
  reader->DelCyclicList(dir);
  // An earlier wake would end the new wait at once, so the signal is cleared first.
  WorkSignal.SetReady(false);
  if (WorkTask->IsReady()) WorkTask->WaitFor(&WorkSignal, FinishCycReadPause);
}

}  // namespace vt
