// The control panel service of a device ("ControlPanelService"): it reads the drive's
// words, positions, currents, voltages, temperatures, IO and safety states over and over
// while a view is connected, forces single bits of the control word, switches the run
// mode for the motion command override, sends motion commands through the drive's
// motion command interface and forces digital IO. Every exchange goes through one client
// of the device's variable service; the work task "ControlPanelSrv" runs one sequence of
// value requests at a time and parks the requests that come meanwhile. Views connect to
// the provider "Control Panel Service" and read the published fields when it tells them.
//
// Threads: the GUI thread only (the work task runs on the main scheduler).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "controlpanel/DashboardData.h"
#include "controlpanel/MotionCmdCatalogue.h"
#include "controlpanel/MotionCmdListDoc.h"
#include "devices/DataInterface.h"
#include "devices/DeviceService.h"
#include "devices/SiblingServices.h"
#include "logs/EventDecoding.h"
#include "runtime/tasks/Services.h"
#include "runtime/tasks/Tasks.h"
#include "variables/RequestedVariables.h"

namespace vt {

class TDirItem;
class TErrorsService;
class TModuleService;
class TParameter;
class TParameterService;
class TStatusService;
class TUnitService;
class TVarItem;
class TVariableService;

enum TPendingReqFlag : std::uint8_t {
  prStatusUpdate,
  prSetCtrlFixFlag,
  prClearCtrlFixFlag,
  prSetCtrlFixCopyMaskFlag,
  prClearCtrlFixCopyMaskFlag,
  prSetMotionCmdOverrideFlag,
  prClearMotionCmdOverrideFlag,
  prReadCommand,
  prSendCommand,
  prSendPredefCommand,
  prSetIOForceMask,
  prSetIOForceValue,
};
using TPendingReqFlagSet = std::uint16_t;


// "h:mm" of operating hours, the minutes rounded first so that 3.999 h reads "4:00".
AnsiString OperatingHoursText(double Hours);

class TCPDataInterFace;

class TControlPanelService : public TDeviceService,
                             public TMultiValueWaiter,
                             public TCyclicReadBlock,
                             public TExtraVariableList,
                             public TPositionTexts,
                             public TMotionCmdListDocument {
 public:
  static constexpr int WordBits = 16;
  static constexpr int IOParCount = 20;
  static constexpr int MotionCmdParVars = 8;
  // The work states; class-scoped, since the event logs name their own states alike.
  // Even values from 2 to 42 run a value request; the odd value after each waits for it.
  enum TCPWorkState : std::uint8_t {
    wsReady,
    wsStatusUpdate,
    wsReqSetCtrlFix,
    wsSetCtrlFix1,
    wsReqSetCtrlFix2,
    wsSetCtrlFix2,
    wsReqSetCtrlFix3,
    wsSetCtrlFix3,
    wsReqClearCtrlFix,
    wsClearCtrlFix1,
    wsReqClearCtrlFix2,
    wsClearCtrlFix2,
    wsReqClearCtrlFix3,
    wsClearCtrlFix3,
    wsReqSetCtrlFixCopyMask,
    wsSetCtrlFixCopyMask1,
    wsReqSetCtrlFixCopyMask2,
    wsSetCtrlFixCopyMask2,
    wsReqSetCtrlFixCopyMask3,
    wsSetCtrlFixCopyMask3,
    wsReqClearCtrlFixCopyMask,
    wsClearCtrlFixCopyMask1,
    wsReqClearCtrlFixCopyMask2,
    wsClearCtrlFixCopyMask2,
    wsReqCyclicRead,
    wsCyclicRead,
    wsReqSetMotionCmdOverride,
    wsSetMotionCmdOverride,
    wsReqClearMotionCmdOverride,
    wsClearMotionCmdOverride,
    wsReqReadCommand,
    wsReadCommand,
    wsReqSendCommand1,
    wsReadActMotionCmdHeaderBeforeSend,
    wsReqSendCommand2,
    wsSendCommand,
    wsReqSendCommandHeader,
    wsSendCommandHeader,
    wsReqReadActMotionCmdHeader,
    wsReadActMotionCmdHeader,
    wsReqSetIOForceMask,
    wsSetIOForceMask,
    wsReqSetIOForceValue,
    wsSetIOForceValue,
    wsWaitforReady,
  };


  TControlPanelService(TDevice* AOwner, TSLDictionary* AProfDict);
  ~TControlPanelService() override;
  const char* ClassName() const override { return "TControlPanelService"; }

  void StartUp(bool& Wait) override;
  void ShutDown(bool& Wait) override;
  void Kill() override { SetServiceStatus(dsStopped); }

  // ---- Sibling interfaces ----
  void ReleaseWaitMulty() override { WorkSignal_WaitMulty.SetReady(true); }
  bool BlockCyclicRead() const override { return FBlockCyclicRead; }
  void AddVarToAddVarList(TVariableEntry* Variable) override;
  AnsiString ActPosValueString() const override { return FActPosValueString; }
  AnsiString DemPosValueString() const override { return FDemPosValueString; }
  void CreateHtmlMotionCmdListDoc(const WideString& FileName, const TUnitService& Units) override;

  // ---- Requests of the views: they return at once, the work task runs them ----
  void SetCtrlFixFlag(int Bit);
  void ClearCtrlFixFlag(int Bit);
  void SetCtrlFixCopyMaskFlag(int Bit);
  void ClearCtrlFixCopyMaskFlag(int Bit);
  void SetMotionCmdOverrideFlag();
  void ClearMotionCmdOverrideFlag();
  void ReadMotionCmd();
  void SendMotionCmd();
  void SendPredefMotionCmd();
  void SetIOForceMask(int Index);
  void SetIOForceValue(int Index);
  // The view stops showing the device: the multi-value reader lets go of the section.
  void FinishCycRead();

  // ---- Drive words (no drive exchange) ----
  AnsiString GetCtrlFlagCaption(int Bit) const { return FCtrlFlagCaptionArr.at(Bit); }
  AnsiString GetStatusFlagCaption(int Bit) const { return FStatusFlagCaptionArr.at(Bit); }
  AnsiString GetWarnFlagCaption(int Bit) const { return FWarningArr.at(Bit).FWarnCaption; }
  bool GetCtrlFixCopyMaskRomFlag(int Bit) const { return FCtrlWordParForceMaskRom.at(Bit); }
  bool GetCtrlFixCopyMaskRamFlag(int Bit) const { return (FActCtrlWordParForceMask >> Bit & 1) != 0; }
  bool GetCtrlFixRamFlag(int Bit) const { return (FActCtrlForce >> Bit & 1) != 0; }
  // The warning of the warn word's lowest set bit; none without one.
  const TWarning* GetFirstWarning() const;
  AnsiString GetCtrlSourceString(int Bit);
  // Bits 2 and 4 only: the safety module holds the bit (its mask set, its value clear,
  // both variables valid).
  bool GetSafetyCtrlWordHeld(int Bit) const;
  // Parameter 1377's value; a new one refills the IO parameter arrays.
  std::int32_t GetMCSWTreeID();

  // ---- The motion command being edited ----
  void SetNewCategoryIndex(int Index);
  void SetNewMotionCmdIndex(int Index);
  void SetNewMotionCmdCountNibble(std::int32_t Value);
  void SetMotionCmdHeaderIntValue(std::int32_t Header);
  void SetMotionCmdParInt64Value(int Index, std::int64_t Value);
  void SetAutoIncCountNibble() { FAutoIncCountNibble = true; }
  void ClearAutoIncCountNibble() { FAutoIncCountNibble = false; }
  void InitMotionCmdParListForNewCmd(const TMotionCmd* Cmd);
  void InitMotionCmdAfterRead(const AnsiString& HeaderText, const std::string& ParBytes);
  AnsiString GetMotionCmdCaption() const;
  std::int32_t GetMotionCmdMasterID() const;
  std::int32_t GetMotionCmdSubID() const;
  bool GetMotionCmdOverrideFlag() const { return (FRunModeRamValue & 0x10) != 0; }
  std::int32_t Get16BitScale(std::int32_t UUID) const;
  static std::int32_t Get16BitWorkUUID(std::int32_t UUID);

  // ---- IO, safety and additional variables ----
  int GetNumberOfForceIO();
  AnsiString GetIOForceCaption(int Index);
  bool GetIsDigOut(int Index);
  WideString GetDigName(int Index);
  bool GetIOForceMaskedOn(int Index);
  bool GetIOForceValueOn(int Index);
  bool GetIOActualValueOn(int Index);
  TVarItem* SafetyIOVarAtIndex(int Index) const;
  TVarItem* SafetyStatesVarAtIndex(int Index) const;
  bool GetSafetyCyclicCommLost() const;
  TVarItem* SafetySystemStateVar() const { return FSafetySystemStateVar; }
  TVarItem* SafetyErrorStateVar() const { return FSafetyErrorStateVar; }
  TVarItem* SafetyErrorCodeVar() const { return FSafetyErrorCodeVar; }
  void DeleteVarFromAddVarList(const TVarItem* Variable);
  void DeleteVarfromAddVarListwithCaption(const AnsiString& Caption);
  // The additional variables in list order.
  const std::vector<TVarItem*>& AddVarList() const { return FAddVarList; }
  void ClearAddVarList() { FAddVarList.clear(); }

  // ---- State ----
  TServiceProvider& Provider() { return FServiceProvider; }
  TCPWorkState WorkState() const { return WorkState_; }
  TPendingReqFlagSet PendingRequests() const;
  const TMotionCmdCatalogue* Catalogue() const { return FCatalogue.get(); }
  const std::vector<TVarItem*>& CyclicReadVarItemList() const { return FCyclicReadVarItemList; }
  // Complete passes over the cyclic read list so far.
  std::int64_t PassCount() const { return FPassCount; }
  TDataInterface* DataInterface() const;

  // Published fields: the views read them when the provider tells them.
  std::int32_t FActCtrlWordParForceMask = 0, FActCtrlForce = 0, FActCtrlWord = 0, FActStatWord = 0,
               FOPStateWord = 0, FWarnCodeValue = 0;
  TError FError;
  AnsiString FActPosValueString = "xxx", FDemPosValueString = "xxx", FForceFactorValueString = "xxx",
             FMotorCurrentString = "xxx", FLogSupVoltageString = "xxx", FMotSupVoltageString = "xxx";
  AnsiString FActuatorSerialNmbr = "---------";
  WideString FDriveOpHoursStr;
  WideString FSafetyCaption;
  double FMotSupVoltageDouble = 0, FMotorCoilTempDouble = 0, FDrivePcbTempDouble = 0, FDriveCpuTempDouble = 0,
         FActualPostionDouble = 0, FVelocityDouble = 0, FForceDouble = 0, FInputPowerDouble = 0,
         FActualTorqueDouble = 0;
  bool FMotorCoilTempUPIDExists = false, FDrivePcbTempUPIDExists = false, FDriveCpuTempUPIDExists = false,
       FVelocityUPIDExists = false, FForceUPIDExists = false, FInputPowerUPIDExists = false,
       FActuatorSerialUPIDExists = false, FActualTorqueUPIDExists = false, FDriveOpHoursUPIDExists = false;
  bool FAllVariablesValid = false;
  // The dashboards' samples, statistics and temperatures of this drive.
  TDashboardData Dashboard;
  std::int32_t FRunModeRomValue = 0, FRunModeRamValue = 0;
  std::int32_t DigInpForceMask = 0, DigInpForceValue = 0, DigOutForceMask = 0, DigOutForceValue = 0,
               DigInpWord = 0, DigOutWord = 0;
  std::int32_t DigInpForceMaskIndex = -1, DigInpForceValueIndex = -1, DigOutForceMaskIndex = -1,
               DigOutForceValueIndex = -1, DigInpWordIndex = -1, DigOutWordIndex = -1;
  std::int32_t FSafetySystemState = 0, FSafetyIOStartIndex = 0, FSafetyIOCount = 0, FSafetyStatesStartIndex = 0,
               FSafetyStatesCount = 0;
  // The motion command being edited and the drive's last header.
  std::int32_t FMotionCmdIndex = 0, FCategoryIndex = 0;
  const TMotionCmd* FMotionCmd = nullptr;
  std::uint32_t FMotionCmdHeader = 0;
  std::vector<TMotionCmdParValue> FMotionCmdParValueList;
  std::int32_t FActMotionCmdHeader = 0;
  bool FAutoIncCountNibble = false;
  std::int32_t FNrOfMotionCmdPars = 0;

 private:
  friend class TCPDataInterFace;
  // ---- Start-up (ControlPanelService.cpp) ----
  bool FindSiblings();
  bool SiblingsStarted() const;
  // Steps 3 to 6 of a start pass once the siblings have started.
  void StartWithSiblings();
  void ConnectClients();
  std::vector<WideString> MotionCmdListFiles() const;
  TParameter* Parameter(std::int32_t UPID) const;
  TVarItem* Variable(std::int32_t Name) const;

  // ---- The work task ----
  void Execute(TMxTask* Sender);
  void TakePendingRequest(TMxTask* Sender);
  void ReadyStep(TMxTask* Sender);
  void Wake() { WorkSignal.SetReady(true); }
  // A request of a view: started now when ready and nothing is parked, else parked.
  void Request(TCPWorkState Step, TPendingReqFlag Flag, bool WakeNow = true);
  bool Idle() const { return WorkState_ == wsReady && PendingRequest.empty(); }
  void Park(TPendingReqFlag Flag);
  bool Unpark(TPendingReqFlag Flag);
  void StartStep(TMxTask* Sender, TCPWorkState Step);
  // Ends a sequence: bracket closed, the pause before the next cyclic read, ready.
  void EndSequence(bool ResetReady = true);
  void BeginBracket();
  void EndBracket();
  void VariableClientExecute(TServiceClient* Client);
  void VariableClientUpdate(TServiceClient* Client);
  void RunRequestStep(TCPWorkState State);
  void TakeAnswer(TCPWorkState State);
  // One value request: Read variables are read, Write ones written (their value set first).
  void ValueRequest(const std::vector<TVarItem*>& Read, const std::vector<TVarItem*>& Write = {});
  // A variable's raw value read in decimal; 0 for none or a text that is no number.
  static std::int32_t DecValue(const TVarItem* Var);
  // Hands the value to the variable as "$" and at least Digits upper-case hex digits.
  static void SetHexValue(TVarItem* Var, std::int64_t Value, int Digits = 2);
  // A failure in a step or callback: logged, the sequence dropped, ready again.
  void Failed(const std::string& Where);
  void ParameterClientUpdate();
  void StatusClientUpdate();
  // The views hear of a change with the next round of the task.
  void RequestViewUpdate();
  // Whatever the service keeps of a variable or a section lets go of it as it is freed; a
  // variable the service found by name is looked up again before its next use.
  void VariableFreed(const TVarItem* Var);
  void SectionFreed(const TDirItem* Dir);
  void FindVariablesAgain();

  // ---- Drive words (ControlWordForcing.cpp) ----
  bool InitCtrlWordParForceMaskParArr();
  void InitCtrlWordIntfCopyMaskParArr();
  bool InitCtrlVars();
  void InitCaptions();
  void BitStep(TCPWorkState State);
  void BitAnswer(TCPWorkState State);
  std::int32_t ModifyBit() const { return std::int32_t{1} << ((FModifyFlag & 0xFF) % 32); }

  // ---- Cyclic reading (CyclicReading.cpp) ----
  bool InitCyclicReadVarItemList();
  void AppendSafetyVariables();
  void CyclicReadStep();
  void CyclicReadAnswer();
  bool MultiValueReadDone() const;
  void CompletePass(bool Convert);
  void UpdateCyclicReadVars();
  void TakeErrorCode();

  // ---- Motion commands (MotionCmdInterface.cpp) ----
  bool InitMotionCmdPar();
  bool InitMotionCmdVars();
  void MotionStep(TCPWorkState State);
  void MotionAnswer(TCPWorkState State);
  // The warning of a send whose count the drive has taken already.
  void WarnCountUnchanged() const;
  // Ends a sequence whose write the drive did not take, or may have taken, or whose read
  // it did not answer, with the user told so.
  void EndWithError(const std::string& Text);
  std::uint32_t HeaderMask() const;
  std::uint32_t ToggleMask() const;
  std::uint32_t SubMask() const;
  std::uint32_t CommandKey(const TMotionCmd& Cmd) const;
  bool KeyMatches(const TMotionCmd& Cmd) const;

  // ---- IO (ControlPanelIO.cpp) ----
  void InitMCIOX4ParArr();
  void InitMCIOLogicX4ParArr();
  std::uint8_t Tree();
  void IOForceStep(TCPWorkState State);
  bool IsInputIndex(int Index);
  int OutputBit(int Index);

  TModuleService* FModuleService = nullptr;
  TUnitService* FUnitService = nullptr;
  TVariableService* FVariableService = nullptr;
  TParameterService* FParameterService = nullptr;
  TStatusService* FStatusService = nullptr;
  TErrorsService* FErrorsService = nullptr;
  TDirItem* DirItemM = nullptr;

  std::unique_ptr<TMotionCmdCatalogue> FCatalogue;
  std::vector<TVarItem*> FAddVarList;
  std::unique_ptr<TCPDataInterFace> FCPDataInterface;
  bool FDataInterfaceRegistered = false;

  TParameter* FMCSWTreeID = nullptr;
  std::int32_t MCSWTreeIDValue = 0;
  std::unique_ptr<TServiceClient> FParameterClient, FVariableClient, FStatusClient;
  TCPWorkState WorkState_ = wsReady;
  // The parked requests in the order they were made: a bit sequence depends on what the
  // one before it left in the drive's words.
  std::vector<TPendingReqFlag> PendingRequest;
  std::int32_t ReadyCounter = 0;
  std::int32_t CyclicReadIndex = 0;
  std::array<bool, WordBits> FCtrlWordParForceMaskRom{};
  std::array<TParameter*, WordBits> FCtrlWordParForceMaskParArr{};
  std::array<TParameter*, WordBits> FCtrlWordIntfCopyMaskParArr{};
  std::array<TParameter*, IOParCount> FMCIOX4ParArr{}, FMCIOLogicX4ParArr{};
  TParameter* FRunModePar = nullptr;
  TParameter *F16BitPosScalePar = nullptr, *F16BitVelScalePar = nullptr, *F16BitAccScalePar = nullptr,
             *F16BitJerkScalePar = nullptr;
  std::array<AnsiString, WordBits> FCtrlFlagCaptionArr, FStatusFlagCaptionArr;
  std::array<TWarning, WordBits> FWarningArr;
  TVarItem *FCtrlFixVarItem = nullptr, *FCtrlFixCopyMaskVarItem = nullptr, *FActCtrlVarItem = nullptr;
  TVarItem *FRunModeVar = nullptr, *FOPStateVar = nullptr;
  TVarItem *FPCMotionCmdHeaderVar = nullptr, *FPCMotionCmdParDataStrVar = nullptr, *FActMotionCmdHeaderVar = nullptr;
  std::array<TVarItem*, MotionCmdParVars> FActMotionCmdParDataArr{};
  std::vector<TVarItem*> FCyclicReadVarItemList;
  TVarItem *FSafetyCtrlWordValue = nullptr, *FSafetyCtrlWordMask = nullptr, *FSafetySystemStateVar = nullptr,
           *FSafetyErrorStateVar = nullptr, *FSafetyErrorCodeVar = nullptr, *FSafetyCyclicCommLostVar = nullptr;
  std::int32_t FprCtrlFixCopyMaskFlagToBeSet = 0, FprCtrlFixCopyMaskFlagToBeCleared = 0, FprCtrlFixFlagToBeSet = 0,
               FprCtrlFixFlagToBeCleared = 0;
  std::int32_t FModifyFlag = 0;
  std::int32_t SetIOForceMaskIndex = 0, SetIOForceValueIndex = 0;
  bool FBlockCyclicRead = false;
  bool FBracketOpen = false;
  // The variables of the value request under way.
  TRequestedVariables FRequested;
  bool FAwaitingAnswer = false;
  // The task sleeps without limit until a client connects (or another wake comes).
  bool FAwaitingClient = false;
  bool FMultiReadSeen = false;
  std::int64_t FPassCount = 0;  // the section was handed to the multi-value reader
  bool FVariablesLost = false;  // a variable found by name was freed
  TFreedWatch<TVarItem> FVariableFreed{[this](const TVarItem* Var) { VariableFreed(Var); }};
  TFreedWatch<TDirItem> FSectionFreed{[this](const TDirItem* Dir) { SectionFreed(Dir); }};

  TServiceProvider FServiceProvider;
  TMxSignal WorkSignal;
  TMxSignal WorkSignal_WaitMulty;  // never set but by the device going offline
  // Last: the task goes first.
  std::unique_ptr<TMxTask> WorkTask;
};

// The configuration data "ControlPanel": the additional variables by master UPID.
class TCPDataInterFace : public TDataInterface {
 public:
  explicit TCPDataInterFace(TControlPanelService* AOwner);
  int GetTypeCount() const override { return 1; }
  // Raises "index out of bounds" for any index but 0.
  AnsiString GetTypeName(int AIndex) const override;
  int GetDataCount() const override { return FOwner->FAddVarList.empty() ? 0 : 1; }
  void Execute(TExecuteControl* ExecCtrl) override;
  void GetDataInfo(int AIndex, TDataItem* ADataItem) override;

 private:
  TControlPanelService* const FOwner;
};

}  // namespace vt
