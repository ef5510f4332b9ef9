// One text written into one parameter of a device, found by its device UPID, as a user
// enters it: through a client of the device's parameter service, in the service's unit
// system and the parameter's display mode. The open-project dialog and the commander's
// export name the project file in each drive this way. A drive logged out before the
// write has ended (its parameter service freed) ends it as failed.
//
// Threads: the GUI thread; the write runs in the parameter service's provider task.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/TextConversion.h"

namespace vt {

class TDevice;
class TParameterService;
class TServiceClient;

class TParameterTextWrite {
 public:
  TParameterTextWrite();
  ~TParameterTextWrite();
  TParameterTextWrite(const TParameterTextWrite&) = delete;
  TParameterTextWrite& operator=(const TParameterTextWrite&) = delete;

  // OnDone's DriveGone: the drive was logged out before the write ended (logged); the
  // drive must not be looked for any more.
  using TDone = std::function<void(bool DriveGone)>;

  // Starts the write; OnDone is called once when it has ended: written, refused (logged),
  // without such a parameter, or with the drive gone. False, and nothing starts, when the
  // device has no parameter service. OnDone may start the next write.
  bool Start(TDevice& Device, std::int32_t DeviceUPID, AnsiString Text, TDone OnDone);
  bool Running() const { return static_cast<bool>(FOnDone); }

 private:
  void Execute();
  void End();
  // The service's provider let the client go: the drive is being logged out.
  void ProviderGone();

  // Both none once the drive is gone.
  TParameterService* FService = nullptr;
  TDevice* FDevice = nullptr;
  std::int32_t FUPID = 0;
  AnsiString FText;
  bool FStarted = false;
  TDone FOnDone;
  std::unique_ptr<TServiceClient> FClient;
  // The client of the write before: a client is not freed inside its own call.
  std::unique_ptr<TServiceClient> FRetired;
};

}  // namespace vt
