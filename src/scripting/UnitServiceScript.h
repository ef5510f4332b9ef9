// The script classes "UnitService" and "ModuleService". A "UnitService" object connects
// to a device's unit service and gives scripts the scale, offset and name of its units
// in a unit system; its setters and conversions are names without behaviour. A
// "ModuleService" object starts loading a configuration file into a device.
#pragma once

#include "devices/services/ModuleService.h"
#include "parameters/units/UnitService.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/tasks/Services.h"
#include "sl/interpreter/NativeScriptClass.h"

namespace vt {

struct TContextInterface;

// The device's service ServiceName. Raises the device manager's and the device's look-up
// errors.
TDeviceService& FindDeviceService(const AnsiString& DeviceName, const AnsiString& ServiceName);
// The same as the class T; raises "DeviceServiceOf: service '%s' of device '%s' has
// another class".
template <class T>
T& DeviceServiceOf(const AnsiString& DeviceName, const AnsiString& ServiceName) {
  if (auto* service = dynamic_cast<T*>(&FindDeviceService(DeviceName, ServiceName))) return *service;
  throw Exception(Format("DeviceServiceOf: service '%s' of device '%s' has another class", ServiceName.c_str(),
                         DeviceName.c_str()));
}

class TUnitScriptObject {
 public:
  // Disconnects first when connected; the look-up's failures as standard errors.
  void Connect(TContextInterface* Ci);
  void Disconnect();
  // The connected service; none, after a standard error naming Method, before "Connect"
  // or after the device went.
  TUnitService* Service(TContextInterface* Ci, const char* Method) const;
  // Pops the unit system's name, then the UUID; pushes the unit's information Field.
  void PushUnitInfo(TContextInterface* Ci, const char* Method, double TUnitInfo::*Field) const;

 private:
  TUnitService* FUnitService = nullptr;
  TServiceClient FServiceClient;
};

class TUnitScriptClass : public TNativeScriptClass<TUnitScriptObject> {
 protected:
  const std::vector<TMethod>& Methods() const override;
};

class TModuleServiceScriptObject {
 public:
  // Pops the file name, then the device name, and asks the device's module service to
  // load every item of the file; returns at once. The service is looked up at each call.
  void LoadVXCFile(TContextInterface* Ci);
};

class TModuleServiceScriptClass : public TNativeScriptClass<TModuleServiceScriptObject> {
 protected:
  const std::vector<TMethod>& Methods() const override;
};

}  // namespace vt
