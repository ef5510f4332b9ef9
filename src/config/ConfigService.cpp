// The configuration service's life cycle, work task, variable steps and parameter
// writes; see ConfigService.h.
#include "config/ConfigService.h"

#include <algorithm>

#include "config/ConfigLimits.h"
#include "config/ConfigManagers.h"
#include "controlpanel/ControlPanelManagers.h"
#include "devices/Device.h"
#include "devices/MasterUPIDs.h"
#include "devices/ModelTree.h"
#include "devices/services/ModuleService.h"
#include "motorwizard/DefinitionFiles.h"
#include "motorwizard/MotorWizardManager.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/files/ProgramFolders.h"
#include "sl/values/Arrays.h"
#include "sl/values/Scalars.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// Carries out the configuration page's requests as a state machine on a work task, one state per
// step. A request starts at once when the service is ready and is otherwise kept as a bit in
// FRequest until wsGoReady. A step that needs the drive sets the next state, asks through the
// variable or parameter client and waits; the answer stores its values and wakes the task. A move
// runs as two halves, rise and fall, steered by FMoveUpFlag and FWaitMoveFlag, with status polls
// in between. Errors end in Failed, which resets the shared state and leads back to ready.
constexpr std::int32_t CtrlWordUPID = 6004, StatusWordUPID = 6005, StateVarUPID = 6006,
                       ActPosUPID = 6007, DemPosUPID = 6008, RunModeVarUPID = 6020, PCHeaderUPID = 6048,
                       ActHeaderUPID = 6049, MotionDataUPID = 6100, ErrorTextUPID = 7579;
// These ids are looked up among the parameters with Parameter(), the ones above among the
// variables with Variable().
constexpr std::int32_t GainPUPID = 5026, GainDUPID = 5027, GainIUPID = 5028, RunModeParUPID = 5200,
                       WizardDoneUPID = 6253;

// A variable's raw value read in decimal; 0 for a text that is no number.
std::int32_t RawValue(const TVarItem* Var) {
  // Parsed with 64 bits and then cut to 32, so an unsigned text such as 4294967295 is accepted and
  // becomes -1.
  return static_cast<std::int32_t>(TryStrToInt64(Var->GetRawDataStr("DEC")).value_or(0));
}

AnsiString ValidText(const TVarItem* Var) { return Var->GetValid() ? Var->GetValueStr() : AnsiString("xxxx"); }

// True for the states in which a request is out and its answer is awaited. VarUpdate ignores
// notifications in the other states.
bool AnswerState(TConfigVarState State) {
  switch (State) {
    case vstWControlWordUpd: case vstRControlWordUpd: case vstWControlMaskUpd: case vstRControlMaskUpd:
    case vstCyclicReadUpd: case vstCountNibbleReadUpd: case vstSendMoveUpd: case vstSendHeaderUpd:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Sets or clears three bits and passes the rest of the word through: 0x003E with Enable on and the
// other two off becomes 0x003F.
std::int32_t TuningControlWord(std::int32_t Read, const TTuningParameter& Tuning) {
  const auto bit = [](std::int32_t Word, std::int32_t Mask, bool On) { return On ? Word | Mask : Word & ~Mask; };
  return bit(bit(bit(Read, 0x0001, Tuning.Enable), 0x0800, Tuning.Homing), 0x0080, Tuning.ErrorAck);
}

// The second byte decides: 0x0700 gives 7 and "Switched On", 0x0600 gives 6 and "Switched Off".
AnsiString MotorStateText(std::int32_t OpState) { return (OpState >> 8 & 0xFF) > 6 ? "Switched On" : "Switched Off"; }

TConfigService::TConfigService(TDevice* AOwner, TSLDictionary* AProfDict)
    : TDeviceService(AOwner, AProfDict), FServiceProvider(this, "Config Service") {
  FMinReadPermission = ConfigPermission;
  FMinWritePermission = ConfigPermission;
  FModel = AOwner->Model()->Owner()->NewItem(TModelData(static_cast<TDeviceService*>(this)));
  FModel->SetCaption("Config");
  FModel->SetImageIndex(ConfigImage);
  FModel->SetVisible(true);
  // Without a manager the tree node exists but has no view.
  FModel->View = ConfigManager ? ConfigManager->ModelView() : nullptr;
  FOwner->Model()->AddChild(FModel);
  InitMovePar(MoveParameter);
  WorkTask = std::make_unique<TMxTask>("ConfigService");
  // Set before Start, so the first step finds it. The clients are not there yet; Initialize makes
  // them.
  WorkTask->OnExecute = [this](TMxTask* Sender) { Execute(Sender); };
  WorkTask->Start();
  Bracket(false);
}

TConfigService::~TConfigService() {
  // A log-out or going offline frees us while the leave-page dialog may be open for us.
  if (ConfigManager) ConfigManager->CloseLeavePage(this);
  FOsciClient.reset();
  // The task ends before the clients are disconnected, so no step can send a request through them
  // any more.
  WorkTask.reset();
  for (auto* client : {FParClient.get(), FVarClient.get()})
    if (client && client->GetConnected()) client->Disconnect();
  FServiceStatus = dsStopped;
  // The node may already be without a parent; it is taken out of the tree before our reference is
  // released.
  if (TModelItem* parent = FModel->Parent()) parent->RemoveChild(FModel);
  FModel->Release();
}

void TConfigService::Initialize() {
  // Each of the sibling services may be absent. Its client then stays empty, and the code that
  // uses it checks for that.
  FParameterService = FOwner->Sibling<TParameterService>("ParameterService");
  if (FParameterService) {
    FParClient = std::make_unique<TServiceClient>();
    // The callbacks are in place before Connect, so none can be missed.
    FParClient->OnExecute = [this](TServiceClient* Client) { ParExecute(Client); };
    FParClient->OnNotify = [this](void*) { ParNotify(); };
    FParClient->Connect(&FParameterService->Provider());
  }
  FVarService = FOwner->Sibling<TVariableService>("VariableService");
  if (FVarService) {
    FVarClient = std::make_unique<TServiceClient>();
    FVarClient->OnExecute = [this](TServiceClient* Client) { VarExecute(Client); };
    FVarClient->OnUpdate = [this](TServiceClient*) { VarUpdate(); };
    FVarClient->Connect(&FVarService->Provider());
  }
  FOsciService = FOwner->Sibling<TOsciService>("OsciService");
  SetServiceStatus(dsStarting);
  // Leads the work task out of wsWaitInit, where it has been pausing since the constructor.
  FConfigWorkState = wsStartup;
  Wake();
}

// ---- Requests ----

namespace {

using S = TConfigService;

struct TRequestRow {
  S::TConfigWorkState State;
  bool ClearWaitMove, SetMoveUp;
};

// The row's index is the request's bit number, so the rows must stay in the order of
// TConfigRequest. Starting a cyclic read drops a move being waited for; starting a move marks its
// rise as the first half.
constexpr TRequestRow RequestRows[] = {
    {S::wsUpdateTuneValues, false, false}, {S::wsUpdateTakeControl, false, false}, {S::wsReadMovePar, false, false},
    {S::wsWriteMovePar, false, false},     {S::wsReadControlPar, false, false},    {S::wsWriteControlPar, false, false},
    {S::wsCyclicRead, true, false},        {S::wsReadCountNibble, false, true},    {S::wsWriteOldContPar, false, false},
};

}  // namespace

// Bit must have a row in the table, which EvalRequest ensures by its comparison with
// rqResetControlParameter.
void TConfigService::StartRequest(TConfigRequest Bit) {
  const TRequestRow& row = RequestRows[Bit];
  if (row.ClearWaitMove) FWaitMoveFlag = false;
  if (row.SetMoveUp) FMoveUpFlag = true;
  FConfigWorkState = row.State;
  Wake();
}

void TConfigService::Request(TConfigRequest Bit) {
  if (FConfigWorkState == wsReady) return StartRequest(Bit);
  // A repeated request sets the same bit again and is carried out once. EvalRequest takes it up
  // when the present work is done.
  FRequest |= 1u << Bit;
}

void TConfigService::SendMoveCommand() {
  // The recording is not armed yet: the move waits for it as a request of its own.
  if (FOsciActive && !OsciArmed()) {
    FRequest |= 1u << rqWaitOsciArmed;
    return;
  }
  Request(rqSendMoveCommand);
}

void TConfigService::EvalRequest() {
  // Set again below only for a move that waits for the recording, so other requests are not slowed
  // by the retry pause.
  FOsciRetry = false;
  if (FRequest == 0) {
    FConfigWorkState = wsReady;
  } else {
    // The lowest bit goes first: with FRequest at binary 101, request 0 starts now and binary 100
    // stays for the next wsGoReady. The loop ends because FRequest is not 0 here.
    int bit = 0;
    while (!(FRequest >> bit & 1)) ++bit;
    if (bit <= rqResetControlParameter) {
      FRequest &= ~(1u << bit);
      StartRequest(static_cast<TConfigRequest>(bit));
    } else if (bit == rqWaitOsciArmed) {
      FRequest &= ~(1u << bit);
      // If the recording is armed, this sets the bit of the move itself, since the state is
      // wsGoReady and not wsReady; the next evaluation starts it. If not, it sets the waiting bit
      // again.
      SendMoveCommand();
      FOsciRetry = true;
    } else {
      // Bits above the known requests are dropped together, or the loop would find them again in
      // every evaluation.
      FRequest = 0;
      FConfigWorkState = wsReady;
    }
  }
  Wake();
}

void TConfigService::DisconnectClient() {
  // A surplus call leaves the counter at 0 instead of making it negative.
  FClientCounter = std::max(FClientCounter - 1, 0);
  if (FClientCounter == 0 && FServiceStatus != dsStopped && ConfigManager) ConfigManager->ShowLeavePage(this);
}

bool TConfigService::ControlParChanged() const {
  // Exact: a NaN counts as changed.
  return !(NewControlPar.PValue == FOrigContValues.PValue && NewControlPar.DValue == FOrigContValues.DValue &&
           NewControlPar.IValue == FOrigContValues.IValue);
}

// Looks up the stiff gains in the motor's definition file. Whatever is missing, from the service
// to a single entry, leaves the corresponding default of TControlParameter in the result.
TControlParameter TConfigService::StiffCtrlParFunct() const {
  TControlParameter stiff;
  if (!FParameterService || FParameterService->ADFOldName.empty()) return stiff;
  const auto* modules = FOwner->Sibling<TModuleService>("ModuleService");
  // The motor's old name is followed by a star, so files with a suffix after the name match too.
  // The extension falls back to adf without a module service.
  const WideString pattern =
      AnsiToWide(FParameterService->ADFOldName) + u"*." + (modules ? modules->ADFFileExt() : WideString(u"adf"));
  // The wizard's own folder (made at start-up), and of several versions the newest.
  const WideString folder =
      MotWizardManager ? MotWizardManager->CurrentFolders().MotorData : AppDataDirLocal + u"Motors_7/";
  std::vector<WideString> found;
  SearchAllADFFilesWithName(folder, pattern, found);
  if (found.empty()) return stiff;
  try {
    // The reference keeps the dictionary alive while the loop uses pointers into it.
    const TRef<TSLDictionary> file = ReadDefinitionFile(AnalyzeList(found));
    const auto* values = file->NameExists(u"WizardValues")
                             ? dynamic_cast<const TSLArray*>(file->GetObjWithName(u"WizardValues"))
                             : nullptr;
    for (int i = 0; values && i < values->Count(); ++i) {
      const auto* entry = dynamic_cast<const TSLDictionary*>(values->GetObjAtIndex(i));
      // An entry without a name or a value is skipped, and so is one whose value is not a number;
      // the others still count.
      if (!entry || !entry->NameExists(u"Name") || !entry->NameExists(u"Value")) continue;
      const auto* value = dynamic_cast<const TSLNumber*>(entry->GetObjWithName(u"Value"));
      if (!value) continue;
      const WideString name = entry->GetStrWithName(u"Name");
      if (name == u"P_GainStiff") stiff.PValue = value->GetDoubleValue() / 1000;
      if (name == u"D_GainStiff") stiff.DValue = value->GetDoubleValue();
    }
  } catch (const std::exception& e) {
    // A damaged file gives no defaults: the page then keeps its stiffness bar off.
    LogError(Format("%s.StiffCtrlParFunct: %s", ClassName(), e.what()));
  }
  return stiff;
}

// ---- The work task ----

void TConfigService::Execute(TMxTask* Sender) {
  // Cleared before the step, not after it: a signal set while the step runs then survives, and the
  // wait at its end returns at once.
  WorkSignal.SetReady(false);
  try {
    Step(Sender);
  } catch (const std::exception& e) {
    // An exception from a step ends the present work but not the task.
    Failed(Format("%s.Execute: %s", ClassName(), e.what()));
  }
}

void TConfigService::Step(TMxTask* Sender) {
  const auto wait = [&](std::int64_t Timeout) { Sender->WaitFor(&WorkSignal, Timeout); };
  switch (FConfigWorkState) {
    case wsWaitInit:
      // The state does not change here, so the pause repeats until Initialize sets wsStartup.
      return wait(ConfigInitPause);
    case wsStartup:
      SetServiceStatus(dsStarted);
      FConfigWorkState = wsGoReady;
      // The node is hidden when the user may neither read nor write; one of the two permissions is
      // enough to see it.
      if (!GetHasReadPermission() && !GetHasWritePermission()) FModel->SetVisible(false);
      return;
    case wsGoReady:
      EvalRequest();
      // Makes the first ready step after any work skip its status poll.
      FReadyCounter = 0;
      // A move waiting for the recording asks again after a pause, not at every step.
      if (FOsciRetry) wait(ConfigOsciRetryPause);
      return;
    case wsReady:
      return ReadyStep(Sender);
    case wsUpdateTuneValues:
      Bracket(true);
      // The next state is set before the request goes out, because an answer taken within the
      // request would find the old one. The other steps that ask for variables keep the same
      // order.
      FConfigWorkState = wsReadCtrlWord;
      RequestVariables(vstRControlWordReq);
      return wait(MxNoTimeout);
    case wsReadCtrlWord:
      // The answer has put the word just read, with the tuning bits applied, into FControlWord;
      // now it is written back.
      FConfigWorkState = wsWriteCtrlWord;
      RequestVariables(vstWControlWordReq);
      return wait(MxNoTimeout);
    case wsWriteCtrlWord:
      FConfigWorkState = wsGoReady;
      // Gives the drive time to act on the word before the status is polled again.
      return wait(ConfigControlWordPause);
    case wsUpdateTakeControl:
      // Taking or returning control runs through four requests: read the mask, write it, then read
      // and write the control word in the states shared with the tuning values.
      Bracket(true);
      FConfigWorkState = wsReadCtrlMask;
      RequestVariables(vstRControlMaskReq);
      return wait(MxNoTimeout);
    case wsReadCtrlMask:
      FConfigWorkState = wsWriteCtrlMask;
      RequestVariables(vstWControlMaskReq);
      return wait(MxNoTimeout);
    case wsWriteCtrlMask:
      FConfigWorkState = wsReadCtrlWord;
      RequestVariables(vstRControlWordReq);
      return wait(MxNoTimeout);
    case wsReadMovePar:
      HandleReadMovePar();
      Bracket(true);
      FConfigWorkState = wsGoReady;
      return wait(ConfigControlWordPause);
    case wsWriteMovePar:
      return RequestParameterWrite(Sender, pstWMoveParReq);
    case wsReadControlPar:
      // Reads what the parameter service holds and asks nothing of the drive, so the sequence ends
      // here without an answer to wait for.
      ReadControlParameter();
      Bracket(true);
      FConfigWorkState = wsGoReady;
      return wait(ConfigControlWordPause);
    case wsWriteControlPar:
      return RequestParameterWrite(Sender, pstWControlParReq);
    case wsWriteOldContPar:
      return RequestParameterWrite(Sender, pstWOldControlParReq);
    case wsCyclicRead:
      RequestVariables(vstCyclicReadReq);
      // CyclicAnswer chooses the state that follows.
      return wait(MxNoTimeout);
    case wsWaitEndMove:
      // While a move runs, this state and wsCyclicRead alternate, with one status poll per pause.
      FConfigWorkState = wsCyclicRead;
      return wait(ConfigMovePollPause);
    case wsReadCountNibble:
      // The state stays wsReadCountNibble during the pause, so the question is put again
      // afterwards.
      if (const std::optional<std::int64_t> pause = OsciWaitBeforeMove()) return wait(*pause);
      // Later wakes must not read the header twice: the answer sends the command.
      FConfigWorkState = wsWriteValues;
      RequestVariables(vstCountNibbleReadReq);
      return wait(MxNoTimeout);
    case wsWriteValues:
      return wait(MxNoTimeout);
    default:
      return;
  }
}

void TConfigService::ReadyStep(TMxTask* Sender) {
  const bool shown = FServiceProvider.GetClientCount() > 0;
  // The first ready step after wsGoReady just waits, and the second one polls. As the answer leads
  // through wsGoReady and resets the counter, polls are a status pause apart while a page is
  // shown.
  if (FReadyCounter > 0 && FVarService && FVarService->ServiceStatus() == dsStarted && shown) GetCyclicRead();
  ++FReadyCounter;
  Bracket(false);
  if (!FStopFinished) {
    // Set first, so the dialog is closed once for each stop.
    FStopFinished = true;
    if (ConfigManager) ConfigManager->CloseLeavePage(this);
  }
  // With no page shown the task sleeps until something wakes it, and the drive is not polled.
  Sender->WaitFor(&WorkSignal, shown ? ConfigStatusPause : MxNoTimeout);
}

void TConfigService::Bracket(bool Full) {
  FServiceProvider.BeginUpdate();
  // Cleared inside the update bracket, so the flag is already down when the update ends.
  if (Full) FCyclicUpdateFlag = false;
  FServiceProvider.EndOfUpdate();
}

// Common way out of every failed step. With FVarState idle a late answer is ignored, and with both
// move flags down no second half follows. Requests waiting in FRequest are kept and get their
// turn.
void TConfigService::Failed(const AnsiString& What) {
  LogError(What);
  FVarState = vstIdle;
  FRequested.Clear();
  FInternalUpdateFlag = false;
  FWaitMoveFlag = false;
  FMoveUpFlag = false;
  GoReady();
}

// Raises instead of returning null, so callers use the result directly. The exception is caught in
// Execute, VarExecute, VarUpdate or MarkParameters, according to who asked.
TVarItem* TConfigService::Variable(std::int32_t UPID) const {
  TVarItem* var = FVarService ? FVarService->FindVarWithDeviceUPID(UPID) : nullptr;
  if (!var) throw Exception(Format("variable %d does not exist", UPID));
  return var;
}

TParameter* TConfigService::Parameter(std::int32_t UPID) const {
  // A missing parameter service gives the same error as an unknown id.
  TParameter* par = FParameterService ? FParameterService->FindParameterWithDeviceUPID(UPID) : nullptr;
  if (!par) throw Exception(Format("parameter %d does not exist", UPID));
  return par;
}

// ---- The variable client ----

void TConfigService::RequestVariables(TConfigVarState VarState) {
  if (!FVarClient || !FVarClient->GetConnected()) return GoReady();
  // VarExecute reads this state when the client gets its turn, so it has to be set before Request.
  FVarState = VarState;
  FVarClient->Request();
}

void TConfigService::VarExecute(TServiceClient* Client) {
  // Drops what an earlier request left behind, or VarUpdate would wait for those variables as
  // well.
  FRequested.Clear();
  try {
    VarStep();
  } catch (const std::exception& e) {
    // The turn is given back before the failure is handled, as on the normal path, so the service
    // is not held by this client.
    Client->Release();
    return Failed(Format("%s.VarExecuteFunct: %s", ClassName(), e.what()));
  }
  // Comes before VarUpdate, because the answer may lead straight to the next request of the same
  // client.
  Client->Release();
  // Nothing was asked of the drive: no notification comes, so the answer is taken now.
  if (FRequested.Empty() && AnswerState(FVarState)) VarUpdate();
}

// Marks the variables between PrepareValueRequest and ExecuteValueRequest, so they go out as one
// request. FRequested remembers them, and VarUpdate uses it to tell when the last one is answered.
void TConfigService::ValueRequest(std::initializer_list<TVarItem*> Read, std::initializer_list<TVarItem*> Write) {
  FVarService->PrepareValueRequest();
  for (TVarItem* var : Write) {
    var->RequestWrite();
    FRequested.Add(var);
  }
  for (TVarItem* var : Read) {
    var->RequestRead();
    FRequested.Add(var);
  }
  FVarService->ExecuteValueRequest();
}

void TConfigService::VarStep() {
  switch (FVarState) {
    case vstWControlWordReq: {
      TVarItem* word = Variable(CtrlWordUPID);
      TVarItem* mode = Variable(RunModeVarUPID);
      // With the enable bit set the run mode is 0x0010; otherwise it is the mode stored in the
      // drive's parameter. Both variables go in one request.
      const std::int64_t runMode = FControlWord & 1 ? 0x0010 : Parameter(RunModeParUPID)->GetIntValue();
      // The dollar sign marks hexadecimal: a control word of 0x3F is written as "$0000003f".
      word->SetValueStr(Format("$%.8x", static_cast<std::uint32_t>(FControlWord)));
      mode->SetValueStr(Format("$%.4x", static_cast<std::uint32_t>(runMode)));
      // Moved on before the request is executed, so that an answer arriving during the execution
      // is recognised.
      FVarState = vstWControlWordUpd;
      return ValueRequest({}, {word, mode});
    }
    case vstRControlWordReq:
      FVarState = vstRControlWordUpd;
      return ValueRequest({Variable(CtrlWordUPID)});
    case vstWControlMaskReq: {
      TVarItem* mask = Variable(ControlMaskUPID);
      mask->SetValueStr(Format("$%.8x", static_cast<std::uint32_t>(FControlMask)));
      FVarState = vstWControlMaskUpd;
      return ValueRequest({}, {mask});
    }
    case vstRControlMaskReq:
      FVarState = vstRControlMaskUpd;
      return ValueRequest({Variable(ControlMaskUPID)});
    case vstCyclicReadReq:
      FVarState = vstCyclicReadUpd;
      return ValueRequest({Variable(StatusWordUPID), Variable(StateVarUPID), Variable(ActPosUPID),
                           Variable(DemPosUPID), Variable(ErrorTextUPID)});
    case vstCountNibbleReadReq:
      FVarState = vstCountNibbleReadUpd;
      return ValueRequest({Variable(ActHeaderUPID)});
    case vstSendMoveReq: {
      TVarItem* data = Variable(MotionDataUPID);
      // The data of the move goes first; its header follows in a separate request after this one
      // is answered.
      data->SetDataCache(FMoveCommand.Data);
      FVarState = vstSendMoveUpd;
      return ValueRequest({}, {data});
    }
    case vstSendHeaderReq: {
      TVarItem* header = Variable(PCHeaderUPID);
      // Taken from the same FMoveCommand as the data, so the two belong together.
      header->SetValueStr(HeaderValueText(FMoveCommand.Header));
      FVarState = vstSendHeaderUpd;
      return ValueRequest({}, {header});
    }
    case vstIdle:
      return;
    default:
      ShowMessage(u"An Error has happend!!!");
  }
}

void TConfigService::VarUpdate() {
  if (!AnswerState(FVarState)) return;
  // Its answer would be read from, or its write assumed by, a variable no longer there.
  if (FRequested.Lost()) return Failed(Format("%s.VarUpdateFunct: a variable of the request was removed", ClassName()));
  // Notifications can come while some variables are still open; the answer is handled when the
  // last one is in.
  if (!FRequested.Answered()) return;
  try {
    VarAnswer();
  } catch (const std::exception& e) {
    Failed(Format("%s.VarUpdateFunct: %s", ClassName(), e.what()));
  }
}

void TConfigService::VarAnswer() {
  const TConfigVarState state = FVarState;
  // A read the drive did not answer must not pass for its value (a saved mask written
  // back at release, a stale count nibble).
  const bool read = state == vstRControlWordUpd || state == vstRControlMaskUpd || state == vstCountNibbleReadUpd;
  const std::vector<TVarItem*>& requested = FRequested.Variables();
  if (read && std::any_of(requested.begin(), requested.end(), [](const TVarItem* Var) { return !Var->GetValid(); }))
    return Failed(Format("%s.VarUpdateFunct: the drive did not answer the read", ClassName()));
  // Reset before the answer is handled, because handling it can start the next request, which sets
  // both again.
  FVarState = vstIdle;
  FRequested.Clear();
  switch (state) {
    case vstRControlWordUpd:
      // Keeps the low 16 bits of what the drive holds and replaces the tuning bits by the page's
      // choices.
      FControlWord = TuningControlWord(RawValue(Variable(CtrlWordUPID)) & 0xFFFF, TuningParameter);
      break;
    case vstRControlMaskUpd: {
      const std::int32_t value = RawValue(Variable(ControlMaskUPID)) & 0xFFFF;
      if (TuningParameter.TakeControl) {
        // The mask is saved before bits are added, so it can be restored: 0x0440 becomes 0x0CFD on
        // taking control, and 0x0440 is written back on returning it.
        FControlMask_Old = value;
        FControlMask = value | ControlTakeMask;
      } else {
        FControlMask = FControlMask_Old;
      }
      break;
    }
    case vstCyclicReadUpd:
      // Returns past the Wake below, since CyclicAnswer wakes the task itself after choosing the
      // state.
      return CyclicAnswer();
    case vstCountNibbleReadUpd:
      return PrepareMove();
    case vstSendMoveUpd:
      return RequestVariables(vstSendHeaderReq);
    case vstSendHeaderUpd:
      // From here on CyclicAnswer watches the motion bit, until the move has ended.
      FWaitMoveFlag = true;
      FConfigWorkState = wsCyclicRead;
      break;
    default:
      break;
  }
  Wake();
}

void TConfigService::CyclicAnswer() {
  const TVarItem* status = Variable(StatusWordUPID);
  const TVarItem* state = Variable(StateVarUPID);
  // An invalid status word keeps the previous value, so one unanswered poll does not look like the
  // end of a move.
  if (status->GetValid()) FStatusWord = RawValue(status);
  if (state->GetValid()) {
    FOpState = RawValue(state);
    FOpStateStr = ControlPanelManager ? ControlPanelManager->GetOpStateString(FOpState) : AnsiString();
    FMotStateStr = MotorStateText(FOpState);
  } else {
    FOpStateStr = FMotStateStr = "xxxx";
  }
  FErrorString = Variable(ErrorTextUPID)->GetValueStr();
  FActPosStr = ValidText(Variable(ActPosUPID));
  FDemPosStr = ValidText(Variable(DemPosUPID));
  // Without a move the poll is finished. With one, a set motion bit means wait and poll again; a
  // cleared bit after the rise starts the fall, and after the fall the work is done.
  if (!FWaitMoveFlag) {
    FConfigWorkState = wsGoReady;
  } else if (FStatusWord & MoveRunningBit) {
    FConfigWorkState = wsWaitEndMove;
  } else if (FMoveUpFlag) {
    // Cleared before the header is read again, so PrepareMove builds the fall this time.
    FMoveUpFlag = false;
    FConfigWorkState = wsReadCountNibble;
  } else {
    // FWaitMoveFlag stays set here; StartRequest clears it when the next cyclic read is requested.
    FConfigWorkState = wsGoReady;
  }
  Wake();
}

// The drive's actual header gives the next count; the command goes in a value request
// of its own, so that its writes are answered before the status is polled.
void TConfigService::PrepareMove() {
  const std::int32_t count = NextCountNibble(RawValue(Variable(ActHeaderUPID)));
  // FMoveUpFlag is set when the move is requested and cleared after the rise, so the first pass
  // builds the rise and the second the fall.
  const TSingleMoveParameter half = FMoveUpFlag ? RiseHalf(MoveParameter) : FallHalf(MoveParameter);
  AnsiString error;
  const auto command = BuildMoveCommand(half, count, error);
  if (!command) {
    // No command was built, so the fall must not follow either. The error is kept for the page,
    // logged and shown.
    FMoveUpFlag = false;
    FMoveError = error;
    LogError("Config Service: " + error);
    ShowMessage(AnsiToWide(error));
    return GoReady();
  }
  FMoveCommand = *command;
  RequestVariables(vstSendMoveReq);
}

// ---- The parameter client ----

void TConfigService::RequestParameterWrite(TMxTask* Sender, TConfigParState Kind) {
  // The client's previous request is still under way: try again shortly.
  if (Kind == pstWMoveParReq && FParClient && FParClient->RequestPending())
    return Sender->WaitFor(&WorkSignal, ConfigMovePollPause);
  if (!FParClient || !FParClient->GetConnected()) return Failed("Config Service: no parameter service");
  // ParExecute and ParameterValues choose what to do by this kind, so it is set before the
  // request.
  FParState = Kind;
  // The task now rests in a state that does nothing on a wake; ParEnd or Failed leads it out.
  FConfigWorkState = wsWriteValues;
  FParClient->Request();
  Sender->WaitFor(&WorkSignal, MxNoTimeout);
}

// Pairs of parameter id and text for the kind in FParState. Kinds not tested here get the move
// parameters.
std::vector<std::pair<std::int32_t, AnsiString>> TConfigService::ParameterValues() const {
  const auto gains = [](const TControlParameter& Gains) {
    return std::vector<std::pair<std::int32_t, AnsiString>>{{GainPUPID, FloatToStr(Gains.PValue)},
                                                            {GainDUPID, FloatToStr(Gains.DValue)},
                                                            {GainIUPID, FloatToStr(Gains.IValue)}};
  };
  if (FParState == pstWControlParReq) return gains(NewControlPar);
  if (FParState == pstWOldControlParReq) return gains(FOrigContValues);
  // For reading just the ids matter; the empty texts are not used by MarkForReading.
  if (FParState == pstRControlParReq) return {{GainPUPID, {}}, {GainDUPID, {}}, {GainIUPID, {}}};
  const TMoveParameter& m = MoveParameter;
  return {{5210, FloatToStr(m.FallPosition)},      {5211, FloatToStr(m.FallSpeed)},
          {5212, FloatToStr(m.FallAccelleration)}, {5213, FloatToStr(m.FallDecceleration)},
          {5214, FloatToStr(m.FallJerk)},          {5215, FloatToStr(m.RisePosition)},
          {5246, FloatToStr(m.FallTime)},          {5216, FloatToStr(m.RiseSpeed)},
          {5217, FloatToStr(m.RiseAccelleration)}, {5218, FloatToStr(m.RiseDecceleration)},
          {5219, FloatToStr(m.RiseJerk)},          {5245, FloatToStr(m.RiseTime)},
          {5360, IntToStr(m.FallMove)},            {5361, IntToStr(m.RiseMove)}};
}

void TConfigService::ParExecute(TServiceClient* Client) {
  // The client gets two turns for one transaction. The first marks and executes, the second finds
  // the flag set and finishes.
  if (FInternalUpdateFlag) {
    Client->Release();
    return ParEnd();
  }
  const bool read = FParState == pstRControlParReq;
  AnsiString failure;
  if (!MarkParameters(Client, failure)) {
    Client->Release();
    // A failed gain write goes on to ParEnd, which starts reading the gains back. A failed read
    // must not do so, or it could repeat without end.
    if (FParState == pstWMoveParReq || read) return Failed(failure);
    // Gains the drive did not get: what it holds is shown all the same.
    LogError(failure);
    return ParEnd();
  }
  // Set before the execution, since ParNotify ignores notifications while it is down.
  FInternalUpdateFlag = true;
  // The end may be told within the execution: the wait comes first.
  Client->Wait(csNoTimeout);
  read ? FParameterService->ExecuteUpdate(Client) : FParameterService->ExecuteModify(Client);
}

// Read from the drive even where the service holds a valid value.
void TConfigService::MarkForReading(TParameter& Par, TServiceClient* Client) {
  FParameterService->ParameterInvalidate(&Par, Client);
  FParameterService->ParameterUpdate(&Par, Client);
}

void TConfigService::MarkForWriting(TParameter& Par, const AnsiString& Text, TServiceClient* Client) {
  // The text is taken in metric units and in the parameter's own display mode, the same way
  // ScaledNumber reads it, so written and read gains can be compared.
  Par.SetScaledValue(Text, usMetric, Par.GetDisplayModeStr());
  Par.Modify(Client);
}

// Returns the failure as a text instead of raising, because ParExecute has to release the client
// before it reacts.
bool TConfigService::MarkParameters(TServiceClient* Client, AnsiString& Failure) {
  const bool read = FParState == pstRControlParReq;
  bool opened = false;
  try {
    // Every parameter is looked up before the transaction opens: none is half written.
    std::vector<std::pair<TParameter*, AnsiString>> marks;
    for (const auto& [upid, text] : ParameterValues()) marks.emplace_back(Parameter(upid), text);
    read ? FParameterService->PrepareUpdate(Client) : FParameterService->PrepareModify(Client);
    // Tells the handler below whether there is a transaction to discard; a failed lookup comes
    // before it and leaves none.
    opened = true;
    for (const auto& [par, text] : marks) read ? MarkForReading(*par, Client) : MarkForWriting(*par, text, Client);
    return true;
  } catch (const std::exception& e) {
    // A value the parameter refuses: the open transaction would block the service.
    if (opened) read ? FParameterService->DiscardUpdate(Client) : FParameterService->DiscardModify(Client);
    Failure = Format("%s.ParExecuteFunct: %s", ClassName(), e.what());
    return false;
  }
}

void TConfigService::ParNotify() {
  // The service also notifies about changes that this client did not ask for; they are ignored.
  if (!FInternalUpdateFlag) return;
  // The client's next turn ends the write.
  if (FParClient->Provider()->Status() == psWaitClient) return FParClient->Continue();
  ParEnd();
}

// The drive may clamp the gains written or refuse them: they are read back, and the page
// shows what it holds.
void TConfigService::ParEnd() {
  FInternalUpdateFlag = false;
  if (FParState == pstWControlParReq || FParState == pstWOldControlParReq) {
    // A gain write therefore takes two transactions: this changes the kind to reading, and the
    // second pass through here ends the work.
    FParState = pstRControlParReq;
    return FParClient->Request();
  }
  // FOrigContValues is left alone, so ControlParChanged still compares with the gains first read
  // and these can be written back later.
  if (FParState == pstRControlParReq) NewControlPar = HeldGains();
  Bracket(true);
  GoReady();
}

namespace {

double ScaledNumber(TParameter& Par) {
  TValueRec value;
  Par.GetScaledValue(value, usMetric, Par.GetDisplayModeStr());
  // A text that is no number counts as 0.
  return TryStrToFloat(value.ValueStr.str()).value_or(0);
}

}  // namespace

TControlParameter TConfigService::HeldGains() const {
  return {ScaledNumber(*Parameter(GainPUPID)), ScaledNumber(*Parameter(GainDUPID)),
          ScaledNumber(*Parameter(GainIUPID))};
}

void TConfigService::ReadControlParameter() {
  HandleReadMovePar();
  // Both sets start out equal, so the gains count as unchanged until one of them is edited.
  NewControlPar = FOrigContValues = HeldGains();
  FWizardExecuted = Parameter(WizardDoneUPID)->GetIntValue() == 1;
}

// The unit texts of the move edits; a drive without the move parameters leaves them empty.
void TConfigService::HandleReadMovePar() {
  // The order follows the parameter ids 5210 to 5214: the index in this list is added to 5210
  // below.
  AnsiString* units[] = {&MoveParameter.PositionUnit, &MoveParameter.SpeedUnit, &MoveParameter.AccelerationUnit,
                         &MoveParameter.DecelerationUnit, &MoveParameter.JerkUnit};
  for (int i = 0; i < 5; ++i) {
    // Searched directly and not with Parameter(), which would raise for a drive that lacks one of
    // them.
    TParameter* par = FParameterService ? FParameterService->FindParameterWithDeviceUPID(5210 + i) : nullptr;
    if (!par) continue;
    TValueRec value;
    // The value is fetched for its unit text; the number itself is not used.
    par->GetScaledValue(value, usMetric, par->GetDisplayModeStr());
    *units[i] = value.UnitStr.str();
  }
}

}  // namespace vt
