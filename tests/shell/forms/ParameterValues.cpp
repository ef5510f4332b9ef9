// A device's parameter values as text; see ParameterValues.h.
#include "ParameterValues.h"

#include "devices/Device.h"
#include "parameters/service/ParameterService.h"

namespace {

// Null stands both for a device without the parameter service and for an unknown UPID; Device
// itself must not be null.
vt::TParameter* Find(const vt::TDevice* Device, std::int32_t UPID) {
  const auto* service = Device->Sibling<vt::TParameterService>("ParameterService");
  return service ? service->FindParameter(UPID) : nullptr;
}

}  // namespace

std::string ValueText(const vt::TDevice* Device, std::int32_t UPID) {
  vt::TParameter* node = Find(Device, UPID);
  if (!node) return "missing";
  // Whatever is not a string goes through its integer value, so 1000 gives "1000".
  return node->IsString() ? node->GetStrValue() : std::to_string(node->GetIntValue());
}

std::string ScaledText(const vt::TDevice* Device, std::int32_t UPID) {
  vt::TParameter* node = Find(Device, UPID);
  if (!node) return "missing";
  vt::TValueRec value;
  // The node fills in the text itself, so strings need no branch here.
  node->GetScaledValue(value, vt::usSI, "DEC");
  return value.ValueStr.str();
}
