// The texts the command table window and its printout show for an entry's parameters,
// and the extra factor of a unit's raw values; see CommandTable.h.
#include <bit>
#include <cstring>

#include "controlpanel/CommandTable.h"
#include "controlpanel/ControlPanelManagers.h"
#include "parameters/BoolParameters.h"
#include "parameters/FloatParameters.h"
#include "parameters/IntegerParameterBase.h"
#include "parameters/IntegerParameters.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterService.h"
#include "parameters/UnitService.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/ApplicationState.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

constexpr std::int32_t GearFlag = 0x800;

bool IsHex(const AnsiString& Mode) { return UpperCaseAnsi(Mode) == "HEX"; }

AnsiString RawText(std::int64_t Value) {
  return TCommandTableEntry::GetRawDataValueStr(Value, ApplicationState().RawDataDispMode);
}

AnsiString UPIDText(std::int32_t UPID) {
  return IsHex(ApplicationState().UPIDDispMode) ? ControlPanelManager->GetHexString(Uint16, UPID)
                                                : AnsiString(std::to_string(UPID));
}

// Readable and visible at the mask; none otherwise.
TParameter* ReadableParameter(const TParameterService* Parameters, std::int32_t UPID, std::uint8_t Permission) {
  TParameter* parameter = Parameters ? Parameters->FindParameterWithDeviceUPID(UPID) : nullptr;
  return parameter && parameter->GetVisible() && parameter->CanRead(Permission) ? parameter : nullptr;
}

TVarItem* ReadableVariable(const TVariableService* Variables, std::int32_t UPID, std::uint8_t Permission) {
  TVarItem* variable = Variables ? Variables->FindVarWithDeviceUPID(UPID) : nullptr;
  return variable && variable->CanRead(Permission & VariableReadBits) ? variable : nullptr;
}

AnsiString BoolText(std::int64_t Value) {
  return " " + RawText(Value & 1) + ((Value & 1) ? " (True)" : " (False)");
}

}  // namespace

AnsiString TCommandTableEntry::GetRawDataValueStr(std::int64_t Value, const AnsiString& Mode) {
  return IsHex(Mode) ? ControlPanelManager->GetHexString(UInt32, Value) : AnsiString(std::to_string(Value));
}

AnsiString TCommandTableEntry::GetParValueString(int I) const {
  if (I < 0 || I >= static_cast<int>(FMotionCmdParValueList.size())) return {};
  const TMotionCmdParValue& value = FMotionCmdParValueList[static_cast<std::size_t>(I)];
  const TMotionCmdPar& par = *value.FMotionCmdPar;
  const std::int64_t v = value.FActInt64Value;
  const TCommandTable::TDrive drive = FCommandTable->Drive();
  if (par.FDefaultDispMode == HEX) return ControlPanelManager->GetHexString(par.FParType, v);
  if (par.FDefaultDispMode == DEC || !drive.Units) return std::to_string(v);
  const TDeviceUnit& unit = drive.Units->GetUnitWithUUID(par.FUUID);
  const TUnitSystem system = drive.Units->GetUnitSystem();
  const double factor = FCommandTable->GetUPIDFactor(unit.GetUnitInfo(system), par.FIsGear, unit.UUID());
  AnsiString text =
      par.FParType == FLOAT_IEEE754
          ? unit.FloatToValStr(std::bit_cast<float>(static_cast<std::uint32_t>(v)), system, factor, drive.SaveFlag,
                               DisplayRounding())
          : unit.IntToValStr(v, system, factor, drive.SaveFlag, DisplayRounding());
  const AnsiString caption = WideToAnsi(unit.GetUnitCaption(system));
  if (!caption.empty()) text += " " + caption;
  return text;
}

void TCommandTableEntry::GetCmdParDesc(int I, bool Short, std::uint8_t Permission, AnsiString& Desc,
                                       bool& Warning) const {
  Desc.clear();
  if (I < 0 || I >= static_cast<int>(FMotionCmdParValueList.size())) return;
  const TMotionCmdParValue& value = FMotionCmdParValueList[static_cast<std::size_t>(I)];
  const TMotionCmdPar& par = *value.FMotionCmdPar;
  Desc = (Short && !par.FShortCaption.empty() ? par.FShortCaption : par.FCaption) + ": ";
  if (par.FIsUPID) {
    Desc += UPIDDesc(par, static_cast<std::int32_t>(value.FActInt64Value), Permission, Warning);
  } else if (par.FIsUPIDParScaled) {
    Desc += ScaledDesc(I, Permission);
  } else if (par.FIsEntryID) {
    Desc += GetParValueString(I);
    const std::int64_t id = value.FActInt64Value;
    if (id < 1 || id > FCommandTable->GetMaxNumOfEntries()) {
      Desc += " Invalid Value!";
      Warning = true;
    } else if (const TCommandTableEntry& entry = FCommandTable->GetCommandTableEntry(static_cast<int>(id));
               entry.FCmdExistingOnPC) {
      Desc += " (" + entry.FCmdName + ")";
    } else {
      Desc += " Not Existing!";
      Warning = true;
    }
  } else {
    Desc += GetParValueString(I);
  }
}

AnsiString TCommandTableEntry::UPIDDesc(const TMotionCmdPar& Par, std::int32_t UPID, std::uint8_t Permission, bool& Warning) const {
  const TCommandTable::TDrive drive = FCommandTable->Drive();
  Warning = true;
  AnsiString text = UPIDText(UPID);
  const auto append = [&](const AnsiString& Caption, std::uint16_t AddrUsage) {
    if (!Par.FIsRamWriteUPID || (AddrUsage & 2)) {
      text += " (" + Caption + ")";
      Warning = false;
    } else {
      text += " No Write Permission!";
    }
  };
  if (TParameter* parameter = ReadableParameter(drive.Parameters, UPID, Permission))
    append(parameter->Caption(), parameter->AddrUsage());
  else if (TVarItem* variable = ReadableVariable(drive.Variables, UPID, Permission))
    append(variable->FCaption, variable->FAddrUsage);
  else
    text += " Unknown!";
  return text;
}

AnsiString TCommandTableEntry::ScaledDesc(int I, std::uint8_t Permission) const {
  const TCommandTable::TDrive drive = FCommandTable->Drive();
  const TMotionCmdParValue& value = FMotionCmdParValueList[static_cast<std::size_t>(I)];
  const int master = value.FMotionCmdPar->FUPIDScaleMasterPar;
  const bool inRange = master >= 1 && master <= static_cast<int>(FMotionCmdParValueList.size());
  const auto scaleUPID = static_cast<std::int32_t>(
      inRange ? FMotionCmdParValueList[static_cast<std::size_t>(master - 1)].FActInt64Value : 0);
  const std::int64_t v = value.FActInt64Value;
  if (TParameter* parameter = ReadableParameter(drive.Parameters, scaleUPID, Permission)) {
    if (dynamic_cast<TGenericBoolParameter*>(parameter)) return BoolText(v);
    if (auto* integer = dynamic_cast<TGenericIntParameter*>(parameter)) {
      const bool unsigned32 = dynamic_cast<TUInt16Parameter*>(parameter) || dynamic_cast<TUInt32Parameter*>(parameter);
      const std::int64_t x = unsigned32 ? static_cast<std::uint32_t>(v) : v;
      const AnsiString mode = parameter->GetDisplayModeStr();
      if (mode != "SCALED") return " " + GetRawDataValueStr(x, mode);
      if (!drive.Units) return " " + std::to_string(x);
      const TDeviceUnit& unit = drive.Units->GetUnitWithUUID(integer->UUID());
      const TUnitSystem system = drive.Units->GetUnitSystem();
      const double factor =
          FCommandTable->GetUPIDFactor(unit.GetUnitInfo(system), (parameter->AppFlags() & GearFlag) != 0, unit.UUID());
      AnsiString text = " " + unit.IntToValStr(x, system, factor, drive.SaveFlag, DisplayRounding());
      const AnsiString caption = WideToAnsi(unit.GetUnitCaption(system));
      if (!caption.empty()) text += " " + caption;
      return text;
    }
    return RawText(v);
  }
  if (TVarItem* variable = drive.Variables ? drive.Variables->FindVarWithDeviceUPID(scaleUPID) : nullptr) {
    if (variable->CanRead(Permission & VariableReadBits) && variable->GetVarType() == VarTypeBool) return BoolText(v);
  }
  return RawText(v);
}

double TCommandTable::GetUPIDFactor(const TUnitInfo& Info, bool Gear, std::int32_t UnitID) const {
  const TParameterService* parameters = Drive().Parameters;
  if (!parameters) return 1.0;
  bool gearUsed = false;
  return UnitUPIDFactor(*parameters, Info, UnitID, false, Gear, gearUsed);
}

}  // namespace vt
