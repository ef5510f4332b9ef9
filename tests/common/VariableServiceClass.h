// What a drive needs to start its variable service in a test: the variable manager with
// its item classes, and the service's class announced to the device manager.
// vt::FreeVariableManager() undoes it.
#pragma once

#include "devices/DeviceManager.h"
#include "variables/VariableManager.h"
#include "variables/VariableService.h"

inline void InstallVariableServiceClass() {
  vt::CreateVariableManager();
  vt::RegisterVariableClasses(*vt::VariableManager());
  vt::DeviceManager()->RegisterServiceClass("VariableService", vt::DeviceServiceClassOf<vt::TVariableService>());
}
