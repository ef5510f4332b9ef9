// A number parameter's value markers and unit; see UnitValueRecord.h.
#include "parameters/values/UnitValueRecord.h"

#include <string_view>

#include "devices/Device.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "platform/NumberText.h"
#include "platform/TextConversion.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Dictionary.h"

namespace vt {

namespace {

// Works out a number parameter's markers and unit once, in the constructor; the header's getters
// then just return the stored results.
constexpr std::string_view UPIDScaleMarker = "UPIDSCALE:";

}  // namespace

TUnitValueRecord::TUnitValueRecord(TParameterService* AOwner, const TSLNamedCollection& ARecord) {
  if (ARecord.NameExists(u"AdditionalFunction")) {
    const AnsiString text = WideToAnsi(ARecord.GetStrWithName(u"AdditionalFunction"));
    const AnsiString upper = UpperCaseAnsi(text);
    FIsUPID = upper == "UPID" || upper == "RAMWRITEUPID";
    FIsRamWriteUPID = upper == "RAMWRITEUPID";
    FIsUPIDScaled = upper.starts_with(UPIDScaleMarker);
    // The marker is matched in the upper-cased copy and the number read from the original behind
    // its ten characters: "UpidScale:1234" gives 1234.
    if (FIsUPIDScaled)
      FUPIDScaleUPID = StrToInt32(std::string_view(text).substr(UPIDScaleMarker.size()));
  }
  FUUID = CheckedIntWithName<std::int32_t>(ARecord, u"UUID");
  // Only the address of the service's unit is kept, so that unit must outlive this record. Without
  // a service the pointer keeps its initial neutral unit.
  if (const auto* units = AOwner->Device()->Sibling<TUnitService>("UnitService"))
    FDeviceUnit = &units->GetUnitWithUUID(FUUID);
}

}  // namespace vt
