// The safety service of a device ("SafetyService"): it talks to the drive's safety
// module through the telegrams of SafetyTelegrams.h. At start-up it reads the module's
// parameters into the parameter service, so that the views show what the module holds;
// afterwards it runs the module's procedures on request: the re-read, the validation
// sequence (stop the firmware, log in, send the edited safety parameters, read them
// back), the verify of each group, the module's report with its checksum, the validate
// and the password change. It keeps what the safety view shows (verified groups, the
// report, the readiness flags) and gives its tree node the image of the module's state.
// A procedure's failure, a lost answer too, is said with what the module now holds: after
// a failed validate the service logs out and asks the module's state and its validated
// parameters; after a failed password change it asks whether the new password holds.
//
// Threads: the GUI thread only: the work task "SafetyService" sends, the actor's answers,
// the client updates and the dialogs run on the main scheduler; a step that shows a
// dialog holds the scheduler until it closes.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "devices/DeviceService.h"
#include "parameters/service/SafetyService.h"
#include "platform/TextConversion.h"
#include "runtime/tasks/Services.h"
#include "runtime/tasks/Tasks.h"

namespace vt {

class TBasicTalkService;
class TParameter;
class TParameterService;
class TSafetySrvCollection;
class TStatusService;
class TTalkActor;
struct TSafetyAnswer;

// Caption and safety folder of each group, as the parameter service lists them.
using TSafetyGroupList = std::vector<std::pair<AnsiString, TParameter*>>;

class TSafetyService : public TDeviceService, public TSafetyServiceInterface {
 public:
  // No operation enters wsLogin, wsLogout, wsSystemState or wsSystemInit. The last three
  // find out what the module holds after a failed validate or password change.
  enum TWorkState : std::uint8_t {
    wsReady,
    wsSystemInitByLogin,
    wsWaitExitFromNotRunning,
    wsReadSafetyParsByLogin,
    wsLogin,
    wsLogout,
    wsFirmwareStopBeforeValidation,
    wsSystemInitBeforeValidation,
    wsLogoutBeforeValidation,
    wsLoginBeforeValidation,
    wsTransmitData,
    wsVerifyParameters,
    wsASCIIReport,
    wsASCIIReportContinue,
    wsReadSafetyPars,
    wsValidateParameters,
    wsLogoutAfterValidation,
    wsChangePassword,
    wsSystemState,
    wsSystemReset,
    wsSystemInit,
    wsStateAfterValidation,
    wsReadAfterValidation,
    wsCheckPassword,
    wsAsking,  // a dialog of the job is open; its answer goes on
  };

  // Starts the task and takes an actor; makes the node below the device's with the
  // settings' "Caption", shown only when their "Visible" is true, viewed by the safety
  // manager's view.
  TSafetyService(TDevice* AOwner, TSLDictionary* AProfDict);
  ~TSafetyService() override;

  const char* ClassName() const override { return "TSafetyService"; }

  // Waits for the talk, parameter and status services. A drive of protocol 70h or 90h
  // whose tree has a safety group after the first safety folder is read at once when
  // online (Wait), started without a telegram otherwise; any other drive leaves the
  // service disabled and its node hidden.
  void StartUp(bool& Wait) override;
  // Only once idle: the node leaves the device's.
  void ShutDown(bool& Wait) override;
  void Kill() override { SetServiceStatus(dsStopped); }

  // ---- Requests: each only for an online device, most only while idle ----
  // Reads the module's parameters again, as at start-up.
  void RequestData() override;
  // AGroupIndex is kept even while busy.
  void VerifyParameters(std::int32_t AGroupIndex);
  void ValidateParameters();
  void RequestASCIIReport();
  void ChangePassword();
  // Clears the verify marks and the report; a running firmware is stopped first, when
  // the user agrees.
  void StartValidation();

  // ---- Queries ----
  bool IsGroupVerified(std::int32_t GroupIndex) const;
  // Whether a child of the group holds a required value other than its actual one.
  bool IsGroupChanged(std::int32_t Index) const;

  const TSafetyGroupList& SafetyClassList() const { return FSafetyClassList; }
  TServiceProvider& Provider() { return FServiceProvider; }
  const WideString& ASCIIReport() const { return ASCII_Report; }
  bool LastResult() const { return FLastResult; }
  TStatusService* StatusService() const { return FStatusService; }
  TParameterService* ParameterService() const { return FParameterService; }
  bool ReadyForVerification() const { return FReadyForVerification; }
  bool ReadyForValidation() const { return FReadyForValidation; }
  bool ParametersValidated() const { return FParametersValidated; }
  const WideString& Checksum() const { return FChecksum; }
  void SetChecksum(const WideString& Value) { FChecksum = Value; }
  const WideString& LoginUserName() const { return FUserName; }
  void SetLoginUserName(const WideString& Value) { FUserName = Value; }
  TWorkState WorkState() const { return FWorkState; }

 private:
  // A request's start: false unless the device is online and, with Idle, the service
  // ready; then the state and the work signal.
  bool Begin(TWorkState State, bool Idle = true);
  bool Online() const;
  void Wake() { WorkSignal.SetReady(true); }
  // An update bracket of the provider: its clients (the views) refresh.
  void ProviderUpdate() {
    FServiceProvider.BeginUpdate();
    FServiceProvider.EndOfUpdate();
  }

  // ---- The task ----
  void Execute(TMxTask* Sender);
  void Step();
  void StopStep();
  void AskLogin();
  void TransmitStep();
  void VerifyStep();
  void ValidateStep();
  void PasswordStep();
  // Shows Dialog through Ask once this step has ended (a log-out may come while it is
  // open); with the entries the job goes on in its state through Entered, cancelled it
  // ends; either only while the service is still there.
  template <class TDialog>
  void AskOutside(TDialog Dialog, bool (*Ask)(TDialog&), std::function<void(const TDialog&)> Entered);
  // Clears the actor, puts the frame (of the request or the system pattern) and
  // executes the actor; the answer comes to ActorResponse.
  void Request(const std::string& Frame);
  void SystemCmd(char Command);
  // The body in a request frame with the counter.
  void Send(const std::string& Body, std::uint8_t Counter = 0);

  // ---- Answers ----
  void ActorResponse(TTalkActor* AActor);
  void Answer(TTalkActor* AActor);
  void SystemStateAnswer(const std::string& Data);
  void ReadAnswer(const TSafetyAnswer& Answer, bool Login);
  void VerifyAnswer(const TSafetyAnswer& Answer);
  void SegmentAnswer(const TSafetyAnswer& Answer);
  void ValidateAnswer(const TSafetyAnswer& Answer);
  // The validate's end, either way: no group verified, no flag set.
  void ValidationEnded();
  void LogoutAfterValidationAnswer(const TSafetyAnswer& Answer);
  void ModuleStateAnswer(const std::string& Data);
  void ValidationChecked(const TSafetyAnswer& Answer);
  void PasswordChecked(const TSafetyAnswer& Answer);
  void ReportCompleted();
  // The failure of the step at hand (Failure: the module's text, or why the answer was
  // lost) said with what the module now holds, or first found out.
  void StepFailed(const AnsiString& Failure);
  void PasswordChanged();
  // The message, and the state ready.
  void Refused(const AnsiString& Text);
  // An answer that could not be handled: the service fails, its node shows the error.
  void Failed(const AnsiString& Message);
  void ClearVerifyMarks();

  // ---- The node ----
  void StatusClientUpdate();
  void ParameterClientUpdate();
  void SetNodeImage();
  void TreeUpdate();

  TBasicTalkService* FTalkService = nullptr;
  TServiceProvider FServiceProvider;
  TStatusService* FStatusService = nullptr;
  TParameterService* FParameterService = nullptr;
  TServiceClient FStatusClient;
  TServiceClient FParameterClient;
  // Per group "TRUE" once verified, else "FALSE" or empty; as many as there are groups.
  std::vector<AnsiString> FVerifyList;
  TWorkState FWorkState = wsReady;
  bool FLastResult = false;
  WideString ASCII_Report;
  AnsiString FReportBytes;  // the segments as received, for the report's checksum
  WideString FChecksum;
  WideString FUserName;
  // Held from the login dialog to the login telegram, then cleared.
  WideString FPassword;
  // Held from a password change to the answer of its check, then cleared.
  WideString FNewPassword;
  // The image the validation sent, which a failed validate's check looks for, and
  // whether the module's state, asked by that check, is a validated one.
  AnsiString FSentImage;
  bool FModuleValidated = false;
  // The message of a failed validate or password change, said once its check ends.
  AnsiString FFailure;
  TSafetyGroupList FSafetyClassList;
  std::int32_t FGroupIndex = 0;
  std::uint8_t FFrameCounter = 0;
  std::unique_ptr<TSafetySrvCollection> FSafetySrvCollection;
  std::unique_ptr<TTalkActor> Actor;
  bool FReadyForVerification = false;
  bool FReadyForValidation = false;
  bool FParametersValidated = false;
  // A step found the actor still busy: the answer wakes the task.
  bool FStepDeferred = false;
  // Until when a validation waits for the firmware to stop.
  std::chrono::steady_clock::time_point FStopDeadline;
  TMxSignal WorkSignal;
  // Last: the task goes first.
  TMxTask WorkTask;
};

}  // namespace vt
