// What the parameter view asks of the variable service; see parameters/service/ParameterVariables.h.
#include "parameters/units/DeviceUnit.h"
#include "variables/IntegerVariables.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

// Answers the parameter view's questions from the section tree. Two look-ups start from
// FindVarWithDeviceUPID, which searches subsections too, and return nullopt when no variable fits.
// The other two walk the top sections only: the captions one lists are the keys the other matches.
std::optional<TParameterVariables::TNamedVariable> TVariableService::ReadableVariable(std::int32_t DeviceUPID,
                                                                                     std::uint8_t Permission) const {
  const TVarItem* variable = FindVarWithDeviceUPID(DeviceUPID);
  // The mask keeps permission bits outside VariableReadBits from making a variable readable.
  if (!variable || !variable->CanRead(Permission & VariableReadBits)) return std::nullopt;
  return TNamedVariable{variable->FCaption, variable->FAddrUsage};
}

std::optional<TParameterVariables::TVariableScale> TVariableService::IntegerVariableScale(std::int32_t DeviceUPID,
                                                                                         TUnitSystem System) const {
  // The cast passes null through, so an unknown UPID and a variable of another type both end in
  // nullopt.
  const auto* variable = dynamic_cast<const TIntVarItem*>(FindVarWithDeviceUPID(DeviceUPID));
  if (!variable) return std::nullopt;
  // A variable without a unit of its own converts as a plain number.
  const TDeviceUnit* own = variable->GetDevUnit();
  const TDeviceUnit& unit = own ? *own : TDeviceUnit::Neutral();
  // The result holds the unit's address, not a copy, so it must not outlive that unit.
  return TVariableScale{&unit, variable->GetUPIDFactor(unit.GetUnitInfo(System), unit.UUID()),
                        variable->GetStrVarProp(VarPropDisplayMode) == "SCALED"};
}

std::vector<AnsiString> TVariableService::UserSectionCaptions() const {
  std::vector<AnsiString> captions;
  for (int i = 0; i < DirCount(); ++i)
    if (const TDirItem* section = GetDirItem(i); section->FUserDefined) captions.push_back(section->FCaption);
  return captions;
}

void TVariableService::CopyParameterToSections(const AnsiString& Caption, TParameter* Parameter) {
  for (int i = 0; i < DirCount(); ++i) {
    TDirItem* section = GetDirItem(i);
    // CheckNewDir tests captions only for a new user's section, so a firmware section made later
    // may share one; FUserDefined keeps the parameter out of it.
    if (section->FUserDefined && section->FCaption == Caption) section->CreateVarFromPar(Parameter, vstDrive);
  }
}

}  // namespace vt
