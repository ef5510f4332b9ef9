// The talk interface and its factory; see TalkInterface.h.
#include "comm/client/TalkInterface.h"

#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkActor.h"
#include "comm/client/TalkClient.h"
#include "comm/server/TalkMessages.h"
#include "devices/DeviceManager.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/ObjectRegistry.h"
#include "runtime/objects/ProcessGlobal.h"

namespace vt {

namespace {

// Runs one drive command at a time and keeps its result for the caller. A command method goes
// through Command, which checks that the interface is idle, puts one record into the private actor
// and executes it. The actor later calls Answered, which returns to idle, has StoreResult read the
// result and then notifies the caller. FState joins the two halves: it blocks a second command
// while one is running and tells StoreResult which pattern can read the answer.
TMxGlobal<TTalkInterfaceFactoryImplementation> GTalkInterfaceFactory;

using TService = TBasicTalkService;

}  // namespace

// The talk client must exist by now, since the actor comes from its pool.
TTalkInterfaceImplementation::TTalkInterfaceImplementation(TBasicTalkService* ATalkService)
    : Actor(TalkClient()->GetActor()), FTalkService(ATalkService) {
  // The handler captures this, so it must be taken off before the actor passes to another owner;
  // the destructor does that first.
  Actor->OnResponse = [this](TTalkActor*) { Answered(); };
}

// A busy actor cannot be pooled: it is dropped, and the talk server's late reply to it
// with it.
TTalkInterfaceImplementation::~TTalkInterfaceImplementation() {
  Actor->OnResponse = nullptr;
  // The client may already be freed, in which case the actor is destroyed with this object. The
  // busy test matters because PutActor would throw out of the destructor when Clear refuses.
  if (TalkClient() && !Actor->IsBusy()) TalkClient()->PutActor(Actor);
}

void TTalkInterfaceImplementation::CheckIdle(const char* Name) const {
  if (FState != stIdle) throw Exception(Format("TalkInterface.%s: interface not ready", Name));
}

// Pattern is a pointer to the service member that holds the pattern, so one body serves commands
// whose Put functions take different arguments. All three refusals come before the actor is
// touched, and the pattern is fetched from the service anew on each call.
template <class TField, class... TArgs>
void TTalkInterfaceImplementation::Command(const char* Name, TField TBasicTalkService::*Pattern, TState AState,
                                           const TArgs&... Args) {
  CheckIdle(Name);
  if (!FTalkService) throw Exception(Format("TalkInterface.%s: device is not online", Name));
  const auto* pattern = (FTalkService->*Pattern).get();
  if (!pattern) throw Exception(Format("TalkInterface.%s: not supported", Name));
  Actor->Clear();
  try {
    // The trailing 0 is the record's user value; ReadMemory(100), for instance, becomes Put(actor,
    // 100, 0).
    pattern->Put(*Actor, Args..., 0);
    Actor->Execute();
  } catch (...) {
    // Drops the record that was put but not sent; FState has not changed yet, so the next command
    // is accepted.
    Actor->Clear();
    throw;
  }
  // Set only once Execute has returned, so a failure leaves the interface idle. This relies on the
  // answer coming later, from the actor's task, and not from within Execute.
  FState = AState;
}

void TTalkInterfaceImplementation::ReadMemory(std::int32_t AAddress) {
  Command("ReadMemory", &TService::FGetMemoryWord, stRead, AAddress);
  // Stored after Command, so a refused call leaves the address of the previous one in place.
  FAddress = AAddress;
}

void TTalkInterfaceImplementation::WriteMemory(std::int32_t AAddress, std::int32_t AData) {
  Command("WriteMemory", &TService::FSetMemoryWord, stWrite, AAddress, AData);
  FAddress = AAddress;
  // Data then returns the value sent, as StoreResult takes nothing from the answer to a write.
  FData = AData;
}

void TTalkInterfaceImplementation::WriteFlash(std::int32_t AAddress, std::int32_t AData) {
  Command("WriteFlash", &TService::FSetFlashWord, stFlash, AAddress, AData);
  FAddress = AAddress;
  FData = AData;
}

void TTalkInterfaceImplementation::StartProgram() {
  Command("StartProgram", &TService::FStartProgram, stStart);
}

void TTalkInterfaceImplementation::StopProgram() { Command("StopProgram", &TService::FStopProgram, stStop); }

void TTalkInterfaceImplementation::OldStartProgram(std::int32_t AAddress) {
  // Shares stStart with StartProgram: neither answer has a result to fetch, so StoreResult need
  // not tell them apart.
  Command("OldStartProgram", &TService::FOldStartProgram, stStart, AAddress);
}

void TTalkInterfaceImplementation::EraseFlash(std::int32_t AAddress) {
  Command("EraseFlash", &TService::FEraseFlash, stErase, AAddress);
  FAddress = AAddress;
}

void TTalkInterfaceImplementation::EraseFlashAll() {
  Command("EraseFlashAll", &TService::FEraseFlashAll, stEraseAll);
}

void TTalkInterfaceImplementation::EraseSWInstance(std::int32_t SWType) {
  // The braces make a string of two characters; parentheses would select the count constructor and
  // give ten copies of the second. Only the low byte of SWType is sent, so 3 gives 0A 03 and 0x103
  // gives the same, while FSWIndex keeps the full value.
  const std::string request{'\x0A', static_cast<char>(SWType)};
  Command("EraseSWInstance", &TService::FEraseSWInstance, stErase, request);
  FSWIndex = SWType;
}

void TTalkInterfaceImplementation::ResetDevice() { Command("ResetDevice", &TService::FResetDevice, stReset); }

void TTalkInterfaceImplementation::RebootDevice(std::int32_t Option) {
  // The cast keeps the low byte of Option, so 256 is sent as 0.
  Command("RebootDevice", &TService::FRebootDevice, stReboot, static_cast<std::uint8_t>(Option));
}

void TTalkInterfaceImplementation::DeviceLogin(const std::string& APassword) {
  Command("LoginDevice", &TService::FDeviceLogin, stLogin, APassword);
}

void TTalkInterfaceImplementation::DeviceLogout() {
  Command("DeviceLogout", &TService::FDeviceLogout, stLogout);
}

void TTalkInterfaceImplementation::CopyRamToFlash(std::int32_t RamStartAddr, std::int32_t FlashStartAddr,
                                                  std::int32_t BlockSize) {
  Command("CopyRamToFlash", &TService::FCopyRamToFlash, stCopyRamToFlash, RamStartAddr, FlashStartAddr, BlockSize);
}

void TTalkInterfaceImplementation::GetFirstEmptyAddr(std::int32_t StartAddr, std::int32_t EndAddr) {
  Command("GetFirstEmptyAddr", &TService::FGetFirstEmptyAddr, stGetFirstEmptyAddr, StartAddr, EndAddr);
}

void TTalkInterfaceImplementation::BlinkDevice(const std::string& AStr) {
  Command("BlinkDevice", &TService::FBlinkDevice, stBlinkDevice, AStr);
}

void TTalkInterfaceImplementation::SetParWithUPID(const std::string& AStr) {
  Command("SetParWithUPID", &TService::FSetParWithUPID, stSetParWithUPID, AStr);
}

void TTalkInterfaceImplementation::GetParWithUPID(const std::string& AStr) {
  Command("GetParWithUPID", &TService::FGetParWithUPID, stGetParWithUPID, AStr);
}

void TTalkInterfaceImplementation::SetBlockUPID(const std::string&) {
  // Checked first so that a busy interface reports "not ready", as it does for the other commands.
  CheckIdle("SetBlockUPID");
  throw Exception("TalkInterface.SetBlockUPID: not supported");
}

void TTalkInterfaceImplementation::GetBlockUPID(const std::string&) {
  CheckIdle("GetBlockUPID");
  throw Exception("TalkInterface.GetBlockUPID: not supported");
}

void TTalkInterfaceImplementation::ClearInstancePar(std::int32_t Instance) {
  Command("ClearInstancePar", &TService::FClearInstancePar, stClearPar, Instance);
}

void TTalkInterfaceImplementation::ClearInstanceAll(std::int32_t Instance) {
  Command("ClearInstanceAll", &TService::FClearInstanceAll, stClearAll, Instance);
}

void TTalkInterfaceImplementation::SetInstanceDefPar(std::int32_t Instance) {
  Command("SetInstanceDefPar", &TService::FSetInstanceDefPar, stSetDefPar, Instance);
}

void TTalkInterfaceImplementation::GetInstanceTreeName(std::int32_t Instance) {
  Command("GetInstanceTreeName", &TService::FGetInstanceTreeName, stGetInstanceTreeName, Instance);
}

void TTalkInterfaceImplementation::UpdateUPIDList() {
  // This 0 is the pattern's own argument; Command adds a second one as the user value.
  Command("UpdateUPIDList", &TService::FUpdateUPIDList, stUpdateUPID, 0);
}

void TTalkInterfaceImplementation::EraseMemory() {
  Command("EraseMemory", &TService::FEraseMemory, stEraseMemory);
}

void TTalkInterfaceImplementation::CurveSaveRamToFlash() {
  Command("CurveSaveRamToFlash", &TService::FCurveSaveRamToFlash, stCurveSaveRamToFlash);
}

void TTalkInterfaceImplementation::CTSaveRamToFlash() {
  Command("CTSaveRamToFlash", &TService::FCTSaveRamToFlash, stCTSaveRamToFlash);
}

void TTalkInterfaceImplementation::GenericCmd(const std::string& AStr) {
  Command("GenericCmd", &TService::FGenericCmd, stGenericCmd, AStr);
}

// Idle again before OnResponse, which may send the next command.
void TTalkInterfaceImplementation::Answered() {
  // The old state is kept in a local because StoreResult still needs it after FState has been
  // reset.
  const TState state = std::exchange(FState, stIdle);
  FError = Actor->GetResult();
  try {
    // A failure while decoding is only logged: the caller still gets OnResponse, with Error
    // showing the answer's status and not the decoding failure.
    StoreResult(state);
  } catch (...) {
    LogInfo(CurrentExceptionText() + " - TalkInterface");
  }
  // Must follow StoreResult, which reads the record, and precede OnResponse, whose handler may put
  // a new record into the same actor.
  Actor->Clear();
  if (OnResponse) OnResponse(this);
}

// A record whose answer carried no data keeps what it was put with: nothing is taken.
void TTalkInterfaceImplementation::StoreResult(TState AState) {
  // The patterns needed for reading belong to the service. FError is already set, so the caller
  // still sees the status.
  if (!FTalkService) return;
  const TService& s = *FTalkService;
  const bool data = FError == 0;
  const TTalkActor& a = *Actor;
  switch (AState) {
    case stRead:
      if (data) FData = s.FGetMemoryWord->GetData(a);
      break;
    case stGetFirstEmptyAddr:
      if (data) FData = s.FGetFirstEmptyAddr->GetData(a);
      break;
    // The string replies are taken whenever a frame came, even with a nonzero status, so DataStr
    // can hold the drive's reply to a refused command. The word and name results above and below
    // need status 0.
    case stGenericCmd:
      if (ReplyCarriesFrame(FError)) FDataStr = s.FGenericCmd->GetResponse(a);
      break;
    case stBlinkDevice:
      if (ReplyCarriesFrame(FError)) FDataStr = s.FBlinkDevice->GetResponse(a);
      break;
    case stGetParWithUPID:
      if (ReplyCarriesFrame(FError)) FDataStr = s.FGetParWithUPID->GetResponse(a);
      break;
    case stGetInstanceTreeName:
      if (data) FDataStr = s.FGetInstanceTreeName->GetData(a);
      break;
    case stLogin:
      // A refused login has no sizes to give: zeros would make every pattern useless.
      if (data) {
        const TLoginData d = s.FDeviceLogin->Get(a);
        // Set before OnResponse runs, so a command sent from the handler already works with the
        // values of this login.
        FTalkService->SetProtocolVersion(d.ProtocolVersion);
        FTalkService->SetDataFieldSize(d.DataFieldSize);
        FTalkService->SetAddrFieldSize(d.AddrFieldSize);
        FTalkService->SetAddrIncrement(d.AddrIncrement);
        FTalkService->SetFlashBaseAddr(d.FlashBaseAddr);
      }
      break;
    // The remaining commands report through FError alone; Data and DataStr stay as they were.
    default:
      break;
  }
}

// ---- The factory ----

TBasicTalkService* BasicTalkServiceOf(const AnsiString& DeviceName) {
  auto* service = dynamic_cast<TBasicTalkService*>(DeviceManager()->GetService(DeviceName, "TalkService"));
  // The pointer cast gives null for a service of another class, and a null from the lookup ends in
  // the same exception.
  if (!service) throw EInvalidCast();
  return service;
}

std::unique_ptr<TTalkInterface> TTalkInterfaceFactoryImplementation::CreateTalkInterface(const AnsiString& DeviceName) {
  return std::make_unique<TTalkInterfaceImplementation>(BasicTalkServiceOf(DeviceName));
}

// The parameter owns the interface, so the empty body is enough: it is destroyed as the call ends,
// and its destructor returns an idle actor to the pool.
void TTalkInterfaceFactoryImplementation::ReleaseTalkInterface(std::unique_ptr<TTalkInterface> ATalkInterface) {}

TTalkInterfaceFactory* TalkInterfaceFactory() { return GTalkInterfaceFactory.Get(); }

void InitTalkInterfaceServer() {
  // Has to come first, as the registry is handed the created object; a second call raises here and
  // registers nothing twice.
  GTalkInterfaceFactory.Create("InitTalkInterfaceServer: talk interface factory already exists");
  ObjectRegistryManager().RegisterObject(GTalkInterfaceFactory.Get(), "TalkInterfaceFactory", "TalkInterfaceFactory",
                                         1, 0);
}

}  // namespace vt
