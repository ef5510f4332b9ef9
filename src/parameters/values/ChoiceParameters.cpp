// What radio and enumeration directories share; see ChoiceParameters.h.
#include "parameters/values/ChoiceParameters.h"

#include "devices/Device.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "sl/values/Collections.h"

namespace vt {

// Serves the choice directory and option templates with their errors, option texts and record
// reads. Numbers pass through here as 64-bit integers, and the templates cut them to their own
// width afterwards.
void RaiseNotValid(TInvalidText Kind, const AnsiString& Caption) {
  switch (Kind) {
    case TInvalidText::NotValid: throw Exception("Parameter not valid");
    case TInvalidText::NotValidJoined: throw Exception("Parameternot valid");
    // Leaves the switch for the throw below, so no kind returns to the caller, as [[noreturn]]
    // demands.
    case TInvalidText::WithName: break;
  }
  throw Exception("Parameter with name " + Caption + " is not valid");
}

AnsiString ChildValueText(std::int64_t Value, std::uint64_t Pattern, int HexDigits, const AnsiString& Mode,
                          const AnsiString& Caption) {
  if (Mode == "HEX" || Mode == "DEC") return RawValueText(Value, Pattern, HexDigits, Mode);
  return Caption;
}

std::int64_t ReadChildValue(const TSLNamedCollection& ARecord) { return ARecord.GetIntWithName(u"ChildValue"); }

std::int64_t ReadChoiceDefault(const TSLNamedCollection& ARecord, bool Required) {
  // Only an absent key gives 0; a key that is present is read in either case.
  if (!Required && !ARecord.NameExists(u"DefValue")) return 0;
  return ARecord.GetIntWithName(u"DefValue");
}

void SetUnitSystemOf(TParameterService* Owner, std::uint16_t Code) {
  // Without a unit service on the device the code is dropped.
  if (auto* units = Owner->Device()->Sibling<TUnitService>("UnitService")) units->SetUnitSystemfromInt(Code);
}

}  // namespace vt
