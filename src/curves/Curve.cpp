// The motion curve; see Curve.h.
#include "curves/Curve.h"

#include <limits>

#include "curves/CurveLimits.h"
#include "curves/CurveManager.h"
#include "curves/CurveWizard.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/Parameter.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/coding/Rounding.h"
#include "runtime/objects/FreedNotice.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// Both constructors take their model entry from here, so a curve cannot be made before the device
// manager exists.
TModelItem* NewCurveEntry(TCurve* Curve) {
  TDeviceManager* devices = DeviceManager();
  if (!devices) throw Exception("TCurve: no device manager to hold the curve's tree entry");
  return devices->ModelManager().NewItem(TModelData(Curve));
}

}  // namespace

// The body runs before the members are released, so FInfo and FData still exist while the watchers
// are told.
TCurve::~TCurve() { TFreedNotice<TCurve>::Tell(this); }

TCurve::TCurve() : TVxDataObject(CurveModifiedImage, CurveNotModifiedImage) {
  SetModel(NewCurveEntry(this));
  ShowImage(false);
  FData = MakeRef<TSLArray>();
  FInfo = MakeRef<TSLDictionary>();
  for (const char16_t* key : {u"DataOffset", u"ObjType", u"NoOfSetPoints", u"DataTypeSize"})
    FInfo->SetIntWithName(key, 0);
  FInfo->SetStrWithName(u"CurveName", u"");
  for (const char16_t* key : {u"ID", u"XLength", u"XDimUUID", u"YDimUUID", u"WizardType"})
    FInfo->SetIntWithName(key, 0);
  for (const char16_t* key : WizardParKeys) FInfo->SetIntWithName(key, 0);
  FInfo->SetBoolWithName(u"Downloaded", false);
  FVersion = CurveVersion;
}

TCurve::TCurve(const TSLDictionary& ObjInfo, const TSLDictionary& ObjData)
    : TVxDataObject(CurveModifiedImage, CurveNotModifiedImage) {
  const std::int64_t current = TheCurveManager().GetActualVersion();
  if (ObjInfo.GetIntWithName(u"Version") != current)
    throw Exception(std::string(ClassName()) + ".CreateOpen: unknown type or version!");
  // The curve shares these two objects with ObjData, so a later change to the curve also shows in
  // the caller's dictionaries.
  FInfo.Assign(CheckedCast<TSLDictionary>(ObjData.GetObjWithName(u"Info")));
  FData.Assign(CheckedCast<TSLArray>(ObjData.GetObjWithName(u"Data")));
  // The drive holds 32-bit setpoints: a stored one that does not fit refuses the curve.
  for (int i = 0; i < FData->GetCount(); ++i)
    CheckedInt<std::int32_t>(CheckedCast<TSLLongint>(FData->GetObjAtIndex(i))->GetLongintValue(), u"Data");
  // The tree entry is made only after the version, both casts and the range of each setpoint have
  // been checked. A refused curve therefore leaves no entry behind; moved further up, it would.
  SetModel(NewCurveEntry(this));
  if (!FInfo->NameExists(u"Downloaded")) FInfo->SetBoolWithName(u"Downloaded", false);
  FVersion = static_cast<std::int32_t>(current);
  SetName(GetCurveName());
}

// Each entry is held until the dictionary takes it: a name it holds already raises, and
// the entry is freed.
void TCurve::SaveInfoToDict(TSLDictionary& ObjInfo) const {
  ObjInfo.AddObject(u"Type", MakeRef<TSLLongint>(0).get());
  ObjInfo.AddObject(u"Version", MakeRef<TSLLongint>(CurveVersion).get());
  ObjInfo.AddObject(u"Name", MakeRef<TSLString>(FInfo->GetStrWithName(u"CurveName")).get());
}

// Copies go out, so the saved dictionary does not hold the curve's own FInfo and FData objects.
void TCurve::SaveDataToDict(TSLDictionary& ObjData) const {
  ObjData.AddObject(u"Info", TRef<TSLDictionary>(FInfo->CopyDictionary()).get());
  ObjData.AddObject(u"Data", TRef<TSLArray>(FData->CopyArray()).get());
}

// ---- Set-up ----

void TCurve::InitCurve(TCurveWizard& Wizard, std::int32_t ACurveID, std::int32_t ANoOfSetPoints,
                       std::int32_t AXYDimCode, std::int32_t AXDimUUID, std::int32_t AYDimUUID, bool CalcNew) {
  // The order of the steps matters: SetXLength converts through the unit of XDimUUID, and
  // SetWizardParSIValue finds its unit through WizardType, so both must be stored first. The curve
  // service must be set before the call, since the units come from its device.
  SetDataOffset(CurveInfoBlockSize);
  // The dimension code goes above the low byte, where GetCurveType reads it back: a code of 3
  // gives 768 plus the kind, and 768 >> 8 is 3 again, as long as the kind stays below 256.
  SetObjType(static_cast<std::int64_t>(AXYDimCode) * 256 + CurveObjectKind);
  SetNoOfSetPoints(ANoOfSetPoints);
  SetID(ACurveID);
  SetCurveName(Name());
  SetXDimUUID(AXDimUUID);
  SetYDimUUID(AYDimUUID);
  SetXLength(Wizard.FXLength);
  SetWizardType(Wizard.FWizardType);
  const int count = Wizard.GetNoOfWizardPars();
  for (int i = 0; i < count; ++i) SetWizardParSIValue(i, Wizard.GetParSIValue(i));
  // Parameters the wizard does not have are zeroed, so none is left over from an earlier wizard
  // type.
  ClearWizardPars(count);
  if (CalcNew && Wizard.FWizardCaption != FromFileCaption) Wizard.CalcSetpoints(ANoOfSetPoints, *this);
}

void TCurve::InitJoinCurve(const TCurve& Source, std::int32_t NoOfSetPointsProposal, double NewXLength) {
  SetDataOffset(Source.GetDataOffset());
  SetObjType(Source.GetObjType());
  SetDataTypeSize(Source.GetDataTypeSize());
  SetXDimUUID(Source.GetXDimUUID());
  SetYDimUUID(Source.GetYDimUUID());
  // The count is set here while the array is untouched, so the two can differ until the setpoints
  // are written. A TSetpointWriter replaces this count with the number written, whereas
  // InsertNewIntData adds 1 to it.
  SetNoOfSetPoints(NoOfSetPointsProposal);
  SetID(1);
  SetName("Joined Curve");
  SetCurveName(Name());
  SetXLength(NewXLength);
  SetWizardType(Source.GetManualWizardType());
  // Reads the length back rather than using NewXLength, so the parameter follows the length as
  // stored in raw X units.
  SetWizardParSIValue(0, GetXLength());
  ClearWizardPars(1);
}

// The type is changed first because it decides the unit in which parameter 0 is stored. The manual
// type itself depends only on ObjType, not on the wizard type being replaced. None of these steps
// calls Touched.
void TCurve::ChangeToManual() {
  SetWizardType(GetManualWizardType());
  SetWizardParSIValue(0, GetXLength());
  ClearWizardPars(1);
}

// Writes raw zeros, which need no unit, so it also works for indexes for which the wizard defines
// no parameter.
void TCurve::ClearWizardPars(int First) {
  for (int i = First; i < MaxWizardPars; ++i) SetWizardParIntValue(i, 0);
}

void TCurve::ClearDataArray() {
  FData->Clear();
  SetNoOfSetPoints(0);
}

// ---- Info ----

AnsiString TCurve::GetCurveName() const { return WideToAnsi(FInfo->GetStrWithName(u"CurveName")); }

void TCurve::SetCurveName(const AnsiString& Value) { FInfo->SetStrWithName(u"CurveName", AnsiToWide(Value)); }

void TCurve::SetID(std::int32_t Value) {
  if (Value == GetID()) return;
  FInfo->SetIntWithName(u"ID", Value);
  Touched();
}

double TCurve::GetXLength() const { return XUnit().IntToVal(Int(u"XLength"), usSI); }

// The comparison is made on raw values, so a change too small for the X unit marks nothing: at
// 1000 steps per SI unit, 1.0 and 1.0001 both become 1000.
void TCurve::SetXLength(double Value) {
  const std::int64_t raw = XUnit().ValToInt(Value, usSI);
  if (raw == Int(u"XLength")) return;
  FInfo->SetIntWithName(u"XLength", raw);
  Touched();
}

std::int64_t TCurve::GetWizardParIntValue(int Index) const {
  return Index >= 0 && Index < MaxWizardPars ? Int(WizardParKeys[Index]) : 0;
}

void TCurve::SetWizardParIntValue(int Index, std::int64_t Value) {
  if (Index >= 0 && Index < MaxWizardPars) FInfo->SetIntWithName(WizardParKeys[Index], Value);
}

// The unit follows the wizard type stored at the moment, so the same raw parameter can read as
// another SI value once WizardType changes. Raises when no wizard of that type is registered.
const TDeviceUnit& TCurve::WizardParUnit(int Index) const {
  const TCurveWizard* wizard = TheCurveManager().GetWizardOfType(GetWizardType());
  if (!wizard) throw Exception(Format("TCurve: no setpoint wizard of type %d", GetWizardType()));
  return UnitWithUUID(wizard->GetParUUID(Index));
}

double TCurve::GetWizardParSIValue(int Index) const {
  return WizardParUnit(Index).IntToVal(GetWizardParIntValue(Index), usSI);
}

void TCurve::SetWizardParSIValue(int Index, double Value) {
  SetWizardParIntValue(Index, WizardParUnit(Index).ValToInt(Value, usSI));
}

// The unsigned cast makes the shift fill with zeros: 0xFF000100 gives 0x00FF0001 and not a
// negative type.
std::int32_t TCurve::GetCurveType() const {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(GetObjType()) >> 8);
}

std::int32_t TCurve::GetManualWizardType() const {
  return TheCurveManager().GetManualWizardTypeOfCurve(GetCurveType());
}

AnsiString TCurve::GetWizardCaption() const { return TheCurveManager().GetWizardCaption(GetWizardType()); }

WideString TCurve::GetYDimUnitCaption(TUnitSystem System) const { return YUnit().GetUnitCaption(System); }

// ---- Setpoints ----

TSLLongint* TCurve::Setpoint(std::int64_t Index, const char* Operation) const {
  // The stored count and the array length can differ, so the smaller one is the limit: with a
  // count of 100 and 40 values in the array, index 40 raises. The check also keeps the index
  // within int for the cast below.
  if (Index < 0 || Index >= GetNoOfSetPoints() || Index >= FData->GetCount()) OutOfBounds(Operation);
  return CheckedCast<TSLLongint>(FData->GetObjAtIndex(static_cast<int>(Index)));
}

void TCurve::OutOfBounds(const char* Operation) const {
  throw Exception(Format("%s.%s: index out of bounds.", ClassName(), Operation));
}

std::int32_t TCurve::GetDataInt(std::int64_t Index) const {
  return static_cast<std::int32_t>(Setpoint(Index, "GetData")->GetLongintValue());
}

// Only a surplus in the array raises. With a count of 10, an array of 12 is refused, while an
// array of 8 returns 8 values, so callers must take the length from the result.
std::vector<std::int32_t> TCurve::GetDataArrayInts() const {
  const int count = FData->GetCount();
  if (count > GetNoOfSetPoints()) OutOfBounds("GetData");
  std::vector<std::int32_t> values(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    values[static_cast<std::size_t>(i)] =
        static_cast<std::int32_t>(CheckedCast<TSLLongint>(FData->GetObjAtIndex(i))->GetLongintValue());
  return values;
}

void TCurve::SetDataInt(std::int64_t Index, std::int32_t Value) { Setpoint(Index, "SetData")->SetLongintValue(Value); }

double TCurve::GetDataSI(std::int64_t Index) const { return YUnit().IntToVal(GetDataInt(Index), usSI); }

void TCurve::SetDataSI(std::int64_t Index, double Value) {
  // Called for its check alone: a bad index raises before the value is converted or anything is
  // written.
  Setpoint(Index, "SetData");
  SetDataInt(Index, ToRawSetpoint(Value));
  Touched();
}

// A setpoint the drive cannot hold in its 32 bits is refused rather than cut.
std::int32_t TCurve::ToRawSetpoint(const TDeviceUnit& Unit, double Value) const {
  // The range is tested in 64 bits before the cast: 2147483647 passes, while 2147483648 would wrap
  // to a negative setpoint.
  const std::int64_t raw = Unit.ValToInt(Value, usSI);
  if (raw < std::numeric_limits<std::int32_t>::min() || raw > std::numeric_limits<std::int32_t>::max())
    throw Exception(Format("%s: setpoint %g outside the drive's 32-bit range", ClassName(), Value));
  return static_cast<std::int32_t>(raw);
}

// Appends at the array's end, not at the stored count, and goes through the insert so that the
// count and the modified marks follow.
void TCurve::AddNewIntData(std::int32_t Value) { InsertNewIntData(FData->GetCount(), Value); }

void TCurve::AddNewSIData(double Value) { AddNewIntData(ToRawSetpoint(Value)); }

// Updates neither the count nor the modified marks and checks no range; TSetpointWriter does the
// former when it ends and passes in only values within 32 bits.
void TCurve::AppendRaw(std::span<const std::int64_t> Values) {
  FData->AddObjects(static_cast<int>(Values.size()), [&](int i) { return new TSLLongint(false, Values[i]); });
}

TCurve::TSetpointWriter::TSetpointWriter(TCurve& Curve, std::int32_t Count) : FCurve(Curve) {
  // Only the array is emptied here. The stored count keeps its old value until the writer ends, so
  // it must not be relied on in between.
  FCurve.FData->Clear();
  if (Count > 0) FCurve.FData->SetCapacity(Count);
}

// Also runs while an exception unwinds, which keeps count and array equal: if the 60th of 100
// values is refused, the curve ends with 59 setpoints and a count of 59.
TCurve::TSetpointWriter::~TSetpointWriter() {
  const int written = FCurve.FData->GetCount();
  FCurve.SetNoOfSetPoints(written);
  if (written > 0) FCurve.Touched();
}

void TCurve::TSetpointWriter::Write(const TDeviceUnit& Unit, std::span<const double> Values) {
  std::int64_t raw[SetpointBlock];
  while (!Values.empty()) {
    const std::size_t taken = std::min(Values.size(), std::size(raw));
    // The result is the number of leading values converted. If the fifth of ten is refused, it is
    // 4: those four are appended and the fifth becomes Values.front().
    const std::size_t converted = Unit.ValsToInts(Values.first(taken), usSI, 1.0,
                                                  std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max(), raw);
    FCurve.AppendRaw(std::span<const std::int64_t>(raw, converted));
    Values = Values.subspan(converted);
    // The value refused raises the conversion's error or the drive's range error.
    if (converted < taken) {
      // Converts the refused value alone to raise its specific error. Should it convert after all,
      // it is stored and the loop goes on behind it, so each pass consumes at least one value.
      raw[0] = FCurve.ToRawSetpoint(Unit, Values.front());
      FCurve.AppendRaw(std::span<const std::int64_t>(raw, 1));
      Values = Values.subspan(1);
    }
  }
}

void TCurve::InsertNewIntData(std::int64_t Index, std::int32_t Value) {
  // An index equal to the array length is allowed and appends.
  if (Index < 0 || Index > FData->GetCount()) throw Exception(Format("%s.SetData: index out of bounds.", ClassName()));
  FData->InsertObject(static_cast<int>(Index), new TSLLongint(false, Value));
  SetNoOfSetPoints(GetNoOfSetPoints() + 1);
  Touched();
}

void TCurve::InsertNewSIData(std::int64_t Index, double Value) { InsertNewIntData(Index, ToRawSetpoint(Value)); }

void TCurve::RemoveDataAtIndex(std::int64_t Index) {
  Setpoint(Index, "SetData");
  FData->RemoveObject(static_cast<int>(Index));
  SetNoOfSetPoints(GetNoOfSetPoints() - 1);
  Touched();
}

void TCurve::GetMaxMin(double& Max, double& Min) const {
  // Starting from setpoint 0 makes an empty curve raise here. Max is never below Min, so a value
  // above Max need not be tested against Min: 3, 5, 1 gives 5 and 1.
  Max = Min = GetDataSI(0);
  for (std::int64_t i = 1; i < GetNoOfSetPoints(); ++i) {
    const double x = GetDataSI(i);
    if (x > Max)
      Max = x;
    else if (x < Min)
      Min = x;
  }
}

AnsiString TCurve::GetDataString(std::int64_t Index, TUnitSystem System) const {
  const std::int32_t raw = static_cast<std::int32_t>(Setpoint(Index, "GetDataString")->GetLongintValue());
  const TDeviceUnit& unit = YUnit();
  const double factor = GetUPIDFactor(unit.GetUnitInfo(System), unit.UUID());
  return unit.IntToValStr(raw, System, factor, true, {});
}

double TCurve::GetCurveResolution() const {
  const std::int64_t count = GetNoOfSetPoints();
  // N setpoints enclose N - 1 intervals, so 5 setpoints over a length of 2.0 lie 0.5 apart; a
  // single one would divide by zero.
  if (count <= 1) throw Exception("Invalid curve");
  return GetXLength() / static_cast<double>(count - 1);
}

// X becomes a position p counted in intervals. With 5 setpoints over 2.0, X = 0.75 gives p = 1.5,
// so the result lies halfway between setpoints 1 and 2. An X one interval or more before the start
// gives a negative index, which the getters of both callers refuse.
template <class F>
double TCurve::Interpolate(double X, F&& Value) const {
  const std::int64_t last = GetNoOfSetPoints() - 1;
  const double p = static_cast<double>(last) * X / GetXLength();
  const std::int64_t i = TruncToInteger(p);
  // Stops at the last setpoint, since the line below would otherwise read one past it.
  if (i >= last) return Value(last);
  const double a = Value(i);
  return a + (Value(i + 1) - a) * (p - static_cast<double>(i));
}

double TCurve::GetInterpolatedValue(double X) const {
  return Interpolate(X, [this](std::int64_t i) { return GetDataSI(i); });
}

// Between two raw setpoints the result stays within 32 bits.
std::int32_t TCurve::GetInterpolatedIntValue(double X) const {
  const double v = Interpolate(X, [this](std::int64_t i) { return static_cast<double>(GetDataInt(i)); });
  return static_cast<std::int32_t>(RoundToInteger(v));
}

// ---- Owner ----

void TCurve::Touched() {
  // The curve is marked even without a service; the device only when there is one.
  SetModified(true);
  if (FCurveSrv) FCurveSrv->Device()->ModifiedFlag = true;
}

// Every SI conversion of the curve passes through here, so SetCurveSrv must come before any SI
// access; raw access works without it.
const TUnitService& TCurve::Units() const {
  if (!FCurveSrv) throw Exception("TCurve: the curve belongs to no curve service, so it has no units");
  const auto* units = FCurveSrv->Device()->Sibling<TUnitService>("UnitService");
  if (!units) throw Exception("TCurve: the curve's device has no unit service");
  return *units;
}

const TParameterService* TCurve::Parameters() const {
  return FCurveSrv ? FCurveSrv->Device()->Sibling<TParameterService>("ParameterService") : nullptr;
}

const TDeviceUnit& TCurve::UnitWithUUID(std::int32_t UUID) const {
  const TDeviceUnit& unit = Units().GetUnitWithUUID(UUID);
  // The neutral unit is recognised by its address and refused, so no SI value is converted through
  // it.
  if (&unit == &TDeviceUnit::Neutral()) throw Exception(Format("TCurve: the drive has no unit with UUID %d", UUID));
  return unit;
}

double TCurve::GetUPIDFactor(const TUnitInfo& Info, std::int32_t UnitUUID) const {
  const TParameterService* parameters = Parameters();
  bool gearUsed = false;
  // UnitUPIDFactor also reports through gearUsed, which is not needed here and is dropped.
  return parameters ? UnitUPIDFactor(*parameters, Info, UnitUUID, true, false, gearUsed) : 1.0;
}

}  // namespace vt
