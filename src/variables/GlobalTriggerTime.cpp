// The global trigger time from a drive's time stamp; see
// TVariableService::EvalGlobalTriggerValue. The device manager keeps one trigger time for
// every device, which the oscilloscopes of several drives start their recordings at.
#include <cstdint>
#include <optional>

#include "devices/DeviceManager.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"
#include "platform/Dialogs.h"
#include "platform/NumberText.h"
#include "variables/IntegerVariables.h"
#include "variables/VariableLimits.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// High × 2^32 + Low as a 64-bit two's complement number.
std::uint64_t Combined(std::int64_t High, std::int64_t Low) {
  return (static_cast<std::uint64_t>(High) << 32) + static_cast<std::uint64_t>(Low);
}

// The integer value of the parameter with that device UPID; none without it.
std::optional<std::int64_t> ParameterValue(const TParameterService* Parameters, std::int32_t UPID) {
  TParameter* parameter = Parameters ? Parameters->FindParameterWithDeviceUPID(UPID) : nullptr;
  if (!parameter) return std::nullopt;
  return parameter->GetIntValue();
}

}  // namespace

void TVariableService::EvalGlobalTriggerValue() {
  try {
    const TParameterService* parameters = ParameterService();
    const std::optional<std::int64_t> factorValue = ParameterValue(parameters, TriggerFactorUPID);
    const double factor = factorValue ? static_cast<double>(*factorValue) / TriggerFactorUnit : TriggerDefaultFactor;
    const std::uint64_t offset = Combined(ParameterValue(parameters, TriggerOffsetHighUPID).value_or(0),
                                          ParameterValue(parameters, TriggerOffsetLowUPID).value_or(0));
    // A half that is missing or was not read leaves the trigger time as it is.
    const auto* high = dynamic_cast<const TIntVarItem*>(FindVarWithDeviceUPID(TriggerCounterHighUPID));
    const auto* low = dynamic_cast<const TIntVarItem*>(FindVarWithDeviceUPID(TriggerCounterLowUPID));
    if (!high || !low || !high->GetValid() || !low->GetValid()) return;
    const auto count =
        static_cast<std::int64_t>(Combined(RoundToInt64(high->GetFloatValue()), RoundToInt64(low->GetFloatValue())));
    const std::uint64_t total = static_cast<std::uint64_t>(RoundToInt64(static_cast<double>(count) * factor)) + offset;
    DeviceManager()->SetGlobalSyncTrig(static_cast<std::int32_t>(total >> 32),
                                       static_cast<std::int32_t>(total & 0xFFFFFFFF));
  } catch (const std::exception&) {
    ShowMessage(AnsiToWide(VariableErrorCode));
  }
}

}  // namespace vt
