// The configuration service of a device ("ConfigService"): quick commissioning right
// after the motor wizard. Through its sibling services it takes over the drive's control
// word, switches the motor on, homes it, acknowledges errors, moves it up and down, and
// reads and writes the controller gains; while a page is connected it polls the drive's
// state every 500 ms and tells the pages through the provider "Config Service". It sends
// no telegrams of its own.
//
// Requests of the pages are bits of FRequest; the work task "ConfigService" serves one
// per pass through wsGoReady, the lowest bit first, so a request made twice while busy
// is served once. Threads: the GUI thread only (the work task runs on the main scheduler,
// the sibling clients call back from their services' steps).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "config/MoveProfiles.h"
#include "devices/DeviceService.h"
#include "runtime/tasks/Services.h"
#include "runtime/tasks/Tasks.h"
#include "variables/RequestedVariables.h"

namespace vt {

class TChanData;
class TOsciClient;
class TOsciService;
class TParameter;
class TParameterService;
class TVarItem;
class TVariableService;

// The controller gains as the page shows them, in the metric unit system.
struct TControlParameter {
  double PValue = 0, DValue = 0, IValue = 0;
};

// The last tuning recording. The channels are the recording's; the page takes the
// shared references at its full refresh, so a freed recording leaves them drawable.
struct TOsciData {
  std::int32_t SamplePeriods = 0, ChannelCount = 0;
  double StartTime = 0;
  std::int32_t NumberOfSamples = 0;
  std::shared_ptr<TChanData> ActualPosChannel, DemandPosChannel, CurrentChannel, DiffPosChannel;
};

// The switch states the page asks for.
struct TTuningParameter {
  bool TakeControl = false, Enable = false, Homing = false, ErrorAck = false;
};

enum TConfigVarState : std::uint8_t {
  vstIdle,
  vstWControlWordReq,
  vstWControlWordUpd,
  vstRControlWordReq,
  vstRControlWordUpd,
  vstWControlMaskReq,
  vstWControlMaskUpd,
  vstRControlMaskReq,
  vstRControlMaskUpd,
  vstCyclicReadReq,
  vstCyclicReadUpd,
  vstCountNibbleReadReq,
  vstCountNibbleReadUpd,
  // The motion command goes in value requests of its own after the header was read: the
  // block first, then the header, since the variable service writes in its own order
  // and the drive runs the command with whatever block it holds when the header comes.
  vstSendMoveReq,
  vstSendMoveUpd,
  vstSendHeaderReq,
  vstSendHeaderUpd,
};

// The parameter transaction under way; the gains are read back after they were written.
enum TConfigParState : std::uint8_t { pstWControlParReq, pstWMoveParReq, pstWOldControlParReq, pstRControlParReq };

// Request bits, in the order they are served.
enum TConfigRequest : std::uint8_t {
  rqUpdateTParameter,
  rqUpdateTakeControl,
  rqGetMoveParameter,
  rqSetMoveParameter,
  rqGetControlParameter,
  rqSetControlParameter,
  rqGetCyclicRead,
  rqSendMoveCommand,
  rqResetControlParameter,
  rqWaitOsciArmed,
};

// The control word with the switch states in bits 0 (on), 7 (error acknowledge) and 11
// (home); the other bits as read.
std::int32_t TuningControlWord(std::int32_t Read, const TTuningParameter& Tuning);
// "Switched On" when the main state (bits 8 to 15) is above 6.
AnsiString MotorStateText(std::int32_t OpState);

class TConfigService : public TDeviceService {
 public:
  // Class-scoped: the main form's states share the names.
  enum TConfigState : std::uint8_t { stStartUp, stShutDown };
  // The work states; class-scoped, since the event logs name their own states alike.
  enum TConfigWorkState : std::uint8_t {
    wsWaitInit,
    wsStartup,
    wsGoReady,
    wsReady,
    wsUpdateTuneValues,
    wsReadCtrlWord,
    wsWriteCtrlWord,
    wsUpdateTakeControl,
    wsReadCtrlMask,
    wsWriteCtrlMask,
    wsReadMovePar,
    wsWriteMovePar,
    wsReadControlPar,
    wsWriteControlPar,
    wsWriteOldContPar,
    wsCyclicRead,
    wsWaitEndMove,
    wsReadCountNibble,
    wsWriteValues,
    wsShow,
    wsWait,
    wsAutotune,
    wsSetTuneValues,
    wsErrorAck,
  };

  TConfigService(TDevice* AOwner, TSLDictionary* AProfDict);
  ~TConfigService() override;
  const char* ClassName() const override { return "TConfigService"; }

  void Initialize() override;
  void StartUp(bool& Wait) override { FConfigState = stStartUp; }
  void ShutDown(bool& Wait) override { FConfigState = stShutDown; }
  void Kill() override {}

  // ---- Requests of the pages: set the record first, then ask ----
  void UpdateTParameter() { Request(rqUpdateTParameter); }
  void UpdateTakeControl() { Request(rqUpdateTakeControl); }
  void GetMoveParameter() { Request(rqGetMoveParameter); }
  void SetMoveParameter() { Request(rqSetMoveParameter); }
  void GetControlParameter() { Request(rqGetControlParameter); }
  void SetControlParameter() { Request(rqSetControlParameter); }
  void GetCyclicRead() { Request(rqGetCyclicRead); }
  void SendMoveCommand();
  void ResetControlParameter() { Request(rqResetControlParameter); }
  // Every shown page refreshes all its controls.
  void ConnectClient() { ++FClientCounter; }
  // The last page hidden opens the leave-page dialog through the manager's hook.
  void DisconnectClient();
  bool ControlParChanged() const;
  // The stiffness defaults P, D (I stays 0) of the actuator definition file the motor
  // wizard last used; zeros when there is none or it names none.
  TControlParameter StiffCtrlParFunct() const;
  // Every page refreshes all its controls at the next notification.
  void UpdateClients() { Bracket(true); }

  // ---- The tuning recording (TuningRecording.cpp) ----
  // Makes the recording "TuneOsci" of the oscilloscope service on first use; on, it sets
  // up and starts a recording, off it stops the recording.
  void SetOsciActive(bool Activate);
  // Sets up and starts one recording of the next move, when the recording is idle.
  void StartOsci();
  // The recording is set up and started but has not ended.
  bool OsciRecording() const;
  TOsciClient* OsciClient() const { return FOsciClient.get(); }

  TServiceProvider& Provider() { return FServiceProvider; }
  TConfigWorkState WorkState() const { return FConfigWorkState; }
  std::uint32_t PendingRequests() const { return FRequest; }
  std::int32_t ControlMask() const { return FControlMask; }
  std::int32_t ControlWord() const { return FControlWord; }
  bool Busy() const { return FConfigWorkState != wsReady || FRequest != 0; }

  // Published fields: the pages read them when the provider tells them.
  TTuningParameter TuningParameter;
  TMoveParameter MoveParameter;
  TControlParameter NewControlPar;
  TControlParameter FOrigContValues;
  AnsiString FOpStateStr = "xxxx", FMotStateStr = "xxxx", FActPosStr = "xxxx", FDemPosStr = "xxxx", FErrorString;
  std::int32_t FStatusWord = 0, FOpState = 0;
  bool FWizardExecuted = false;
  bool FCyclicUpdateFlag = false;
  bool FStopFinished = true;
  bool FOsciActive = false;
  TOsciData NewOsciData;
  // Samples and seconds per sample of the last recording set up.
  std::int32_t FNumberOfSamples = 0;
  double FSampleTime = 0;
  // Why the last move was refused; empty after one that went.
  AnsiString FMoveError;
  TConfigState FConfigState = stShutDown;

 private:
  void Request(TConfigRequest Bit);
  // The recording's notice: a recording that has ended is taken over.
  void OsciNotifyActFunct();
  void EvalOsci();
  // Whether the move may go: no recording is waiting for the scope's start request.
  bool OsciArmed() const;
  // How long the move waits in wsReadCountNibble for the recording, in ms; none when it
  // may read the header now.
  std::optional<std::int64_t> OsciWaitBeforeMove();
  TOsciService* ConnectedOsciService() const;
  // Sets the state and flags of a request's row and wakes the task.
  void StartRequest(TConfigRequest Bit);
  void EvalRequest();
  void Execute(TMxTask* Sender);
  void Step(TMxTask* Sender);
  void ReadyStep(TMxTask* Sender);
  void Wake() { WorkSignal.SetReady(true); }
  void GoReady() {
    FConfigWorkState = wsGoReady;
    Wake();
  }
  // An empty update bracket (the pages refresh); Full clears FCyclicUpdateFlag first.
  void Bracket(bool Full);
  // The variable step VarState, asked of the variable client; without one, ready again.
  void RequestVariables(TConfigVarState VarState);
  void VarExecute(TServiceClient* Client);
  void VarStep();
  void ValueRequest(std::initializer_list<TVarItem*> Read, std::initializer_list<TVarItem*> Write = {});
  void VarUpdate();
  void VarAnswer();
  void CyclicAnswer();
  void PrepareMove();
  void RequestParameterWrite(TMxTask* Sender, TConfigParState Kind);
  // The UPIDs of FParState's transaction in their order, each with the text it is written
  // (none when read).
  std::vector<std::pair<std::int32_t, AnsiString>> ParameterValues() const;
  void ParExecute(TServiceClient* Client);
  // Opens the transaction of FParState and marks its parameters; false when one refuses.
  bool MarkParameters(TServiceClient* Client, AnsiString& Failure);
  void MarkForReading(TParameter& Par, TServiceClient* Client);
  static void MarkForWriting(TParameter& Par, const AnsiString& Text, TServiceClient* Client);
  void ParNotify();
  void ParEnd();
  void ReadControlParameter();
  // The gains the parameters hold, as the page shows them.
  TControlParameter HeldGains() const;
  void HandleReadMovePar();
  // A missing variable, parameter or sibling: logged, the request ended, ready again.
  void Failed(const AnsiString& What);
  // Raise when the drive lacks the object.
  TVarItem* Variable(std::int32_t UPID) const;
  TParameter* Parameter(std::int32_t UPID) const;

  TParameterService* FParameterService = nullptr;
  TVariableService* FVarService = nullptr;
  // Only to make the recording: after that the service is reached through the recording,
  // which the service disconnects when it goes first.
  TOsciService* FOsciService = nullptr;
  std::unique_ptr<TServiceClient> FParClient, FVarClient;
  // Made at the first SetOsciActive; ours, connected to the oscilloscope service.
  std::unique_ptr<TOsciClient> FOsciClient;
  // Seconds waited for the recording to arm; 99 once the rise went.
  std::int32_t FWaitOsciCounter = 0;
  // A recording was started for the next move; its pretrigger is waited out once.
  bool FOsciStarted = false;
  TConfigWorkState FConfigWorkState = wsWaitInit;
  TConfigVarState FVarState = vstIdle;
  TConfigParState FParState = pstWControlParReq;
  std::uint32_t FRequest = 0;
  std::int32_t FControlWord = 0, FControlMask = 0, FControlMask_Old = 0;
  std::int32_t FReadyCounter = 0, FClientCounter = 0;
  bool FInternalUpdateFlag = false;
  bool FMoveUpFlag = false, FWaitMoveFlag = false;
  bool FOsciRetry = false;
  TMoveCommand FMoveCommand;
  // The variables of the value request under way.
  TRequestedVariables FRequested;
  TServiceProvider FServiceProvider;
  TMxSignal WorkSignal;
  // Last: the task goes first.
  std::unique_ptr<TMxTask> WorkTask;
};

}  // namespace vt
