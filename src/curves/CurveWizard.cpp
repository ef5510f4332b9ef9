// The setpoint wizard base; see CurveWizard.h.
#include "curves/CurveWizard.h"

#include <cmath>
#include <exception>

#include "curves/CurveLimits.h"
#include "curves/ObjectLoaderManager.h"
#include "devices/MasterUPIDs.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/Parameter.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/coding/Rounding.h"
#include "runtime/diagnostics/DebugLog.h"
#include "sl/values/Arrays.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

AnsiString TextOf(const TSLDictionary& Dict, const char16_t* Name) { return WideToAnsi(Dict.GetStrWithName(Name)); }

// A number written with or without decimals.
double NumberOf(const TSLDictionary& Dict, const char16_t* Name) {
  return CheckedCast<TSLNumber>(Dict.GetObjWithName(Name))->GetDoubleValue();
}

// The dictionaries of the array Name of Dict, in order.
template <class F>
void ForEachEntry(const TSLDictionary& Dict, const char16_t* Name, F&& Take) {
  const TSLArray* array = CheckedCast<TSLArray>(Dict.GetObjWithName(Name));
  for (int i = 0; i < array->GetCount(); ++i) Take(*CheckedCast<TSLDictionary>(array->GetObjAtIndex(i)));
}

// The list's own error for an index outside it.
[[noreturn]] void IndexError(int Index) { throw Exception(Format("List index out of bounds (%d)", Index)); }

// Raw steps a typed value may lie beyond a range bound by the noise of the unit's scale
// alone (0.1 m is 99999.99999999999 steps of a micrometre).
constexpr double RawBoundNoise = 1e-6;

// The factor of a unit scaled by FactorUPID on Parameters' drive, without the gripper.
double FactorOfUPID(const TParameterService& Parameters, std::int32_t FactorUPID) {
  bool gearUsed = false;
  return UnitUPIDFactor(Parameters, TUnitInfo{u"", 0, 1, FactorUPID}, 0, true, false, gearUsed);
}

}  // namespace

// The name is the one asked for even without a definition, so that a missing file
// leaves fourteen distinct wizards rather than a clash of empty names.
TCurveWizard::TCurveWizard(const AnsiString& FileName, const AnsiString& WizardName)
    : TCurveWizard(ReadDictionaryShown(FileName).get(), WizardName) {}

TCurveWizard::TCurveWizard(const TSLDictionary* Definitions, const AnsiString& WizardName) : FWizardName(WizardName) {
  if (!Definitions) return;
  try {
    ForEachEntry(*Definitions, u"WizardTypeArray", [&](const TSLDictionary& Entry) {
      if (TextOf(Entry, u"Name") == WizardName) ReadDefinition(Entry);
    });
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

void TCurveWizard::ReadDefinition(const TSLDictionary& Entry) {
  FWizardCaption = TextOf(Entry, u"Caption");
  FWizardType = CheckedIntWithName<std::uint8_t>(Entry, u"ID") * 256 + WizardTypeKind;
  FWizardParameters.emplace();
  ForEachEntry(Entry, u"Parameters", [this](const TSLDictionary& P) {
    FWizardParameters->push_back({TextOf(P, u"Name"), TextOf(P, u"Caption"),
                                  CheckedIntWithName<std::int32_t>(P, u"ParUUID"), 0.0,
                                  NumberOf(P, u"DefaultValue"), NumberOf(P, u"MinValue"), NumberOf(P, u"MaxValue")});
  });
  FInfoValues.emplace();
  ForEachEntry(Entry, u"UserInfo", [this](const TSLDictionary& I) {
    FInfoValues->push_back({TextOf(I, u"Name"), TextOf(I, u"Caption"),
                            CheckedIntWithName<std::int32_t>(I, u"ParUUID"), 0.0});
  });
}

const TWizardPar& TCurveWizard::Par(int Index) const {
  if (!FWizardParameters || Index < 0 || Index >= GetNoOfWizardPars()) IndexError(Index);
  return (*FWizardParameters)[static_cast<std::size_t>(Index)];
}

const TInfoValue& TCurveWizard::Info(int Index) const {
  if (!FInfoValues || Index < 0 || Index >= GetNoOfInfoValues()) IndexError(Index);
  return (*FInfoValues)[static_cast<std::size_t>(Index)];
}

void TCurveWizard::SetInfo(int Index, double Value) {
  Info(Index);
  (*FInfoValues)[static_cast<std::size_t>(Index)].Value = Value;
}

const TDeviceUnit& TCurveWizard::UnitOf(const TUnitService& UnitService, std::int32_t UUID) {
  const TDeviceUnit& unit = UnitService.GetUnitWithUUID(UUID);
  if (&unit == &TDeviceUnit::Neutral()) throw Exception(Format("The drive has no unit with UUID %d", UUID));
  return unit;
}

bool TCurveWizard::DataCheck(const std::vector<AnsiString>& FParEditList, const TUnitService& UnitService,
                             std::int32_t MaxNumOfPoints) {
  try {
    ConvertParameters(FParEditList, UnitService);
    CheckValues(UnitService, MaxNumOfPoints);
    return true;
  } catch (const std::exception& e) {
    MessageDlg(Utf8ToWide(e.what()), mtError, MsgDlgButton(mbOK));
    return false;
  }
}

// Each value is quantised to a raw step of its unit; a bound is compared in raw steps
// too, so a value typed exactly at it is taken whatever the scale's rounding.
void TCurveWizard::ConvertParameters(const std::vector<AnsiString>& Texts, const TUnitService& UnitService) {
  const TUnitSystem system = UnitService.GetUnitSystem();
  for (int i = 0; i < GetNoOfWizardPars(); ++i) {
    TWizardPar& par = (*FWizardParameters)[static_cast<std::size_t>(i)];
    if (static_cast<std::size_t>(i) >= Texts.size()) IndexError(i);
    const TDeviceUnit& unit = UnitOf(UnitService, par.ParUUID);
    const double factor = GetUPIDFactor(unit.GetUnitInfo(system), par.ParUUID);
    const std::int64_t raw = unit.ValStrToInt_2(Texts[static_cast<std::size_t>(i)], system, factor);
    const double low = std::ceil(unit.ValToFloat_2(par.MinValue, usSI, 1.0) - RawBoundNoise);
    const double high = std::floor(unit.ValToFloat_2(par.MaxValue, usSI, 1.0) + RawBoundNoise);
    if (static_cast<double>(raw) < low || static_cast<double>(raw) > high) {
      const auto shown = [&](double Bound) {
        return unit.IntToValStr(unit.ValToInt(Bound, usSI), system, factor, true, {}) + " " +
               WideToAnsi(unit.GetUnitCaption(system));
      };
      throw Exception(AnsiToUtf8("Parameter '" + par.Caption + "' out of Range!\r\rMinimal Value: " +
                                 shown(par.MinValue) + "\rMaximal Value: " + shown(par.MaxValue) + "\r"));
    }
    par.Value = unit.IntToVal_2(raw, usSI, factor, true, {});
  }
}

void TCurveWizard::SetResult(double XLength, double T, std::int32_t MaxNumOfPoints) {
  FXLength = XLength;
  FNoOfSetPointsProposal = ProposalFromDuration(T, MaxNumOfPoints);
}

void TCurveWizard::SetFixedResult(double XLength) {
  FXLength = XLength;
  FNoOfSetPointsProposal = MinSetPointsProposal;
}

std::int32_t TCurveWizard::ProposalFromDuration(double T, std::int32_t MaxNumOfPoints) {
  std::int64_t p = RoundToInteger(T / ProposalStepSeconds) + 1;
  if (p <= MinSetPointsProposal) p = MinSetPointsProposal;
  if (p >= MaxNumOfPoints) p = MaxNumOfPoints;
  return static_cast<std::int32_t>(p);
}

// The factors are asked of the drive as its parameters, variables and curves ask them,
// so that a value typed in the wizard is the value the curve then shows.
void TCurveWizard::SetUPIDFactors(const TParameterService* Parameters) {
  FUPIDFactor_m1 = FUPIDFactor_1 = FUPIDFactor_2 = FGrPosScale = 1.0;
  if (!Parameters) return;
  FUPIDFactor_m1 = FactorOfUPID(*Parameters, PositionFactorUPID);
  FUPIDFactor_1 = FactorOfUPID(*Parameters, VelocityFactorUPID);
  FUPIDFactor_2 = FactorOfUPID(*Parameters, AccelerationFactorUPID);
  RotaryValue(*Parameters, FGrPosScale);
  TParameter* motorSide = Parameters->FindParameter(GearMotorSideUPID);
  if (motorSide && motorSide->GetValid() && motorSide->GetIntValue() == 0)
    LogWarning("Curve wizards: the gear's motor side (2057) is 0, the gear ratio is taken as 1");
}

double TCurveWizard::GetUPIDFactor(const TUnitInfo& UnitInfo, std::int32_t UUID) const {
  double factor = 1.0;
  if (UnitInfo.FUPID == PositionFactorUPID) factor = FUPIDFactor_m1;
  if (UnitInfo.FUPID == VelocityFactorUPID) factor = FUPIDFactor_1;
  if (UnitInfo.FUPID == AccelerationFactorUPID) factor = FUPIDFactor_2;
  if (RotaryMultipliedUnit(UUID)) factor *= FGrPosScale;
  if (RotaryDividedUnit(UUID) && FGrPosScale != 0) factor /= FGrPosScale;
  return factor;
}

}  // namespace vt
