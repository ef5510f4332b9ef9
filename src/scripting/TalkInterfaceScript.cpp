// The "TalkInterface" script class; see TalkInterfaceScript.h.
#include "scripting/TalkInterfaceScript.h"

#include "comm/SharedLinkState.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"

namespace vt {

// No range is checked. A script that passes 4294967295 gives the drive link -1, which has the same
// 32 bits.
std::int32_t PopInt32(TContextInterface* Ci) { return static_cast<std::int32_t>(PopLongint(Ci)); }

// Interface must not be null, since the handler is set through it without a check.
TTalkScriptObject::TTalkScriptObject(std::unique_ptr<TTalkInterface> Interface) : FInterface(std::move(Interface)) {
  // The handler reads FOperation when an answer arrives, not when it is installed, so it completes
  // whichever request was armed last.
  FInterface->OnResponse = [this](TTalkInterface*) { Waiter().Complete(FOperation); };
}

TTalkScriptObject::~TTalkScriptObject() {
  // The handler holds this object's address, so it is cleared before the interface leaves the
  // object. Otherwise a late answer would call into a destroyed object.
  FInterface->OnResponse = nullptr;
  // Without a factory the interface is not moved, and the member destroys it together with this
  // object.
  if (TTalkInterfaceFactory* factory = TalkInterfaceFactory()) factory->ReleaseTalkInterface(std::move(FInterface));
}

std::int32_t TTalkScriptObject::Data() const {
  // The error is tested first, so a script never takes the data word of a failed request for a
  // result. "GetResult" reads the same error number without raising.
  if (FInterface->Error() != 0)
    throw Exception(Format("TTalkScriptClass.GetData: Talk error: %d occurs!", FInterface->Error()));
  return FInterface->Data();
}

std::unique_ptr<TTalkScriptObject> TTalkScriptClass::NewObject(TContextInterface* Ci) {
  // The name is popped before the factory is checked, so the argument has left the stack even when
  // the creation fails.
  const std::string device = PopString(Ci);
  TTalkInterfaceFactory* factory = TalkInterfaceFactory();
  if (!factory) throw Exception("TTalkScriptClass.CreateObject: no talk interface factory");
  return std::make_unique<TTalkScriptObject>(factory->CreateTalkInterface(device));
}

namespace {

using TTalkObj = TTalkScriptObject;
using TTalk = TTalkInterface;
using TCi = TContextInterface;

// A request method without arguments: the interface operation alone.
template <void (TTalk::*Operation)()>
void Plain(TTalkObj& Self, TCi* Ci) {
  // Operation is a template argument, so the lambda captures nothing and each instance is an
  // ordinary function that fits the method table.
  Self.Request(Ci, [](TTalk& T, TCi*) { (T.*Operation)(); });
}

// One integer argument.
template <void (TTalk::*Operation)(std::int32_t)>
void OneInt(TTalkObj& Self, TCi* Ci) {
  // The argument is popped inside the lambda, which Request runs on the first run only. Popped
  // outside, the run after the wait would take a second value from the stack.
  Self.Request(Ci, [](TTalk& T, TCi* C) { (T.*Operation)(PopInt32(C)); });
}

// One byte string, passed on as raw bytes.
template <void (TTalk::*Operation)(const std::string&)>
void Bytes(TTalkObj& Self, TCi* Ci) {
  Self.Request(Ci, [](TTalk& T, TCi* C) { (T.*Operation)(PopString(C)); });
}

// Address, then data, on top.
template <void (TTalk::*Operation)(std::int32_t, std::int32_t)>
void TwoInts(TTalkObj& Self, TCi* Ci) {
  Self.Request(Ci, [](TTalk& T, TCi* C) {
    // The top value gets its own statement because C++ leaves the order of two pops within one
    // call open. For the arguments 4096 and 7, second is 7 and the operation receives (4096, 7).
    const std::int32_t second = PopInt32(C);
    (T.*Operation)(PopInt32(C), second);
  });
}

void CopyRamToFlash(TTalkObj& Self, TCi* Ci) {
  Self.Request(Ci, [](TTalk& T, TCi* C) {
    // The arguments come off in reverse. For a script call with 100, 200 and 50, size is 50, flash
    // is 200 and the last pop gives 100 as the first argument.
    const std::int32_t size = PopInt32(C);
    const std::int32_t flash = PopInt32(C);
    T.CopyRamToFlash(PopInt32(C), flash, size);
  });
}

// The time-out calls run once, on the first run only, like every method of the class.
void GetTimeout(TTalkObj&, TCi* Ci) {
  // The value belongs to no object: what one "TalkInterface" object sets, the others read too.
  if (GetUserValue(Ci) == 0) PushLongint(Ci, shortTimeout.load());
}

// No lower bound: the drive link takes the script's value as it is.
void SetTimeout(TTalkObj&, TCi* Ci) {
  if (GetUserValue(Ci) == 0) shortTimeout = PopInt32(Ci);
}

}  // namespace

const std::vector<TTalkScriptClass::TMethod>& TTalkScriptClass::Methods() const {
  // The table is built at the first call and lives until the program ends, so the returned
  // reference stays valid. Scripts call by these names, which need not match the operation:
  // "EraseEntireFlash" runs EraseFlashAll.
  static const std::vector<TMethod> methods = {
      {"GetAddress", [](TTalkObj& self, TCi* ci) { PushLongint(ci, self.Interface().Address()); }},
      {"GetData", [](TTalkObj& self, TCi* ci) { PushLongint(ci, self.Data()); }},
      {"GetResult", [](TTalkObj& self, TCi* ci) { PushLongint(ci, self.Interface().Error()); }},
      {"ReadMemory", OneInt<&TTalk::ReadMemory>},
      {"WriteMemory", TwoInts<&TTalk::WriteMemory>},
      {"WriteFlash", TwoInts<&TTalk::WriteFlash>},
      {"StartProgram", Plain<&TTalk::StartProgram>},
      {"StopProgram", Plain<&TTalk::StopProgram>},
      {"EraseFlash", OneInt<&TTalk::EraseFlash>},
      {"ResetDevice", Plain<&TTalk::ResetDevice>},
      {"DeviceLogin", Bytes<&TTalk::DeviceLogin>},
      {"DeviceLogout", Plain<&TTalk::DeviceLogout>},
      {"ClearInstancePar", OneInt<&TTalk::ClearInstancePar>},
      {"ClearInstanceAll", OneInt<&TTalk::ClearInstanceAll>},
      {"SetInstanceDefPar", OneInt<&TTalk::SetInstanceDefPar>},
      {"CopyRamToFlash", CopyRamToFlash},
      {"UpdateUPIDList", Plain<&TTalk::UpdateUPIDList>},
      {"SetParWithUPID", Bytes<&TTalk::SetParWithUPID>},
      {"GetParWithUPID", Bytes<&TTalk::GetParWithUPID>},
      {"GetInstanceTreeName", OneInt<&TTalk::GetInstanceTreeName>},
      {"GetDataStr", [](TTalkObj& self, TCi* ci) { PushString(ci, self.Interface().DataStr()); }},
      {"OldStartProgram", OneInt<&TTalk::OldStartProgram>},
      {"GetFirstEmptyAddr", TwoInts<&TTalk::GetFirstEmptyAddr>},
      {"EraseMemory", Plain<&TTalk::EraseMemory>},
      {"SetBlockUPID", Bytes<&TTalk::SetBlockUPID>},
      {"GetBlockUPID", Bytes<&TTalk::GetBlockUPID>},
      {"EraseEntireFlash", Plain<&TTalk::EraseFlashAll>},
      {"CurveSaveRamToFlash", Plain<&TTalk::CurveSaveRamToFlash>},
      {"CTSaveRamToFlash", Plain<&TTalk::CTSaveRamToFlash>},
      {"RebootDevice", OneInt<&TTalk::RebootDevice>},
      {"BlinkDevice", Bytes<&TTalk::BlinkDevice>},
      {"GenericCmd", Bytes<&TTalk::GenericCmd>},
      {"GetTimeout", GetTimeout},
      {"SetTimeout", SetTimeout},
      {"EraseSWInstance", OneInt<&TTalk::EraseSWInstance>},
  };
  return methods;
}

}  // namespace vt
