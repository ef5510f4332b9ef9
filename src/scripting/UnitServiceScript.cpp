// The "UnitService" and "ModuleService" script classes; see UnitServiceScript.h.
#include "scripting/UnitServiceScript.h"

#include "devices/DeviceManager.h"
#include "parameters/units/UnitSystems.h"
#include "sl/interpreter/ContextInterface.h"

namespace vt {

TDeviceService& FindDeviceService(const AnsiString& DeviceName, const AnsiString& ServiceName) {
  TDeviceManager* manager = DeviceManager();
  if (!manager) throw Exception("FindDeviceService: no device manager");
  // The result is dereferenced as it is, so GetService has to report an unknown device or service
  // by raising, not by returning null.
  return *manager->GetService(DeviceName, ServiceName);
}

namespace {

// Keeps the low 32 bits: 4294967295 becomes -1.
std::int32_t PopUUID(TContextInterface* Ci) { return static_cast<std::int32_t>(PopLongint(Ci)); }

}  // namespace

void TUnitScriptObject::Connect(TContextInterface* Ci) {
  // The old connection goes first, so a failed look-up leaves the object unconnected and not still
  // tied to the former device.
  Disconnect();
  try {
    TUnitService& service = DeviceServiceOf<TUnitService>(PopString(Ci), "UnitService");
    FServiceClient.Connect(&service.Provider());
    // Set last, so the pointer stays null when the look-up or the client's connection raises.
    FUnitService = &service;
  } catch (const std::exception& e) {
    // The C++ exception ends here and goes on as a script error with the same text.
    RaiseStandardException(Ci, e.what());
  }
}

void TUnitScriptObject::Disconnect() {
  // Connect comes through here on a new object too, so disconnecting must also work without a
  // connection.
  FServiceClient.Disconnect();
  FUnitService = nullptr;
}

TUnitService* TUnitScriptObject::Service(TContextInterface* Ci, const char* Method) const {
  // The provider lets its clients go when the device's service goes.
  if (FUnitService && FServiceClient.GetConnected()) return FUnitService;
  // The error is raised in the script's context and this method then returns normally. Callers
  // must test for null and leave their arguments unpopped.
  RaiseStandardException(Ci, Format("TUnitScriptObject.%s: not connected", Method));
  return nullptr;
}

void TUnitScriptObject::PushUnitInfo(TContextInterface* Ci, const char* Method, double TUnitInfo::*Field) const {
  const TUnitService* service = Service(Ci, Method);
  if (!service) return;
  // The UUID is on top of the stack and the unit system's name below it, so a script passes the
  // name first. Swapping the two pops would read each argument as the other's type.
  const TDeviceUnit& unit = service->GetUnitWithUUID(PopUUID(Ci));
  // Field picks the number to push, which lets "GetOffset" and "GetScale" share this method.
  PushDouble(Ci, unit.GetUnitInfo(StrToUnitSystem(PopString(Ci))).*Field);
}

namespace {

using TUnit = TUnitScriptObject;
using TCi = TContextInterface;

// "GetBaseUnit" and "GetSize": the unit is looked up and nothing is given.
void LookUpOnly(TUnit& Self, TCi* Ci, const char* Method) {
  // Without a connection the UUID stays on the stack.
  if (const TUnitService* service = Self.Service(Ci, Method)) service->GetUnitWithUUID(PopUUID(Ci));
}

void GetCaption(TUnit& Self, TCi* Ci) {
  if (const TUnitService* service = Self.Service(Ci, "GetCaption"))
    PushString(Ci, WideToAnsi(service->GetUnitWithUUID(PopUUID(Ci)).Name()));
}

}  // namespace

const std::vector<TUnitScriptClass::TMethod>& TUnitScriptClass::Methods() const {
  static const std::vector<TMethod> methods = {
      {"Connect", [](TUnit& self, TCi* ci) { self.Connect(ci); }},
      {"Disconnect", [](TUnit& self, TCi*) { self.Disconnect(); }},
      {"GetOffset", [](TUnit& self, TCi* ci) { self.PushUnitInfo(ci, "GetOffset", &TUnitInfo::Offset); }},
      {"GetScale", [](TUnit& self, TCi* ci) { self.PushUnitInfo(ci, "GetScale", &TUnitInfo::Scale); }},
      {"GetBaseUnit", [](TUnit& self, TCi* ci) { LookUpOnly(self, ci, "GetBaseUnit"); }},
      {"GetCaption", GetCaption},
      {"SetOffset", nullptr},
      {"SetScale", nullptr},
      {"SetBaseUnit", nullptr},
      {"SetCaption", nullptr},
      {"AssignUnit", nullptr},
      {"ValueToData", nullptr},
      {"DataToValue", nullptr},
      {"GetSize", [](TUnit& self, TCi* ci) { LookUpOnly(self, ci, "GetSize"); }},
  };
  return methods;
}

void TModuleServiceScriptObject::LoadVXCFile(TContextInterface* Ci) {
  // The file name lies above the device name, so it has to be popped before the look-up although
  // it is needed only after it.
  const AnsiString file = PopString(Ci);
  try {
    TModuleService& service = DeviceServiceOf<TModuleService>(PopString(Ci), "ModuleService");
    // LoadAll takes no file argument, so the name must be set before it is called.
    service.SetFileName(file);
    // A service busy with another command drops this one; the file name changes all the same.
    service.LoadAll();
  } catch (const std::exception& e) {
    // Reports failures of the look-up and of starting the load. The call does not wait for the
    // load itself, so a later failure does not arrive here.
    RaiseStandardException(Ci, e.what());
  }
}

const std::vector<TModuleServiceScriptClass::TMethod>& TModuleServiceScriptClass::Methods() const {
  static const std::vector<TMethod> methods = {
      {"LoadVXCFile", [](TModuleServiceScriptObject& self, TCi* ci) { self.LoadVXCFile(ci); }},
  };
  return methods;
}

}  // namespace vt
