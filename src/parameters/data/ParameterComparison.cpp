// The comparison of two devices' parameters; see ParameterComparison.h.
#include "parameters/data/ParameterComparison.h"

#include <cmath>

#include "devices/Device.h"
#include "devices/SoftwareInstances.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/IntegerParameterBase.h"
#include "parameters/values/ParameterKinds.h"
#include "parameters/values/RadioParameters.h"
#include "platform/Format.h"
#include "platform/NumberText.h"

namespace vt {

namespace {

// Compares the parameters of two devices from flat copies. FillDeviceList turns a service's index
// into a list of objects with value, unit, raw data and access marks; CompareParameters then
// matches two such lists by UPID and collects the differences. ValueCells and DifferenceFileLines
// make text of the result, for cells and for file lines. Both lists must be filled before the
// comparison, which itself asks no service.
constexpr std::int32_t SafetyTreeUPID = 0xFFFF;
constexpr std::int32_t DeveloperLevel = 15;
constexpr std::int32_t LowestComparisonLevel = 7;
// Read and write bits of the permission byte.
constexpr std::uint8_t ReadUser = 0x01, ReadService = 0x04;
constexpr std::uint8_t WriteUser = 0x02, WriteService = 0x08, WriteDeveloper = 0x20;
constexpr const char* MissingValue = "UPID does not exist";
constexpr const char* InvalidValue = "---";

// Missing stands in when the service has no such parameter, not when its value is empty.
AnsiString TreeName(const TParameterService& Service, std::int32_t UPID, const char* Missing) {
  TParameter* p = Service.FindParameter(UPID);
  return p ? p->GetStrValue() : AnsiString(Missing);
}

TUnitSystem UnitSystemOf(const TParameterService& Service) {
  const auto* units = Service.Device()->Sibling<TUnitService>("UnitService");
  return units ? units->GetUnitSystem() : usMetric;
}

// v with three decimals when it has a fraction in its first three, else none; rounded
// to ten significant digits first.
AnsiString UnitValueText(double V) {
  // Infinity and NaN have no usable logarithm and go out as they are.
  if (!std::isfinite(V)) return FloatToStr(V);
  if (V != 0) {
    // Scales so that ten digits stand before the point: for 2.9999999999996 the factor is 1e9, and
    // rounding gives 3. Zero is left out because its logarithm is infinite.
    const double magnitude = std::pow(10.0, 9 - std::floor(std::log10(std::fabs(V))));
    V = std::round(V * magnitude) / magnitude;
  }
  // 2.5 gives 2500, remainder 500, so "2.500"; 2.0004 gives 2000, remainder 0, so "2".
  const bool fraction = std::fmod(std::round(V * 1000), 1000.0) != 0;
  return Format(fraction ? "%.3f" : "%.0f", V);
}

// A radio directory's value: the text of its selected option.
void FillRadioDir(TParameter& P, TParaObject& O) {
  const bool newValue = P.IsSafetyParameter() && dynamic_cast<TRadioDir8Parameter*>(&P);
  // Without a selected option the value stays empty.
  if (TParameter* option = ChoiceOption(&P, newValue ? TChoiceOption::NewSelected : TChoiceOption::Selected))
    O.Value = option->GetChildValueStr(P.GetDisplayModeStr());
  O.Writable = P.CanWrite(WriteUser);
}

void FillValue(TParameter& P, TUnitSystem System, TParaObject& O) {
  // A safety parameter is compared by its new value where the branches below distinguish the two.
  const bool safety = P.IsSafetyParameter();
  if (!P.GetValid()) {
    O.Value = InvalidValue;
  } else if (P.IsBoolean()) {
    O.Value = (safety ? P.GetNewBoolValue() : P.GetBoolValue()) ? "true" : "false";
  } else if (P.IsInteger()) {
    O.Value = IntToStr(safety ? P.GetNewIntValue() : P.GetIntValue());
    if (!safety) {
      TValueRec scaled;
      P.GetScaledValue(scaled, System, P.GetDisplayModeStr());
      O.ScaledVAlue = scaled.ValueStr.str();
    }
  } else if (P.IsString()) {
    O.Value = safety ? P.GetStrNewValue() : P.GetStrValue();
  } else if (P.IsFloat()) {
    O.Value = FloatToStr(P.GetFloatValue());
  }
}

// An integer's value in its unit: (raw × scale + offset) in the current unit system.
void FillUnit(TGenericIntParameter& P, TUnitSystem System, TParaObject& O) {
  const TUnitInfo unit = P.DeviceUnit().GetUnitInfo(System);
  O.UnitOfValue = WideToAnsi(unit.Caption);
  O.Scale = unit.Scale;
  O.Offset = unit.Offset;
  const double raw = static_cast<double>(P.IsSafetyParameter() ? P.GetNewIntValue() : P.GetIntValue());
  O.Value = UnitValueText(raw * O.Scale + O.Offset);
}

bool InRange(std::int32_t UPID, const TCompareOptions& Options) {
  const bool boxes[] = {Options.OS, Options.MC, Options.Interface, Options.Application, Options.Safety};
  const std::int32_t range = UPID / SoftwareInstanceSpan;  // from 5000h on nothing is compared
  // The sign is tested because integer division rounds toward zero: -5 would otherwise land in
  // range 0 and count as OS. The bound is tested before boxes is indexed.
  return UPID >= 0 && range < static_cast<std::int32_t>(std::size(boxes)) && boxes[range];
}

bool Differ(const TParaObject& E, const TParaObject& F, bool RawDataOnly) {
  // Raw data decides when both sides have it; if one lacks it, the values are compared even with
  // RawDataOnly.
  if (RawDataOnly && !E.RawData.empty() && !F.RawData.empty()) return E.RawData != F.RawData;
  return E.Value != F.Value || E.Scale != F.Scale || E.Offset != F.Offset;
}

AnsiString ShownValue(const TParaObject& O) { return O.ScaledVAlue.empty() ? O.Value : O.ScaledVAlue; }

AnsiString ScaleText(const TParaObject& O) {
  return O.UnitOfValue + "(Scale: " + Format("%10.5e", O.Scale) + ", Offset: " + Format("%10.5e", O.Offset) + ")";
}

}  // namespace

void TParaObjectList::Clear() {
  FItems.clear();
  FFirst.clear();
}

void TParaObjectList::Add(TParaObject Object) {
  // size() is the position the object is about to take, so this must precede push_back. With a
  // repeated UPID, Find keeps giving the first object.
  FFirst.try_emplace(Object.UPID, FItems.size());
  FItems.push_back(std::move(Object));
}

// The pointer leads into the list's own items and is invalid after Clear.
const TParaObject* TParaObjectList::Find(std::int32_t UPID) const {
  const auto it = FFirst.find(UPID);
  return it == FFirst.end() ? nullptr : &FItems[it->second];
}

void TDifferenceList::Clear() {
  FItems.clear();
  FKeys.clear();
}

bool TDifferenceList::Add(std::int32_t UPID, TDParaObject Difference) {
  // The first difference stored for a UPID stays; a later one is refused.
  if (!FKeys.insert(UPID).second) return false;
  FItems.emplace_back(UPID, std::move(Difference));
  return true;
}

TTreeNames Trees(const TParameterService& Service) {
  TTreeNames names;
  names.OS = TreeName(Service, SoftwareInstances[siOS].TreeUPID, "");
  names.MC = TreeName(Service, SoftwareInstances[siMC].TreeUPID, "None");
  names.Interface = TreeName(Service, SoftwareInstances[siIntf].TreeUPID, "None");
  names.Application = TreeName(Service, SoftwareInstances[siAppl].TreeUPID, "None");
  names.Safety = TreeName(Service, SafetyTreeUPID, "");
  return names;
}

std::int32_t ComparisonUser(const TDevice& Device1, const TDevice& Device2) {
  // Levels 9 and 15 give 9, while 3 and 15 give 7, the lowest level used.
  return std::max(std::min(Device1.GetUserPermission(), Device2.GetUserPermission()), LowestComparisonLevel);
}

void FillDeviceList(TParameterService& Service, std::int32_t User, TParaObjectList& List) {
  List.Clear();
  const TUnitSystem system = UnitSystemOf(Service);
  const TParameterIndex& index = Service.ParameterList();
  for (int i = 0; i < index.Count(); ++i) {
    TParameter& p = *index.At(i).Node;
    const bool directory = p.IsDirectory();
    // Plain folders carry no value; a radio directory does, through its selected option, and is
    // listed while valid.
    if (directory && !(p.GetValid() && IsRadioDir(&p))) continue;
    TParaObject o;
    o.UPID = p.MasterUPID();
    o.Path = p.GetPath();
    o.Name = p.Caption();
    // Service marks what a user cannot read but service can; developer marks what service cannot
    // read. CompareList hides the latter below level 15.
    o.IsService = !p.CanRead(ReadUser) && p.CanRead(ReadService);
    o.IsDeveloper = !p.CanRead(ReadService);
    if (directory) {
      FillRadioDir(p, o);
    } else {
      FillValue(p, system, o);
      // Level 15 is judged by the developer's write bit, lower levels by the service bit.
      o.Writable = p.CanWrite(User >= DeveloperLevel ? WriteDeveloper : WriteService);
      // Left empty for invalid parameters and children, which makes Differ fall back to their
      // values.
      if (p.GetValid() && !p.IsChild()) o.RawData = p.GetRawDataStr("HEX");
      // An invalid integer skips this, or its "---" would be overwritten by a number.
      if (auto* integer = dynamic_cast<TGenericIntParameter*>(&p); integer && p.GetValid())
        FillUnit(*integer, system, o);
    }
    List.Add(std::move(o));
  }
}

// One direction of the comparison: A is walked and B searched. Side tells which device A is, so
// that ParaObject1 stays device 1 in both directions.
void CompareList(const TParaObjectList& A, const TParaObjectList& B, int Side, const TCompareOptions& Options,
                 TDifferenceList& Differences) {
  for (const TParaObject& e : A.Items()) {
    if (!InRange(e.UPID, Options)) continue;
    if (e.IsDeveloper && Options.User < DeveloperLevel) continue;
    // The filters look at A's object alone. A parameter writable on device 2 but not on device 1
    // is skipped in the first pass and reported by the second.
    if (Options.WritableOnly && !e.Writable) continue;
    if (const TParaObject* f = B.Find(e.UPID)) {
      if (!Differ(e, *f, Options.RawDataOnly)) continue;
      Differences.Add(e.UPID, Side == 1 ? TDParaObject{e, *f} : TDParaObject{*f, e});
      continue;
    }
    TParaObject missing;
    missing.Value = MissingValue;
    // -1 marks the placeholder; DifferenceFileLines then takes the UPID from the other side.
    missing.UPID = -1;
    if (Side == 1) {
      Differences.Add(e.UPID, {e, std::move(missing)});
    } else {
      // File lines take the name from the first object, which here is the placeholder; its path
      // stays empty.
      missing.Name = e.Name;
      Differences.Add(e.UPID, {std::move(missing), e});
    }
  }
}

void CompareParameters(const TParaObjectList& List1, const TParaObjectList& List2, const TCompareOptions& Options,
                       TDifferenceList& Differences) {
  Differences.Clear();
  CompareList(List1, List2, 1, Options, Differences);
  // Adds what the first pass could not see, above all parameters missing on device 1. Differences
  // already found come up again and are refused by Add, so the order is that of List1, then the
  // additions from List2.
  CompareList(List2, List1, 2, Options, Differences);
}

// UPID 1377 reads "0561h" in hex, padded to four digits, and "1377" otherwise.
AnsiString ComparedUPIDText(std::int32_t UPID, bool Hex) { return Hex ? Format("%4.4xh", UPID) : IntToStr(UPID); }

std::pair<AnsiString, AnsiString> ValueCells(const TDParaObject& Difference) {
  const TParaObject& one = Difference.ParaObject1;
  const TParaObject& two = Difference.ParaObject2;
  // With unequal scaling, equal-looking values can mean different things, so scale and offset are
  // shown beside them.
  if (one.Scale != two.Scale || one.Offset != two.Offset)
    return {ShownValue(one) + ScaleText(one), ShownValue(two) + ScaleText(two)};
  return {ShownValue(one) + " " + one.UnitOfValue, ShownValue(two) + " " + two.UnitOfValue};
}

std::vector<AnsiString> DifferenceFileLines(const TDifferenceList& Differences, bool Hex) {
  std::vector<AnsiString> lines{"@FileType,PVL", "@FormatVersion,1", "", "UPID,Path,Name,Value1,Value2"};
  lines.reserve(lines.size() + Differences.Items().size());
  for (const auto& [upid, d] : Differences.Items()) {
    const TParaObject& one = d.ParaObject1;
    const TParaObject& two = d.ParaObject2;
    // Writes Value itself, not the scaled text that ValueCells prefers, with the unit directly
    // behind it: "25.500" and "mm" give "25.500mm".
    lines.push_back(ComparedUPIDText(one.UPID == -1 ? two.UPID : one.UPID, Hex) + "," + one.Path + "," + one.Name +
                    "," + one.Value + one.UnitOfValue + "," + two.Value + two.UnitOfValue);
  }
  return lines;
}

}  // namespace vt
