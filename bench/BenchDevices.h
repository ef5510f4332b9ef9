// The parameter manager and a device manager whose one profile, "VorlixOnline", makes
// online devices: the rig of the benchmarks on a parameter service.
#pragma once

#include "devices/DeviceManager.h"
#include "parameters/ParameterManager.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"

inline void CreateOnlineDeviceManagers() {
  using namespace vt;
  CreateParameterManager();
  RegisterParameterClasses(*ParameterManager());
  auto online = MakeRef<TSLDictionary>();
  online->AddObject(u"DeviceType", new TSLString(false, u"Online"));
  auto profiles = MakeRef<TSLDictionary>();
  profiles->AddObject(u"VorlixOnline", online.get());
  auto devices = MakeRef<TSLDictionary>();
  devices->AddObject(u"Profiles", profiles.get());
  CreateDeviceManager(devices.get());
}
