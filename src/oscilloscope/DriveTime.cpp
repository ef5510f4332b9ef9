// The oscilloscope service's client of the variable service: the drive time that dates a
// recording read back at start-up, and the preview's reads (Preview.cpp). See OscilloscopeService.h.
#include <exception>

#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "platform/DateTime.h"
#include "platform/Dialogs.h"
#include "platform/NumberText.h"
#include "platform/TextConversion.h"
#include "runtime/coding/Rounding.h"
#include "runtime/diagnostics/DebugLog.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// The drive's operating time: whole hours and milliseconds into the hour (named by their
// UPIDs), and its seconds counter.
const char* const HourCounter = "27";
const char* const MillisecondCounter = "28";
constexpr std::int32_t SecondsCounterUPID = 6304;
constexpr std::uint32_t CounterBits = 0x7FFFFFFF;  // bit 31 is no part of a counter
constexpr double MilliSeconds = 0.001;

// The counter's raw value without bit 31; none unless it holds a value read.
std::optional<std::int64_t> Counter(const TVarItem* Var) {
  if (!Var || !Var->GetValid()) return std::nullopt;
  return static_cast<std::int64_t>(StrToInt64(Var->GetRawDataStr("DEC")) & CounterBits);
}

}  // namespace

void TOsciService::ConnectVariableClient() {
  if (FVariableClient && FVariableClient->GetConnected()) return;
  FVariableClient = std::make_unique<TServiceClient>();
  FVariableClient->OnExecute = [this](TServiceClient* Client) { VariableClientExecute(Client); };
  FVariableClient->OnUpdate = [this](TServiceClient* Client) { VariableClientUpdate(Client); };
  FVariableClient->Connect(&FVariableService->Provider());
}

void TOsciService::VariableClientExecute(TServiceClient* Client) {
  const bool driveTime = WorkState == wsGetDriveTimeRequest;
  try {
    if (driveTime) {
      FVariableService->PrepareValueRequest();
      for (TVarItem* var :
           {FVariableService->FindVariable(HourCounter), FVariableService->FindVariable(MillisecondCounter),
            FVariableService->FindVarWithDeviceUPID(SecondsCounterUPID)})
        if (var) var->RequestRead();
      FVariableService->ExecuteValueRequest();
      WorkState = wsGetDriveTime;
    } else if (WorkState == wsPreviewFunctionSend) {
      RequestPreviewRead();
    }
  } catch (const std::exception& e) {
    LogError(std::string("TOsciService.VariableClientExecute: ") + e.what());
    ShowMessage(OsciErrorText);
    // Without the drive's time the recording cannot go on: end it rather than wait. A
    // failed preview read only misses one preview value.
    if (driveTime) EndRecording(1);
  }
  Client->Release();
}

void TOsciService::VariableClientUpdate(TServiceClient*) {
  // Only the end of the pass this service asked for.
  if (WorkState != wsGetDriveTime || FVariableService->UpdateRunning() || FVariableService->UpdateRequested()) return;
  try {
    TakeDriveTime();
  } catch (const std::exception& e) {
    LogError(std::string("TOsciService.VariableClientUpdate: ") + e.what());
    ShowMessage(OsciErrorText);
  }
  EndProviderUpdate();
  Wake();
}

void TOsciService::TakeDriveTime() {
  const std::optional<std::int64_t> hours = Counter(FVariableService->FindVariable(HourCounter));
  const std::optional<std::int64_t> ms = Counter(FVariableService->FindVariable(MillisecondCounter));
  if (!hours || !ms) return;  // half a time would date the recording wrongly
  FDriveHourAct = static_cast<std::int32_t>(*hours);
  FDriveSecondAct = static_cast<std::int32_t>(RoundToInteger(static_cast<double>(*ms) * MilliSeconds));
  const std::int64_t elapsed =
      (static_cast<std::int64_t>(FDriveHourAct) - FDriveHour) * 3600 + FDriveSecondAct - FDriveSecond;
  if (FCurrentClient) {
    FCurrentClient->FSamplingDate = SamplingDateText(CurrentDateTime().addSecs(-elapsed));
  }
}

}  // namespace vt
