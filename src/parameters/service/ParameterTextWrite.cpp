// See ParameterTextWrite.h.
#include "parameters/service/ParameterTextWrite.h"

#include "devices/Device.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/Parameter.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/tasks/Services.h"

namespace vt {

// Carries out one write in two turns of a service client. Start requests the first, in which
// Execute opens a modify transaction, marks the parameter, begins waiting and starts the work. The
// notification at its end continues the client, and the second turn releases it and reports. A
// missing parameter or an exception ends the write within the first turn.
TParameterTextWrite::TParameterTextWrite() = default;

TParameterTextWrite::~TParameterTextWrite() {
  if (FClient) FClient->Disconnect();
}

bool TParameterTextWrite::Start(TDevice& Device, std::int32_t DeviceUPID, AnsiString Text, TDone OnDone) {
  auto* service = Device.Sibling<TParameterService>("ParameterService");
  if (!service) return false;
  // OnDone may call Start from inside the old client's turn, so that client is kept until the next
  // Start replaces it.
  FRetired = std::move(FClient);
  FService = service;
  FDevice = &Device;
  FUPID = DeviceUPID;
  FText = std::move(Text);
  FStarted = false;
  FOnDone = std::move(OnDone);
  FClient = std::make_unique<TServiceClient>();
  FClient->OnExecute = [this](TServiceClient*) { Execute(); };
  FClient->OnNotify = [this](void*) {
    // The transaction has ended: the client's next turn ends the write.
    if (FClient->Provider()->Status() == psWaitClient) FClient->Continue();
  };
  FClient->OnProviderGone = [this](TServiceClient*) { ProviderGone(); };
  FClient->Connect(&service->Provider());
  FClient->Request();
  return true;
}

void TParameterTextWrite::Execute() {
  if (FStarted) return End();
  FStarted = true;
  TParameter* node = FService->FindParameterWithDeviceUPID(FUPID);
  if (!node) return End();
  bool opened = false;
  try {
    const auto* units = FDevice->Sibling<TUnitService>("UnitService");
    FService->PrepareModify(FClient.get());
    // Set only once PrepareModify has returned: if it throws, this write has no transaction to
    // discard.
    opened = true;
    node->SetScaledValue(FText, units ? units->GetUnitSystem() : usSI, node->GetDisplayModeStr());
    node->Modify(FClient.get());
    // The end may be told within the execution: the wait comes first.
    FClient->Wait(csNoTimeout);
    FService->ExecuteModify(FClient.get());
  } catch (const std::exception& e) {
    LogError(Format("%s: parameter %d of %s not written (%s)", "TParameterTextWrite", FUPID, FDevice->Name(),
                    AnsiString(e.what())));
    // A transaction left open would block every later client of the service.
    if (opened && FService->State() == stModify) FService->DiscardModify(FClient.get());
    End();
  }
}

void TParameterTextWrite::End() {
  FClient->Release();
  FClient->Disconnect();
  // Emptied before the call, so Running is already false and a Start made inside OnDone keeps its
  // new callback. False says only that the drive is still there, not that the value was written.
  if (auto done = std::exchange(FOnDone, nullptr)) done(false);
}

void TParameterTextWrite::ProviderGone() {
  LogError(Format("%s: parameter %d of %s not written (the drive was logged out)", "TParameterTextWrite", FUPID,
                  FDevice->Name()));
  // Cleared after the log line, which still needs the device's name.
  FService = nullptr;
  FDevice = nullptr;
  if (auto done = std::exchange(FOnDone, nullptr)) done(true);
}

}  // namespace vt
