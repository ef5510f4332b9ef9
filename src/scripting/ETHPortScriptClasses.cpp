// The "ETHComPort" and "ETHComPort_v6" script classes; see ETHPortScriptClasses.h.
#include "scripting/ETHPortScriptClasses.h"

#include <utility>

#include "comm/CommLimits.h"
#include "comm/ports/UdpDriver.h"
#include "runtime/tasks/Tasks.h"

namespace vt {

namespace {

// A script port registers no peer, so it has no peer index to tell.
constexpr std::int64_t ScriptPortIndex = 0;

// The methods both twins have, in their order; the IPv6 twin adds LastResIP.
template <class TObj>
std::vector<typename TNativeScriptClass<TObj>::TMethod> ETHPortMethods() {
  return {
      {"Open", [](TObj& self, TContextInterface* ci) { self.Open(ci); }},
      {"Close", [](TObj& self, TContextInterface*) { self.Close(); }},
      {"SendData", [](TObj& self, TContextInterface* ci) { self.SendData(ci); }},
      {"WaitResponse", [](TObj& self, TContextInterface* ci) { self.WaitResponse(ci); }},
      {"GetExpired", [](TObj& self, TContextInterface* ci) { PushBoolean(ci, self.Expired()); }},
      {"GetIdent", [](TObj&, TContextInterface* ci) { PushLongint(ci, ScriptPortIndex); }},
      {"GetDataStr", [](TObj& self, TContextInterface* ci) { PushString(ci, self.DataStr()); }},
  };
}

}  // namespace

// TETHPortScriptObjectBase

TETHPortScriptObjectBase::TETHPortScriptObjectBase(std::unique_ptr<TUdpPortDriver> Driver)
    : FDriver(std::move(Driver)) {
  // The driver hands the trigger to the GUI thread and drops what is pending when it
  // goes, so the trigger never finds this object gone.
  FDriver->SetOnAnyDatagram([this](TUdpPortDriver*) { ETHPortTriggerEvent(); });
}

// Defaulted here and not in the header, where TMxScheduler and TUdpPortDriver are only declared:
// the unique_ptr members need the complete types to delete them.
TETHPortScriptObjectBase::~TETHPortScriptObjectBase() = default;

void TETHPortScriptObjectBase::Open(TContextInterface* Ci) {
  try {
    // Made at the first Open and kept over Close, so a port opened again is read by the same
    // thread object.
    if (!FReceiver) FReceiver = std::make_unique<TMxScheduler>("ETHComPort");
    FDriver->Open(FReceiver.get(), nullptr);
  } catch (const std::exception& e) {
    RaiseStandardException(Ci, e.what());
  }
}

void TETHPortScriptObjectBase::Close() { FDriver->Close(); }

// Runs in two passes told apart by the user value. The first pops the timeout and starts the wait;
// a later one, with a value other than 0, only collects the result and must pop nothing, since the
// timeout is already gone from the stack.
void TETHPortScriptObjectBase::WaitResponse(TContextInterface* Ci) {
  if (GetUserValue(Ci) != 0) {
    // GetExpired answers true just when Collect still gives kWaitStarted; with another code it
    // stays false.
    WaitExp = Waiter().Collect(Ci) == kWaitStarted;
    return;
  }
  const std::int32_t timeout = ScriptTimeout(PopLongint(Ci));
  WaitExp = false;
  // Reads the flag and clears it in one step, so a send's operation serves one wait only. After
  // SendData, WaitResponse, WaitResponse, the first wait uses the operation armed by the send and
  // the second arms its own.
  if (!std::exchange(FArmedBySend, false)) FWaitOperation = Waiter().Arm();
  Waiter().WaitAndCollect(Ci, timeout);
}

// A second send before the wait overwrites FWaitOperation, so the wait then belongs to the last
// send.
void TETHPortScriptObjectBase::ArmForAnswer() {
  FWaitOperation = Waiter().Arm();
  FArmedBySend = true;
}

AnsiString TETHPortScriptObjectBase::DataStr() const { return FDriver->MessageStr(); }

// Completes whichever operation was armed last, by a send or by a wait.
void TETHPortScriptObjectBase::ETHPortTriggerEvent() { Waiter().Complete(FWaitOperation); }

// TETHPortScriptObject

TETHPortScriptObject::TETHPortScriptObject() : TETHPortScriptObjectBase(std::make_unique<TETHDriver>()) {}

void TETHPortScriptObject::SendData(TContextInterface* Ci) {
  // The arguments come off the stack last first, so the order of these pops is the script
  // interface; without the pop of the ignored value, the address would be read from it.
  const AnsiString data = PopString(Ci);
  PopLongint(Ci);  // kept for scripts that give it, unused
  const auto address = static_cast<std::uint32_t>(PopLongint(Ci));
  // Must come before Output: the trigger completes the operation held in FWaitOperation, and that
  // has to be this send's by the time an answer arrives.
  ArmForAnswer();
  Driver().Output(static_cast<std::int32_t>(address), data, DriveDefaultUdpPort);
}

// TETHPortScriptObject_v6

TETHPortScriptObject_v6::TETHPortScriptObject_v6() : TETHPortScriptObjectBase(std::make_unique<TETHDriver_v6>()) {}

void TETHPortScriptObject_v6::SendData(TContextInterface* Ci) {
  const AnsiString destination = PopString(Ci);
  const AnsiString data = PopString(Ci);
  // Only the low 16 bits count: 85536 becomes port 20000.
  const auto port = static_cast<std::uint16_t>(PopLongint(Ci));
  const AnsiString local = PopString(Ci);
  ArmForAnswer();
  Driver().Output_v6(destination, data, port, local);
}

// The cast holds because the constructor passes a TETHDriver_v6 and FDriver, being const, is never
// replaced.
AnsiString TETHPortScriptObject_v6::LastResIP() const { return static_cast<TETHDriver_v6&>(Driver()).LastResIP(); }

// The classes

const std::vector<TETHPortScriptClass::TMethod>& TETHPortScriptClass::Methods() const {
  static const std::vector<TMethod> methods = ETHPortMethods<TETHPortScriptObject>();
  return methods;
}

const std::vector<TETHPortScriptClass_v6::TMethod>& TETHPortScriptClass_v6::Methods() const {
  static const std::vector<TMethod> methods = [] {
    auto list = ETHPortMethods<TETHPortScriptObject_v6>();
    // Added behind the shared methods, so those keep the same places in both classes.
    list.push_back({"LastResIP", [](TETHPortScriptObject_v6& self, TContextInterface* ci) {
                      PushString(ci, self.LastResIP());
                    }});
    return list;
  }();
  return methods;
}

}  // namespace vt
