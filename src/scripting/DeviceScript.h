// The script class "Device": scripts create devices from profiles and start them, attach
// to existing ones, read their string variables, list devices, ports and services, load
// and save a device's configuration, shut devices down and destroy them, and hand a
// started device to the main state machine. Creating, destroying, loading, saving and
// opening wait for the device's life-cycle task, its module service or the main state
// machine. A device freed elsewhere (a log-out, another script) is let go: the object has
// no device then, and a wait on it ends as failed.
#pragma once

#include <cstdint>
#include <functional>

#include "devices/Device.h"
#include "devices/services/ModuleService.h"
#include "runtime/objects/FreedNotice.h"
#include "scripting/ScriptObject.h"

namespace vt {

// How the main state machine takes a started device: false when it is busy; otherwise
// Filed is called once it has filed the device and is ready again. None without a main
// form.
using TOpenDeviceHandler = std::function<bool(TDevice* Device, std::function<void()> Filed)>;
void SetOpenDeviceHandler(TOpenDeviceHandler Handler);

class TDeviceScriptObject : public TScriptObject {
 public:
  // The device stays the device manager's; none once it is freed.
  TDevice* FDevice = nullptr;

  // "Device not assigned" as a standard error when there is no device; false then.
  bool CheckDevice(TContextInterface* Ci) const;
  // "Device already assigned" as a standard error when there is a device; false then.
  bool CheckNoDevice(TContextInterface* Ci) const;

  // Pops the arguments, creates and starts the device, and waits for its start-up;
  // NoMsg keeps the talk service's login failure box away.
  void CreateDevice(TContextInterface* Ci, bool NoMsg);
  // Shuts the device down, then frees its services and destroys it.
  void DestroyDevice(TContextInterface* Ci);
  // A configuration command of the module service with feedback; pushes its success.
  using TConfigCommand = void (*)(TModuleService&, const AnsiString&, TConfigFeedback);
  void RunConfiguration(TContextInterface* Ci, TConfigCommand Command);
  void OpenDevice(TContextInterface* Ci);

 private:
  void ApplyPairs(TContextInterface* Ci);
  void ApplyPair(const AnsiString& Name, const AnsiString& Value);
  void SetPortBaudRate() const;
  // The completion of the next wait, with its code; the object may be gone by then.
  std::function<void(std::int32_t)> Completion();
  void DeviceFreed(const TDevice* Device);

  std::uint64_t FDeviceWait = 0;  // the waiter's operation of the last wait on the device
  TFreedWatch<TDevice> FDeviceFreed{[this](const TDevice* Device) { DeviceFreed(Device); }};
};

class TDeviceScriptClass : public TNativeScriptClass<TDeviceScriptObject> {
 protected:
  const std::vector<TMethod>& Methods() const override;
};

}  // namespace vt
