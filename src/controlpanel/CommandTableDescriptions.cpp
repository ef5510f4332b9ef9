// The texts the command table window and its printout show for an entry's parameters,
// and the extra factor of a unit's raw values; see CommandTable.h.
#include <bit>
#include <cstring>

#include "controlpanel/CommandTable.h"
#include "controlpanel/ControlPanelManagers.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/BoolParameters.h"
#include "parameters/values/FloatParameters.h"
#include "parameters/values/IntegerParameterBase.h"
#include "parameters/values/IntegerParameters.h"
#include "parameters/values/Parameter.h"
#include "parameters/values/RadioParameters.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/settings/ApplicationState.h"
#include "variables/EnumVariables.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// The AppFlags bit by which GetScaledForm tells GetUPIDFactor that an integer parameter holds gear
// values.
constexpr std::int32_t GearFlag = 0x800;

// Compares in upper case, so "hex" and "Hex" from a settings text count as hexadecimal too.
bool IsHex(const AnsiString& Mode) { return UpperCaseAnsi(Mode) == "HEX"; }

AnsiString RawText(std::int64_t Value) {
  return TCommandTableEntry::GetRawDataValueStr(Value, ApplicationState().RawDataDispMode);
}

// UPIDs follow their own display setting, separate from RawDataDispMode, and are formatted as
// 16-bit numbers where RawText formats as 32-bit.
AnsiString UPIDText(std::int32_t UPID) {
  return IsHex(ApplicationState().UPIDDispMode) ? ControlPanelManager->GetHexString(Uint16, UPID)
                                                : AnsiString(std::to_string(UPID));
}

// Readable and visible at the mask; none otherwise.
TParameter* ReadableParameter(const TParameterService* Parameters, std::int32_t UPID, std::uint8_t Permission) {
  // A table without a device has no service here. The null result then takes the same path as an
  // unknown UPID, so callers need no extra check.
  TParameter* parameter = Parameters ? Parameters->FindParameterWithDeviceUPID(UPID) : nullptr;
  return parameter && parameter->GetVisible() && parameter->CanRead(Permission) ? parameter : nullptr;
}

TVarItem* ReadableVariable(const TVariableService* Variables, std::int32_t UPID, std::uint8_t Permission) {
  TVarItem* variable = Variables ? Variables->FindVarWithDeviceUPID(UPID) : nullptr;
  // Variables get no visibility test, unlike parameters, and the mask is cut down to
  // VariableReadBits before they are asked.
  return variable && variable->CanRead(Permission & VariableReadBits) ? variable : nullptr;
}

// Variable type codes of the integers, the unsigned ones among them, and the enumerations.
bool IsIntegerVarType(int Type) { return Type == 1 || Type == 2 || Type == 3 || Type == 4 || Type == 11 || Type == 12; }
bool IsUnsignedVarType(int Type) { return Type == 2 || Type == 4 || Type == 12; }
constexpr int VarTypeEnum16 = 13, VarTypeEnum8 = 15;

TDispMode ModeOf(const AnsiString& DisplayMode) {
  // "SCALED" must match exactly, while hexadecimal matches in any case. Every other text, the
  // empty one included, means decimal.
  return DisplayMode == "SCALED" ? SCALED : IsHex(DisplayMode) ? HEX : DEC;
}

// A number in the object's display mode; SCALED through its unit, or in decimal without one.
void NumberForm(TCommandTableEntry::TScaledForm& Form, const AnsiString& DisplayMode, TUnitSystem System,
                bool SaveFlag) {
  // Value, Unit and Factor must be set before this runs, because the text is built from them here.
  Form.Kind = TCommandTableEntry::TScaledForm::sfNumber;
  Form.Mode = ModeOf(DisplayMode);
  if (Form.Mode != SCALED) {
    Form.Text = TCommandTableEntry::GetRawDataValueStr(Form.Value, DisplayMode);
  } else if (!Form.Unit) {
    // Falling back to DEC keeps Mode and Unit consistent: after this function SCALED implies a
    // unit, so a typed number can be read back without meeting a null one.
    Form.Mode = DEC;
    Form.Text = std::to_string(Form.Value);
  } else {
    Form.Text = Form.Unit->IntToValStr(Form.Value, System, Form.Factor, SaveFlag, DisplayRounding());
    const AnsiString caption = WideToAnsi(Form.Unit->GetUnitCaption(System));
    if (!caption.empty()) Form.Text += " " + caption;
  }
}

void ChoiceForm(TCommandTableEntry::TScaledForm& Form, std::int64_t Mask) {
  Form.Kind = TCommandTableEntry::TScaledForm::sfChoice;
  // The value is masked before its text is made, so that both agree. With mask 0xFFFF, 0x12345
  // becomes 0x2345 and shows as 9029 in decimal.
  Form.Value &= Mask;
  Form.Text = RawText(Form.Value);
}

// The selection's options readable at the mask; false for a parameter that is none.
template <class Directory>
bool ParameterChoices(TParameter* Parameter, std::uint8_t Permission, TCommandTableEntry::TScaledForm& Form) {
  // The cast decides whether the parameter is this kind of selection. A failed cast leaves Form
  // untouched, so the caller can try one directory type after another on the same form.
  auto* directory = dynamic_cast<Directory*>(Parameter);
  if (!directory) return false;
  std::vector<TParameter*> children;
  directory->GetChildList(children);
  for (TParameter* child : children)
    if (child->GetVisible() && child->CanRead(Permission))
      Form.Choices.push_back({child->GetChildValue(), child->Caption()});
  // True even when no option passed the filter. The form is then a choice with an empty list, and
  // ScaledDesc finds no name for its value.
  return true;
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
  // A scaled parameter in a table without a device ends here as well: no unit can be looked up, so
  // the stored number appears in decimal without a caption.
  if (par.FDefaultDispMode == DEC || !drive.Units) return std::to_string(v);
  const TDeviceUnit& unit = drive.Units->GetUnitWithUUID(par.FUUID);
  const TUnitSystem system = drive.Units->GetUnitSystem();
  const double factor = FCommandTable->GetUPIDFactor(unit.GetUnitInfo(system), par.FIsGear, unit.UUID());
  // A float parameter keeps its IEEE 754 bit pattern in the low 32 bits of the integer value, so
  // the bits are reinterpreted and not converted: 1065353216 (0x3F800000) reads as 1.0.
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
  // The flags are tested in this order and the first one set decides the text; a parameter with
  // none of them shows its plain value.
  if (par.FIsUPID) {
    Desc += UPIDDesc(par, static_cast<std::int32_t>(value.FActInt64Value), Permission, Warning);
  } else if (par.FIsUPIDParScaled) {
    Desc += ScaledDesc(I, Permission, Warning);
  } else if (par.FIsEntryID) {
    Desc += GetParValueString(I);
    const std::int64_t id = value.FActInt64Value;
    // The range is tested before the lookup because GetCommandTableEntry raises outside the table.
    // In a table of 255 entries, 0 and 256 both stop here.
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

AnsiString TCommandTableEntry::UPIDDesc(const TMotionCmdPar& Par, std::int32_t UPID, std::uint8_t Permission,
                                        bool& Warning) const {
  const TCommandTable::TDrive drive = FCommandTable->Drive();
  Warning = true;
  AnsiString text = UPIDText(UPID);
  // The write bit of AddrUsage matters just for parameters that name a target to write in RAM.
  // Others get the object's caption whatever its usage bits are.
  const auto append = [&](const AnsiString& Caption, std::uint16_t AddrUsage) {
    if (!Par.FIsRamWriteUPID || (AddrUsage & 2)) {
      text += " (" + Caption + ")";
      Warning = false;
    } else {
      text += " No Write Permission!";
    }
  };
  // Parameters are asked before variables, so a UPID known to both is named by the parameter. An
  // object that the user level may not read is reported like one that does not exist.
  if (TParameter* parameter = ReadableParameter(drive.Parameters, UPID, Permission))
    append(parameter->Caption(), parameter->AddrUsage());
  else if (TVarItem* variable = ReadableVariable(drive.Variables, UPID, Permission))
    append(variable->FCaption, variable->FAddrUsage);
  else
    text += " Unknown!";
  return text;
}

TCommandTableEntry::TScaledForm TCommandTableEntry::GetScaledForm(int I, std::uint8_t Permission) const {
  const TCommandTable::TDrive drive = FCommandTable->Drive();
  const TMotionCmdParValue& value = FMotionCmdParValueList[static_cast<std::size_t>(I)];
  const int master = value.FMotionCmdPar->FUPIDScaleMasterPar;
  // The master parameter's number counts from 1, so 3 means the value at index 2. A number outside
  // the list makes the lookups below use UPID 0.
  const bool inRange = master >= 1 && master <= static_cast<int>(FMotionCmdParValueList.size());
  const auto scaleUPID = static_cast<std::int32_t>(
      inRange ? FMotionCmdParValueList[static_cast<std::size_t>(master - 1)].FActInt64Value : 0);
  TScaledForm form;
  // The raw form is the starting point and stays as it is when no branch below recognises the
  // object.
  form.Value = value.FActInt64Value;
  form.Text = RawText(form.Value);
  const TUnitSystem system = drive.Units ? drive.Units->GetUnitSystem() : usSI;
  if (TParameter* parameter = ReadableParameter(drive.Parameters, scaleUPID, Permission)) {
    if (ParameterChoices<TRadioDirBitParameter>(parameter, Permission, form)) {
      form.Bit = true;
      ChoiceForm(form, 1);
    } else if (ParameterChoices<TRadioDir8Parameter>(parameter, Permission, form) ||
               ParameterChoices<TRadioDir16Parameter>(parameter, Permission, form) ||
               ParameterChoices<TRadioDir32Parameter>(parameter, Permission, form)) {
      // Also the 32-bit selection compares its low 16 bits only.
      ChoiceForm(form, 0xFFFF);
    } else if (dynamic_cast<TGenericBoolParameter*>(parameter)) {
      form.Kind = TScaledForm::sfBool;
      // Bit 0 alone decides: a raw 2 becomes 0 and reads as false, a raw 3 becomes 1 and reads as
      // true.
      form.Value &= 1;
      form.Text = RawText(form.Value);
    } else if (auto* integer = dynamic_cast<TGenericIntParameter*>(parameter)) {
      const bool unsigned32 = dynamic_cast<TUInt16Parameter*>(parameter) || dynamic_cast<TUInt32Parameter*>(parameter);
      // A stored -1 becomes 4294967295 for an unsigned object; signed ones keep the value as
      // stored.
      if (unsigned32) form.Value = static_cast<std::uint32_t>(form.Value);
      form.Type = unsigned32 ? UInt32 : SInt32;
      if (drive.Units) {
        // The form borrows the unit from the unit service and does not own it, so it must not be
        // used after that unit is gone.
        form.Unit = &drive.Units->GetUnitWithUUID(integer->UUID());
        form.Factor = FCommandTable->GetUPIDFactor(form.Unit->GetUnitInfo(system),
                                                   (parameter->AppFlags() & GearFlag) != 0, form.Unit->UUID());
      }
      NumberForm(form, parameter->GetDisplayModeStr(), system, drive.SaveFlag);
    }
    // A readable parameter ends the search even when its class matched no branch; it then keeps
    // the raw form and no variable is tried.
    return form;
  }
  TVarItem* variable = drive.Variables ? drive.Variables->FindVarWithDeviceUPID(scaleUPID) : nullptr;
  if (!variable || !variable->CanRead(Permission & VariableReadBits)) return form;
  const int type = variable->GetVarType();
  if (type == VarTypeBool) {
    form.Kind = TScaledForm::sfBool;
    form.Value &= 1;
    form.Text = RawText(form.Value);
  } else if (IsIntegerVarType(type)) {
    if (IsUnsignedVarType(type)) form.Value = static_cast<std::uint32_t>(form.Value);
    form.Type = IsUnsignedVarType(type) ? UInt32 : SInt32;
    form.Unit = variable->GetDevUnit();
    // For a variable the factor comes from the variable itself, not from the table's
    // GetUPIDFactor. Without a unit it stays 1.0 and NumberForm shows decimal.
    if (form.Unit) form.Factor = variable->GetUPIDFactor(form.Unit->GetUnitInfo(system), form.Unit->UUID());
    NumberForm(form, variable->FDisplayMode, system, true);
  } else if (type == VarTypeEnum16 || type == VarTypeEnum8) {
    // The children form a linked list and are taken in its order, without the permission filter
    // that parameter options go through.
    if (const auto* enumeration = dynamic_cast<const TEnumDirVarItem*>(variable))
      for (const TEnumChildVarItem* child = enumeration->FirstChild(); child; child = child->FNext.get())
        form.Choices.push_back({child->FChildValue, child->FChildName});
    // The mask follows the width of the enumeration: a raw 0x1FF is 255 for the 8-bit type but 511
    // for the 16-bit one.
    ChoiceForm(form, type == VarTypeEnum16 ? 0xFFFF : 0xFF);
  }
  return form;
}

AnsiString TCommandTableEntry::ScaledDesc(int I, std::uint8_t Permission, bool& Warning) const {
  const TScaledForm form = GetScaledForm(I, Permission);
  switch (form.Kind) {
    case TScaledForm::sfRaw: return form.Text;
    case TScaledForm::sfNumber: return " " + form.Text;
    case TScaledForm::sfBool: return " " + form.Text + (form.Value ? " (True)" : " (False)");
    case TScaledForm::sfChoice: break;
  }
  // This text stays when no choice matches, which includes an empty list. For a bit selection a
  // choice value of 3 counts as 1, so it matches a form value of 1.
  AnsiString choice = " Unknown selection!";
  Warning = true;
  // The last matching choice names the value.
  for (const TScaledForm::TChoice& c : form.Choices)
    if ((c.Value & (form.Bit ? 1 : 0xFFFF)) == form.Value) {
      choice = " (" + c.Caption + ")";
      Warning = false;
    }
  return " " + form.Text + choice;
}

double TCommandTable::GetUPIDFactor(const TUnitInfo& Info, bool Gear, std::int32_t UnitID) const {
  const TParameterService* parameters = Drive().Parameters;
  // The base class's Drive() supplies no parameters, so a table without a device scales by 1.
  if (!parameters) return 1.0;
  // UnitUPIDFactor needs this argument, but its result is not used here.
  bool gearUsed = false;
  return UnitUPIDFactor(*parameters, Info, UnitID, false, Gear, gearUsed);
}

}  // namespace vt
