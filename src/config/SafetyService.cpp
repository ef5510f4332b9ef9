// The safety service; see SafetyService.h.
#include "config/SafetyService.h"

#include <ctime>
#include <optional>
#include <utility>

#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkActor.h"
#include "comm/client/TalkClient.h"
#include "config/ConfigLimits.h"
#include "config/ConfigManagers.h"
#include "config/SafetyDialogs.h"
#include "config/SafetyTelegrams.h"
#include "devices/Device.h"
#include "devices/ModelTree.h"
#include "devices/services/StatusService.h"
#include "parameters/service/ParameterService.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/coding/Checksums.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/AskOutsideStep.h"
#include "runtime/objects/LookAgain.h"

namespace vt {

namespace {

// The talk status of a module that is still starting: its system init is answered so.
constexpr std::uint8_t ModuleStarting = 217;
// The module's states of the status answer: not validated, and the validated ones.
constexpr std::uint8_t StateNotValidated = 2;
constexpr std::uint8_t FirstValidatedState = 3;
constexpr std::uint8_t LastValidatedState = 6;

const char* const Verified = "TRUE";
const char* const NotVerified = "FALSE";

// What a failure says the module holds.
const char* const KeepsParameters = " The module keeps its parameters: nothing was validated.";
const char* const HoldsNewParameters = " The module holds the new parameters, validated.";
const char* const MayHoldNewParameters =
    " Whether the module validated the new parameters is not known: read its parameters again.";
const char* const PasswordUnchanged = " The password is unchanged.";
const char* const PasswordMayBeNew = " The password may be the new one.";

// The steps of the procedures the user runs, whose failures are said; those of the
// start-up read fail the service.
bool UserStep(TSafetyService::TWorkState State) {
  // A bad talk status in one of these four states makes Answer throw, which ends in Failed and an
  // error status. In the other states it goes to StepFailed, which tells the user and keeps the
  // service usable.
  return State != TSafetyService::wsReady && State != TSafetyService::wsSystemInitByLogin &&
         State != TSafetyService::wsWaitExitFromNotRunning && State != TSafetyService::wsReadSafetyParsByLogin;
}

// StepFailed puts this before the reason and a closing sentence after it. An oversized image in
// wsTransmitData reads "Send data failed: parameter image too long. The module keeps its
// parameters: nothing was validated."
const char* FailurePrefix(TSafetyService::TWorkState State) {
  switch (State) {
    case TSafetyService::wsFirmwareStopBeforeValidation:
    case TSafetyService::wsSystemInitBeforeValidation:
      return "Start Validation failed: ";
    case TSafetyService::wsLogoutBeforeValidation:
    case TSafetyService::wsLogoutAfterValidation:
      return "Logout failed: ";
    case TSafetyService::wsLoginBeforeValidation:
      return "Login failed: ";
    case TSafetyService::wsTransmitData:
      return "Send data failed: ";
    case TSafetyService::wsReadSafetyPars:
      return "Read data failed: ";
    case TSafetyService::wsVerifyParameters:
      return "Verify parameter group failed: ";
    case TSafetyService::wsASCIIReport:
    case TSafetyService::wsASCIIReportContinue:
      return "Read ASCII Report failed: ";
    case TSafetyService::wsValidateParameters:
      return "Safety Parameters Validation failed: ";
    case TSafetyService::wsChangePassword:
      return "Password change failed: ";
    default:
      return "";
  }
}

AnsiString LostAnswer(const AnsiString& Why) { return "the answer was lost (" + Why + ")"; }

// A damaged answer is a lost one: the module may have done what it was asked.
AnsiString AnswerFailure(const TSafetyAnswer& Answer) {
  return DamagedAnswer(Answer) ? LostAnswer(SafetyFailureText(Answer)) : SafetyFailureText(Answer);
}

// An item without a parent is left alone, so the destructor can call this although ShutDown may
// have detached the node before.
void TakeOutOfParent(TModelItem* AModel) {
  if (TModelItem* parent = AModel->Parent()) parent->RemoveChild(AModel);
}

void Message(const AnsiString& Text) { ShowMessage(AnsiToWide(Text)); }

TSafetyDateTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  // tm counts years from 1900 and months from 0, so a tm_year of 125 and a tm_mon of 0 become 2025
  // and 1. The time is the computer's local time, and it goes into the validate telegram.
  localtime_r(&now, &t);
  return {static_cast<std::uint16_t>(t.tm_year + 1900), static_cast<std::uint8_t>(t.tm_mon + 1),
          static_cast<std::uint8_t>(t.tm_mday),         static_cast<std::uint8_t>(t.tm_hour),
          static_cast<std::uint8_t>(t.tm_min),          static_cast<std::uint8_t>(t.tm_sec)};
}

// The length is given explicitly, so the body is one byte long whatever the command's value, zero
// included.
std::string CommandBody(TSafetyCommand Command) { return std::string(1, static_cast<char>(Command)); }

}  // namespace

TSafetyService::TSafetyService(TDevice* AOwner, TSLDictionary* AProfDict)
    : TDeviceService(AOwner, AProfDict), FServiceProvider(this, "Safety Service"), WorkTask("SafetyService") {
  FModel = AOwner->Model()->Owner()->NewItem(TModelData(static_cast<TDeviceService*>(this)));
  FModel->SetCaption(FCaption);
  FModel->SetImageIndex(SafetyUnknownImage);
  // The node shows only when the dictionary exists, has the entry "Visible" and holds true there;
  // a missing dictionary or entry hides it.
  FModel->SetVisible(AProfDict && AProfDict->NameExists(u"Visible") && AProfDict->GetBoolWithName(u"Visible"));
  FModel->View = SafetyManager ? SafetyManager->ModelView() : nullptr;
  FOwner->Model()->AddChild(FModel);
  FStatusClient.OnUpdate = [this](TServiceClient*) { StatusClientUpdate(); };
  FParameterClient.OnUpdate = [this](TServiceClient*) { ParameterClientUpdate(); };
  // Without a talk client Actor stays unset, and StartUp then reports the service as failed before
  // any step could use it.
  if (TalkClient()) {
    Actor = TalkClient()->GetActor();
    Actor->SetName("Safety Service Actor");
    Actor->OnResponse = [this](TTalkActor* AActor) { ActorResponse(AActor); };
  }
  WorkTask.OnExecute = [this](TMxTask* Sender) { Execute(Sender); };
  WorkTask.Start();
}

// A busy actor cannot be pooled: it is dropped, and the talk server's late reply with it.
TSafetyService::~TSafetyService() {
  if (Actor) {
    // The callback captures this, so it is removed first: a reply arriving after the destruction
    // must not call into the service.
    Actor->OnResponse = nullptr;
    if (TalkClient() && !Actor->IsBusy()) TalkClient()->PutActor(Actor);
  }
  TakeOutOfParent(FModel);
  FModel->Release();
}

// One step per call, as the other services do: the siblings are looked at in the next
// pass, by which time the device has waited for each service before this one.
void TSafetyService::StartUp(bool& Wait) {
  if (FServiceStatus == dsStopped) {
    FTalkService = FOwner->Sibling<TBasicTalkService>("TalkService");
    FParameterService = FOwner->Sibling<TParameterService>("ParameterService");
    FStatusService = FOwner->Sibling<TStatusService>("StatusService");
    if (!FTalkService || !FParameterService || !FStatusService || !Actor) {
      LogError("couldn't start safety service: a required service is missing");
      return SetServiceStatus(dsError);
    }
    return SetServiceStatus(dsStarting);
  }
  if (FServiceStatus != dsStarting) return;
  const bool started = FTalkService->ServiceStatus() == dsStarted && FParameterService->ServiceStatus() == dsStarted &&
                       FStatusService->ServiceStatus() == dsStarted;
  const std::uint8_t protocol = FTalkService->ProtocolVersion();
  // With another protocol, or a sibling that has not started, no telegram collection is made here;
  // without one the check below disables the service and hides its node.
  if (started && (protocol == 0x70 || protocol == 0x90)) {
    FSafetySrvCollection = std::make_unique<TSafetySrvCollection>(FTalkService);
    FParameterService->GetSafetyClassList(FSafetyClassList);
    // The first class is dropped, so group index 0 means the second entry the parameter service
    // delivered. FVerifyList is sized afterwards to run parallel to the shortened list.
    if (!FSafetyClassList.empty()) FSafetyClassList.erase(FSafetyClassList.begin());
    // One mark per group, however many the tree has.
    FVerifyList.assign(FSafetyClassList.size(), AnsiString());
    if (!FStatusClient.GetConnected()) FStatusClient.Connect(&FStatusService->Provider());
    if (!FParameterClient.GetConnected()) FParameterClient.Connect(&FParameterService->Provider());
  }
  if (!FSafetySrvCollection || FSafetyClassList.empty()) {
    FWorkState = wsReady;
    SetServiceStatus(dsDisabled);
    TModelUpdate bracket(FModel->Owner());
    FModel->SetVisible(false);
    return;
  }
  // An online device stays in dsStarting until ReadAnswer has the module's parameters and sets
  // dsStarted. An offline one has nothing to read and is started at once.
  if (Online()) {
    Wait = true;
    FWorkState = wsSystemInitByLogin;
  } else {
    FWorkState = wsReady;
    SetServiceStatus(dsStarted);
  }
  Wake();
}

void TSafetyService::ShutDown(bool&) {
  // While a step is under way nothing is taken down and the status stays as it is; the service
  // stops only on a call that finds it in wsReady.
  if (FWorkState != wsReady) return;
  TakeOutOfParent(FModel);
  SetServiceStatus(dsStopped);
}

// ---- Requests ----

bool TSafetyService::Online() const { return FOwner->DeviceType() == dtOnline; }

// Only sets the state and wakes the task; the telegram itself is sent later by Step. False means
// that nothing was started: the device is offline, has no telegram collection, or Idle was asked
// for while another procedure was running.
bool TSafetyService::Begin(TWorkState State, bool Idle) {
  if (!Online() || !FSafetySrvCollection || (Idle && FWorkState != wsReady)) return false;
  FWorkState = State;
  Wake();
  return true;
}

void TSafetyService::RequestData() { Begin(wsSystemInitByLogin); }

// The index is not checked here: VerifyStep does that when the task runs and goes back to wsReady
// for one out of range.
void TSafetyService::VerifyParameters(std::int32_t AGroupIndex) {
  FGroupIndex = AGroupIndex;
  Begin(wsVerifyParameters);
}

void TSafetyService::ValidateParameters() { Begin(wsValidateParameters); }

void TSafetyService::RequestASCIIReport() { Begin(wsASCIIReport); }

void TSafetyService::ChangePassword() { Begin(wsChangePassword); }

// Starts the chain stop (only if the firmware runs), system init, logout, login, transmit and read
// back. Each answer sets the state of the next step. The chain ends in ReadAnswer, which sets
// FReadyForVerification; verifying, the report and the validation are requests of their own.
void TSafetyService::StartValidation() {
  if (!Online() || !FSafetySrvCollection || FWorkState != wsReady) return;
  // Marks and report belong to the previous parameter set. They are dropped before the question is
  // asked, so they are gone even if the user then cancels.
  ClearVerifyMarks();
  ASCII_Report.clear();
  FReportBytes.clear();
  if (FStatusService->GetRunning()) {
    const auto answer = TLookAgain(this, FStatusService).Run([] {
      return MessageDlg(u"Before the validation starts the Firmware will be stopped! Do you want to continue?",
                        mtWarning, MsgDlgButton(mbYes) | MsgDlgButton(mbCancel));
    });
    if (answer != mrYes) return;
    // The state is set before StopDevice is called, so that a status update arriving during that
    // call is already taken by StatusClientUpdate as the end of the stop.
    FWorkState = wsFirmwareStopBeforeValidation;
    FStopDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SafetyStopTimeout);
    FStatusService->StopDevice();
    // The step keeps the time-out of the stop; a status update that finds the firmware
    // stopped goes on.
    Wake();
    return;
  }
  Begin(wsSystemInitBeforeValidation);
  FReadyForVerification = false;
}

// An index out of range counts as not verified, and so do both other marks: the empty one from
// StartUp and "FALSE".
bool TSafetyService::IsGroupVerified(std::int32_t GroupIndex) const {
  return GroupIndex >= 0 && GroupIndex < static_cast<std::int32_t>(FVerifyList.size()) &&
         SameTextAnsi(FVerifyList[GroupIndex], Verified);
}

bool TSafetyService::IsGroupChanged(std::int32_t Index) const {
  // The parameter service is unset until StartUp has found it, so an early question is answered
  // with false.
  if (Index < 0 || Index >= static_cast<std::int32_t>(FSafetyClassList.size()) || !FParameterService) return false;
  return FParameterService->IsSafetyGroupChanged(FSafetyClassList[Index].first);
}

void TSafetyService::ClearVerifyMarks() { FVerifyList.assign(FSafetyClassList.size(), NotVerified); }

// ---- The task ----

void TSafetyService::Execute(TMxTask* Sender) {
  WorkSignal.SetReady(false);
  std::int64_t timeout = MxNoTimeout;
  // The start-up read is paced by this pause: it passes before the system init is sent, and again
  // before the state is asked, because the answer in between changes the state without waking the
  // task.
  if (FWorkState == wsSystemInitByLogin) timeout = SafetySystemInitPause;
  if (FWorkState == wsFirmwareStopBeforeValidation) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(FStopDeadline - std::chrono::steady_clock::now());
    // At least 1 ms: a deadline passed 5 ms ago gives -5 and one less than a millisecond away
    // gives 0, and both become a short wait after which StopStep sees whether the time is up.
    timeout = std::max<std::int64_t>(left.count(), 1);
  }
  Sender->WaitFor(&WorkSignal, timeout);
  try {
    Step();
  } catch (...) {
    // An exception ends the procedure with an error status and the state wsReady instead of
    // leaving the task's callback.
    Failed(CurrentExceptionText());
  }
}

// Maps the state to one telegram, dialog or check. The state usually stays put until Answer has
// judged the reply by it, so changing it while a request is out would have the reply read as
// another step's. In wsAsking the step does nothing.
void TSafetyService::Step() {
  // No step sends while an answer is out: the answer wakes the task again.
  const bool sends =
      FWorkState != wsReady && FWorkState != wsFirmwareStopBeforeValidation && FWorkState != wsSystemReset;
  if (sends && Actor->IsBusy()) {
    // ActorResponse takes this flag back and wakes the task, so the step skipped here is run once
    // the answer is in.
    FStepDeferred = true;
    return;
  }
  switch (FWorkState) {
    case wsSystemInitByLogin:
      return SystemCmd(SystemInitCommand);
    case wsWaitExitFromNotRunning:
      return SystemCmd(SystemStateCommand);
    case wsReadSafetyParsByLogin:
    case wsReadSafetyPars:
      return Send(CommandBody(scReadParameters));
    case wsFirmwareStopBeforeValidation:
      return StopStep();
    case wsSystemInitBeforeValidation:
      // A new session makes what was read and reported before worthless, so both permissions are
      // withdrawn before the first telegram.
      FReadyForVerification = FReadyForValidation = false;
      return SystemCmd(SystemInitCommand);
    case wsLogoutBeforeValidation:
      return AskLogin();
    case wsLoginBeforeValidation:
      Send(LoginBody(FUserName, FPassword));
      // The password is needed for this one telegram only and is wiped as soon as the frame has
      // been handed over.
      FPassword.clear();
      return;
    case wsTransmitData:
      return TransmitStep();
    case wsVerifyParameters:
      return VerifyStep();
    case wsASCIIReport:
      // The first segment goes with counter 0 and the following requests with 1, 2 and so on. The
      // counter is passed as one byte, so 255 is followed by 0.
      FFrameCounter = 0;
      return Send(CommandBody(scReportFirst));
    case wsASCIIReportContinue:
      ++FFrameCounter;
      return Send(CommandBody(scReportNext), FFrameCounter);
    case wsValidateParameters:
      return ValidateStep();
    case wsLogoutAfterValidation:
      return Send(CommandBody(scLogout));
    case wsChangePassword:
      return PasswordStep();
    case wsSystemReset:
      // A standing firmware is not reset, and no status change would end the wait.
      if (FStatusService->GetRunning()) return FStatusService->ResetDevice();
      FWorkState = wsReady;
      return;
    case wsStateAfterValidation:
      return SystemCmd(SystemStateCommand);
    case wsReadAfterValidation:
      return Send(CommandBody(scReadParameters));
    case wsCheckPassword:
      // The new password as the current one is taken only when it holds already.
      return Send(ChangePasswordBody(FNewPassword, FNewPassword));
    default:
      return;
  }
}

void TSafetyService::StopStep() {
  // The task can be woken before the time is up; only a pass after the deadline fails the step.
  if (std::chrono::steady_clock::now() < FStopDeadline) return;
  StepFailed("the Firmware did not stop");
}

template <class TDialog>
void TSafetyService::AskOutside(TDialog Dialog, bool (*Ask)(TDialog&), std::function<void(const TDialog&)> Entered) {
  // The state is parked in wsAsking while the dialog is open, so that a pass of the task neither
  // opens it a second time nor sends anything.
  const TWorkState state = std::exchange(FWorkState, wsAsking);
  // The dialog is a copy that Ask fills in, and it comes back only on OK. The request's state is
  // then restored before Entered runs, since Entered sends and the answer is judged by that state.
  // Cancel gives an empty optional, goes to wsReady and sends nothing.
  AskOutsideStep(
      this, [Dialog, Ask]() mutable { return Ask(Dialog) ? std::optional<TDialog>(Dialog) : std::nullopt; },
      [this, state, Entered](const std::optional<TDialog>& Answer) {
        FWorkState = Answer ? state : wsReady;
        if (Answer) Entered(*Answer);
      });
}

// The login is asked for before the logout is sent, so cancelling leaves the module's session as
// it was. The entries wait in the members until the logout is answered and wsLoginBeforeValidation
// sends them.
void TSafetyService::AskLogin() {
  TSafetyLoginDialog dialog;
  dialog.Caption = u"Login";
  dialog.Info = u"Please give user name and password to log in";
  dialog.User = FUserName;
  AskOutside<TSafetyLoginDialog>(dialog, AskSafetyLogin, [this](const TSafetyLoginDialog& Entered) {
    FUserName = Entered.User;
    FPassword = Entered.Password;
    Send(CommandBody(scLogout));
  });
}

void TSafetyService::TransmitStep() {
  const AnsiString image = FParameterService->GetSafetyParameters();
  if (image.size() > SafetyImageLimit) return StepFailed("parameter image too long");
  // Kept for ValidationChecked, which compares it with what the module holds when the outcome of a
  // validate is unclear.
  FSentImage = image;
  Send(SendParametersBody(image));
}

void TSafetyService::VerifyStep() {
  if (FGroupIndex < 0 || FGroupIndex >= static_cast<std::int32_t>(FSafetyClassList.size())) {
    FWorkState = wsReady;
    return;
  }
  std::vector<std::int32_t> ids;
  AnsiString values;
  // The ids and the values are gathered in the same pass, so the mask and the bytes describe the
  // same parameters. Children that are no safety parameters add to neither.
  FSafetyClassList[FGroupIndex].second->ForEachChild([&](TParameter* Child, bool&) {
    if (!Child->IsSafetyParameter()) return;
    ids.push_back(Child->SafetyParIndex());
    values += TParameterService::SafetyImageBytes(*Child);
  });
  Send(VerifyGroupBody(SafetyGroupMask(ids), values));
}

void TSafetyService::ValidateStep() {
  TSafetyLoginDialog dialog;
  dialog.Caption = u"Validate Safety Parameters";
  dialog.Info = u"Please give user name, password and the Checksum \rat the top of the ASCII Report to validate the "
                u"parameters.";
  dialog.User = FUserName;
  dialog.WithChecksum = true;
  dialog.Checksum = FChecksum;
  dialog.FocusPassword = true;
  AskOutside<TSafetyLoginDialog>(dialog, AskSafetyLogin, [this](const TSafetyLoginDialog& Entered) {
    FUserName = Entered.User;
    std::uint32_t checksum = 0;
    // An entry that is no checksum ends the step in wsReady before anything is sent. The user name
    // is kept and offered again next time.
    if (!ParseSafetyChecksum(Entered.Checksum, checksum)) {
      FWorkState = wsReady;
      return;
    }
    // User name and password go straight from the dialog into the telegram, stamped with the time
    // of sending; FPassword is not used here.
    Send(ValidateBody(checksum, LocalNow(), Entered.User, Entered.Password));
  });
}

void TSafetyService::PasswordStep() {
  AskOutside<TSafetyPasswordDialog>({}, AskSafetyPasswordChange, [this](const TSafetyPasswordDialog& Entered) {
    // The new password is kept because a failed change is followed by wsCheckPassword, which sends
    // it as both the new and the current one. The current password is not kept.
    FNewPassword = Entered.NewPassword;
    Send(ChangePasswordBody(Entered.NewPassword, Entered.CurrentPassword));
  });
}

void TSafetyService::Send(const std::string& Body, std::uint8_t Counter) {
  Request(SafetyFrame(Counter, Body));
}

// The actor carries one request at a time: it is cleared, filled and then executed, in this order.
// Step calls this only when no answer is outstanding.
void TSafetyService::Request(const std::string& Frame) {
  Actor->Clear();
  FSafetySrvCollection->Request().Put(*Actor, Frame, 0);
  Actor->Execute();
}

void TSafetyService::SystemCmd(char Command) {
  Actor->Clear();
  FSafetySrvCollection->SystemCmd().Put(*Actor, std::string(1, Command), 0);
  Actor->Execute();
}

// ---- Answers ----

void TSafetyService::ActorResponse(TTalkActor* AActor) {
  try {
    Answer(AActor);
  } catch (...) {
    Failed(CurrentExceptionText());
  }
  if (std::exchange(FStepDeferred, false)) Wake();
}

void TSafetyService::Answer(TTalkActor* AActor) {
  const std::uint8_t result = AActor->GetResult();
  const bool systemInit = FWorkState == wsSystemInitByLogin || FWorkState == wsSystemInitBeforeValidation;
  // A module that is still starting counts as a success for the two system inits only. The same
  // status 217 for the login reads "Login failed: the answer was lost (talk status 217)." plus the
  // closing sentence.
  if (result != 0 && !(result == ModuleStarting && systemInit)) {
    if (!UserStep(FWorkState)) throw Exception("Actor Result = " + std::to_string(result));
    return StepFailed(LostAnswer("talk status " + std::to_string(result)));
  }
  switch (FWorkState) {
    case wsSystemInitByLogin:
      // The pause of the step that sent it runs the next step.
      FWorkState = wsWaitExitFromNotRunning;
      return;
    case wsSystemInitBeforeValidation:
      FWorkState = wsLogoutBeforeValidation;
      return Wake();
    case wsWaitExitFromNotRunning:
      return SystemStateAnswer(FSafetySrvCollection->SystemCmd().GetResponse(*AActor));
    case wsStateAfterValidation:
      return ModuleStateAnswer(FSafetySrvCollection->SystemCmd().GetResponse(*AActor));
    default:
      break;
  }
  // The system commands have returned above, because their answers are bare bytes; from here on
  // each answer is a safety telegram.
  const TSafetyAnswer answer = ReadSafetyAnswer(FSafetySrvCollection->Request().GetResponse(*AActor));
  switch (FWorkState) {
    case wsReadSafetyParsByLogin:
      return ReadAnswer(answer, true);
    case wsReadSafetyPars:
      return ReadAnswer(answer, false);
    case wsLogoutBeforeValidation:
      if (!PlainAnswer(answer)) return StepFailed(AnswerFailure(answer));
      FWorkState = wsLoginBeforeValidation;
      return Wake();
    case wsLoginBeforeValidation:
      if (!PlainAnswer(answer)) return StepFailed(AnswerFailure(answer));
      FWorkState = wsTransmitData;
      return Wake();
    case wsTransmitData:
      if (!AcknowledgedAnswer(answer)) return StepFailed(AnswerFailure(answer));
      FWorkState = wsReadSafetyPars;
      return Wake();
    case wsVerifyParameters:
      return VerifyAnswer(answer);
    case wsASCIIReport:
    case wsASCIIReportContinue:
      return SegmentAnswer(answer);
    case wsValidateParameters:
      return ValidateAnswer(answer);
    case wsLogoutAfterValidation:
      return LogoutAfterValidationAnswer(answer);
    case wsReadAfterValidation:
      return ValidationChecked(answer);
    case wsChangePassword:
      if (!AcknowledgedAnswer(answer)) return StepFailed(AnswerFailure(answer));
      return PasswordChanged();
    case wsCheckPassword:
      return PasswordChecked(answer);
    // An answer that fits no waiting step is dropped, and the service is free again.
    default:
      FWorkState = wsReady;
      return Wake();
  }
}

// Ready is a non-zero first byte; no byte at all is no answer.
void TSafetyService::SystemStateAnswer(const std::string& Data) {
  if (Data.empty() || Data[0] == 0) {
    FWorkState = wsReady;
    return SetServiceStatus(dsError);
  }
  FWorkState = wsReadSafetyParsByLogin;
  Wake();
}

// Serves both the start-up read and the read back after the transmit. Only the start-up read turns
// a failure into an error status and a success into dsStarted; only the read back permits the
// verification.
void TSafetyService::ReadAnswer(const TSafetyAnswer& Answer, bool Login) {
  const AnsiString image = InvertString(Answer.Data);
  // An image longer or shorter than its parameters lay out would shift or cut their values.
  const AnsiString failure = !AcknowledgedAnswer(Answer) ? AnswerFailure(Answer)
                             : image.size() != FParameterService->SafetyImageSize()
                                 ? GetQD02ErrorString(ResponseLengthMismatch)
                                 : AnsiString();
  if (!failure.empty()) {
    if (!Login) return StepFailed(failure);
    SetServiceStatus(dsError);
    return Refused("Login failed: " + failure);
  }
  if (!Login) FReadyForVerification = true;
  // The image is stored before the status changes and the updates below, so that whoever they
  // reach finds the new values.
  FParameterService->SetSafetyParameters(image, Login);
  FWorkState = wsReady;
  if (Login) {
    SetServiceStatus(dsStarted);
    FParameterService->Provider().BeginUpdate();
    FParameterService->Provider().EndOfUpdate();
    FStatusService->Provider().BeginUpdate();
    FStatusService->Provider().EndOfUpdate();
  }
  ProviderUpdate();
  Wake();
}

void TSafetyService::VerifyAnswer(const TSafetyAnswer& Answer) {
  if (!AcknowledgedAnswer(Answer)) return StepFailed(AnswerFailure(Answer));
  FWorkState = wsReady;
  // FLastResult and the mark are both set before ProviderUpdate, so clients that look at the group
  // then see it as verified.
  FLastResult = true;
  if (FGroupIndex >= 0 && FGroupIndex < static_cast<std::int32_t>(FVerifyList.size()))
    FVerifyList[FGroupIndex] = Verified;
  ProviderUpdate();
  Wake();
}

// A wrong check byte only warns; a status neither last, more nor failed asks again. A
// failed segment says only that it failed.
void TSafetyService::SegmentAnswer(const TSafetyAnswer& Answer) {
  const TSegmentStatus status = SegmentStatus(Answer);
  if (status == ssFailed) return StepFailed(AnswerFailure(Answer));
  if (status != ssOther) {
    const bool first = FWorkState == wsASCIIReport;
    // The raw bytes are collected beside the text because the checksum is calculated over the
    // bytes. The first segment replaces what an earlier report left; the later ones are appended.
    FReportBytes = first ? Answer.Data : FReportBytes + Answer.Data;
    ASCII_Report = first ? AnsiToWide(Answer.Data) : ASCII_Report + AnsiToWide(Answer.Data);
    if (status == ssMore) {
      FWorkState = wsASCIIReportContinue;
    } else {
      // A report of one segment keeps its text without the checksum line and is not
      // ready for validation.
      if (!first) ReportCompleted();
      FWorkState = wsReady;
    }
  }
  if (Answer.Complete && !Answer.CheckByteRight) Message("Wrong check sum!");
  Wake();
}

// The checksum covers the received bytes only, not the line put in front of them. A value of 1A2B
// hexadecimal is shown as 0x00001A2B, which is what the user types into the validate dialog.
void TSafetyService::ReportCompleted() {
  ASCII_Report = AnsiToWide(Format("Generated Report: Checksum: 0x%.8X\r\n", CalculateCRC32_QD02(FReportBytes))) +
                 AnsiToWide(FReportBytes);
  FReadyForValidation = true;
  ProviderUpdate();
}

void TSafetyService::ValidateAnswer(const TSafetyAnswer& Answer) {
  if (!PlainAnswer(Answer)) return StepFailed(AnswerFailure(Answer));
  ValidationEnded();
  // The state moves on before the box opens, so whatever runs meanwhile finds the logout pending
  // and not a validate still waiting for its answer.
  FWorkState = wsLogoutAfterValidation;
  Message(FStatusService->GetRunning() ? "Safety Parameters Validation successfully. The drive is going to be reset!"
                                       : "Safety Parameters Validation successfully.");
  Wake();
}

// Called after a success and after a failure alike: in both cases another validation needs a new
// transmit, verification and report.
void TSafetyService::ValidationEnded() {
  ClearVerifyMarks();
  FReadyForVerification = FReadyForValidation = false;
  ProviderUpdate();
}

// After a failed validate the module's validated parameters tell what it did.
void TSafetyService::LogoutAfterValidationAnswer(const TSafetyAnswer& Answer) {
  if (!PlainAnswer(Answer)) return StepFailed(AnswerFailure(Answer));
  // FFailure tells the two paths apart. Empty means the validate was confirmed, so the drive is
  // reset if it runs; otherwise the failure text waits there while the module's state and
  // parameters are read.
  FWorkState = FFailure.empty() ? wsSystemReset : wsStateAfterValidation;
  Wake();
}

void TSafetyService::ModuleStateAnswer(const std::string& Data) {
  if (Data.empty()) return StepFailed(GetQD02ErrorString(ResponseLengthMismatch));
  const auto state = static_cast<std::uint8_t>(Data[0]);
  // Only remembered here: state 4 counts as validated and 2 does not, but whether the validated
  // set is the new one is found by ValidationChecked.
  FModuleValidated = state >= FirstValidatedState && state <= LastValidatedState;
  FWorkState = wsReadAfterValidation;
  Wake();
}

// Read once the session that sent them has ended: the parameters the module holds
// validated, the new ones or those it held before.
void TSafetyService::ValidationChecked(const TSafetyAnswer& Answer) {
  const AnsiString image = InvertString(Answer.Data);
  // An empty FSentImage has to be refused, because comparing zero bytes would match any image. The
  // text passed on is not shown: in this state StepFailed reports the first failure and says the
  // outcome is not known.
  if (!AcknowledgedAnswer(Answer) || image.size() != FParameterService->SafetyImageSize() || FSentImage.empty())
    return StepFailed(AnswerFailure(Answer));
  // Both conditions are needed, since a module still holding its former set is validated too. The
  // image may be longer than what was sent: of 12 bytes read against 10 sent, the first 10 decide.
  const bool validated = FModuleValidated && image.compare(0, FSentImage.size(), FSentImage) == 0;
  Refused(std::exchange(FFailure, {}) + (validated ? HoldsNewParameters : KeepsParameters));
}

// Reached by a confirmed change and by a check that found the new password valid, so a failure
// stored by a lost answer is dropped here.
void TSafetyService::PasswordChanged() {
  FNewPassword.clear();
  FFailure.clear();
  FWorkState = wsReady;
  Message("Password successfull changed!");
}

// The check refused for a wrong login: the new password does not hold.
void TSafetyService::PasswordChecked(const TSafetyAnswer& Answer) {
  if (AcknowledgedAnswer(Answer)) return PasswordChanged();
  if (!RefusedWith(Answer, IncorrectLoginData)) return StepFailed(AnswerFailure(Answer));
  FNewPassword.clear();
  // The exchange hands over the stored failure and empties it at once, so a later procedure does
  // not start with an old one.
  Refused(std::exchange(FFailure, {}) + PasswordUnchanged);
}

// Ends or redirects the procedure according to the state it failed in. Where the module may have
// acted all the same, the message is stored and a further step asks the module; elsewhere it is
// shown with the note that nothing was validated.
void TSafetyService::StepFailed(const AnsiString& Failure) {
  // Built first, because the prefix depends on the state, which the branches below change.
  const AnsiString message = FailurePrefix(FWorkState) + Failure + ".";
  switch (FWorkState) {
    case wsVerifyParameters:
      FLastResult = false;
      [[fallthrough]];
    case wsASCIIReport:
    case wsASCIIReportContinue:
      FReadyForVerification = FReadyForValidation = false;
      ProviderUpdate();
      break;
    case wsValidateParameters:
      // The module may have validated all the same (a lost answer, a repeat refused):
      // once logged out, its parameters are read.
      ValidationEnded();
      FFailure = message;
      FWorkState = wsLogoutAfterValidation;
      return Wake();
    case wsLogoutAfterValidation:
      FReadyForVerification = FReadyForValidation = false;
      // With no stored failure the validate was confirmed and only the logout went wrong, so the
      // new parameters hold. Otherwise the logout was the way to find out, and the validate's own
      // failure is shown with the outcome left open.
      return Refused(FFailure.empty() ? message + HoldsNewParameters
                                      : std::exchange(FFailure, {}) + MayHoldNewParameters);
    case wsStateAfterValidation:
    case wsReadAfterValidation:
      return Refused(std::exchange(FFailure, {}) + MayHoldNewParameters);
    case wsChangePassword:
      // The module may have taken it all the same: it is asked.
      FFailure = message;
      FWorkState = wsCheckPassword;
      return Wake();
    case wsCheckPassword:
      FNewPassword.clear();
      return Refused(std::exchange(FFailure, {}) + PasswordMayBeNew);
    default:
      break;
  }
  Refused(message + KeepsParameters);
}

void TSafetyService::Refused(const AnsiString& Text) {
  // The service is free before the box opens, and it is woken even when no box is shown.
  FWorkState = wsReady;
  // A request lost to the drive's log-out is no refusal worth a box.
  if (!DeviceGoing()) Message(Text);
  Wake();
}

// For failures that stop the service, not a single request: the status becomes dsError and the
// node shows it. The inner block closes the model update before the state is reset and the task
// woken.
void TSafetyService::Failed(const AnsiString& Message) {
  LogError("SafetyService: " + Message);
  SetServiceStatus(dsError);
  {
    TModelUpdate bracket(FModel->Owner());
    FModel->SetImageIndex(SafetyErrorImage);
    FModel->SetCaption("Safety Service (Error)");
  }
  FWorkState = wsReady;
  Wake();
}

// ---- The node ----

void TSafetyService::SetNodeImage() {
  const std::uint8_t state = FStatusService->GetQD02State();
  int image = SafetyUnknownImage;
  if (state == StateNotValidated) {
    image = SafetyNotValidatedImage;
    FParametersValidated = false;
  } else if (state >= FirstValidatedState && state <= LastValidatedState) {
    image = FParameterService->AreSafetyParsActual() ? SafetyValidatedImage : SafetyChangedImage;
    FParametersValidated = true;
  }
  FModel->SetImageIndex(image);
}

void TSafetyService::TreeUpdate() {
  TModelManager* manager = FModel->Owner();
  manager->BeginUpdate();
  manager->EndOfUpdate();
}

void TSafetyService::StatusClientUpdate() {
  if (FWorkState == wsFirmwareStopBeforeValidation) {
    // Only a stopped firmware lets the validation go on; the step's time-out ends it else.
    if (FStatusService->GetRunning()) return;
    FWorkState = wsSystemInitBeforeValidation;
    FReadyForVerification = false;
    return Wake();
  }
  // Any status update ends the wait for the reset; this is what frees the service after a
  // validation with running firmware.
  if (FWorkState == wsSystemReset) FWorkState = wsReady;
  SetNodeImage();
  TreeUpdate();
}

// Edited parameters can turn the node from validated to changed, so the image is worked out again
// before clients and tree are told.
void TSafetyService::ParameterClientUpdate() {
  SetNodeImage();
  ProviderUpdate();
  TreeUpdate();
}

}  // namespace vt
