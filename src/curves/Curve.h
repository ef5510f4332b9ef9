// The motion curve: equidistant setpoints over an X range (a time or a master position)
// that the drive plays back, with the descriptive values the drive keeps in the curve's
// info block. Everything is held as raw drive integers; SI values go through the units
// of the device the curve's service belongs to: the X unit for the length, the Y unit
// for the setpoints, each wizard parameter's own unit for the wizard's values.
//
// GUI thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "curves/CurveLimits.h"
#include "devices/objects/DataObject.h"
#include "parameters/units/UnitSystems.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"

namespace vt {

class TCurveWizard;
class TDeviceService;
class TDeviceUnit;
class TParameterService;
class TSLLongint;
class TUnitService;
struct TUnitInfo;

class TCurve final : public TVxDataObject {
 public:
  using TNoticedAs = TCurve;  // the freed notice it tells (LookAgain.h)
  static AnsiString ObjectType() { return "CurveObject"; }
  const char* ClassName() const { return "TCurve"; }

  // A new curve: the 18 info keys with their defaults, no setpoints, version 3; its model
  // entry is made with the device manager's model manager.
  TCurve();
  // A curve opened from its stored dictionaries, whose "Info" and "Data" it keeps (not
  // copies): ObjInfo's "Version" must be the curve manager's current one, else
  // "TCurve.CreateOpen: unknown type or version!" is raised and nothing is kept. A
  // missing "Downloaded" is added as false; a name marks the curve modified.
  TCurve(const TSLDictionary& ObjInfo, const TSLDictionary& ObjData);
  // Tells the watchers (TFreedNotice): the windows that show a curve let go of it as it is
  // freed, wherever that happens (a deletion, an upload, a configuration load, an import).
  ~TCurve() override;

  AnsiString GetObjectType() const override { return ObjectType(); }
  // "Type" 0, "Version" 3 and "Name", each added as a new entry.
  void SaveInfoToDict(TSLDictionary& ObjInfo) const override;
  void SaveDataToDict(TSLDictionary& ObjData) const override;

  // ---- Set-up ----
  // The info of a curve the wizard makes: offset, type, count, ID, name, units, the
  // wizard's X length, type and parameters; with CalcNew the wizard computes the
  // setpoints, unless they come from a file. "DataTypeSize" is the caller's.
  void InitCurve(TCurveWizard& Wizard, std::int32_t ACurveID, std::int32_t ANoOfSetPoints, std::int32_t AXYDimCode,
                 std::int32_t AXDimUUID, std::int32_t AYDimUUID, bool CalcNew);
  // The info of a curve joined from Source's kind: its offset, type, size and units, ID 1,
  // the name "Joined Curve", NewXLength (SI) and the manual wizard with that length; the
  // setpoints are the caller's.
  void InitJoinCurve(const TCurve& Source, std::int32_t NoOfSetPointsProposal, double NewXLength);
  // The curve counts as hand-made from now on: the manual wizard of its type with its
  // length; the setpoints stay.
  void ChangeToManual();
  // No setpoints; the flags stay.
  void ClearDataArray();

  // ---- Info (raw values unless SI is said) ----
  std::int64_t GetDataOffset() const { return Int(u"DataOffset"); }
  void SetDataOffset(std::int64_t Value) { FInfo->SetIntWithName(u"DataOffset", Value); }
  std::int64_t GetObjType() const { return Int(u"ObjType"); }
  void SetObjType(std::int64_t Value) { FInfo->SetIntWithName(u"ObjType", Value); }
  std::int64_t GetNoOfSetPoints() const { return Int(u"NoOfSetPoints"); }
  void SetNoOfSetPoints(std::int64_t Value) { FInfo->SetIntWithName(u"NoOfSetPoints", Value); }
  std::int64_t GetDataTypeSize() const { return Int(u"DataTypeSize"); }
  void SetDataTypeSize(std::int64_t Value) { FInfo->SetIntWithName(u"DataTypeSize", Value); }
  AnsiString GetCurveName() const;
  // The model caption is SetName's.
  void SetCurveName(const AnsiString& Value);
  std::int32_t GetID() const { return static_cast<std::int32_t>(Int(u"ID")); }
  // Another ID marks the curve and its device modified.
  void SetID(std::int32_t Value);
  double GetXLength() const;
  // Another raw length marks the curve and its device modified.
  void SetXLength(double Value);
  std::int32_t GetXDimUUID() const { return static_cast<std::int32_t>(Int(u"XDimUUID")); }
  void SetXDimUUID(std::int32_t Value) { FInfo->SetIntWithName(u"XDimUUID", Value); }
  std::int32_t GetYDimUUID() const { return static_cast<std::int32_t>(Int(u"YDimUUID")); }
  void SetYDimUUID(std::int32_t Value) { FInfo->SetIntWithName(u"YDimUUID", Value); }
  std::int32_t GetWizardType() const { return static_cast<std::int32_t>(Int(u"WizardType")); }
  void SetWizardType(std::int32_t Value) { FInfo->SetIntWithName(u"WizardType", Value); }
  // Index 0 to 6 ("WizardPar1" to "WizardPar7"); another index reads 0 and writes nothing.
  std::int64_t GetWizardParIntValue(int Index) const;
  void SetWizardParIntValue(int Index, std::int64_t Value);
  // Through the unit the registered wizard of the curve's wizard type gives the parameter.
  double GetWizardParSIValue(int Index) const;
  void SetWizardParSIValue(int Index, double Value);
  bool GetDownloaded() const { return FInfo->GetBoolWithName(u"Downloaded"); }
  void SetDownloaded(bool Value) { FInfo->SetBoolWithName(u"Downloaded", Value); }
  // The curve type ID: "ObjType" shifted right by 8 bits.
  std::int32_t GetCurveType() const;
  std::int32_t GetManualWizardType() const;
  bool GetIsManualType() const { return GetManualWizardType() == GetWizardType(); }
  AnsiString GetWizardCaption() const;
  WideString GetYDimUnitCaption(TUnitSystem System) const;

  // ---- Setpoints (index 0-based) ----
  // Outside the setpoints each raises "TCurve.GetData: index out of bounds." or
  // "TCurve.SetData: index out of bounds.".
  std::int32_t GetDataInt(std::int64_t Index) const;
  // The values of the whole setpoint array, the count looked up once rather than for
  // each; raises the GetData error where the array holds more than the setpoint count.
  std::vector<std::int32_t> GetDataArrayInts() const;
  // No flag is set.
  void SetDataInt(std::int64_t Index, std::int32_t Value);
  double GetDataSI(std::int64_t Index) const;
  void SetDataSI(std::int64_t Index, double Value);
  void AddNewIntData(std::int32_t Value);
  void AddNewSIData(double Value);
  // The setpoints become Count SI values Sample(i), i = 0 … Count - 1, as clearing them and
  // adding each would make them (Sample raises nothing), converted in blocks through the
  // Y unit looked up once.
  template <class F>
  void FillSI(std::int32_t Count, F&& Sample);
  void InsertNewIntData(std::int64_t Index, std::int32_t Value);
  void InsertNewSIData(std::int64_t Index, double Value);
  void RemoveDataAtIndex(std::int64_t Index);
  std::int32_t GetStartPointInt() const { return GetDataInt(0); }
  std::int32_t GetEndPointInt() const { return GetDataInt(static_cast<std::int64_t>(FData->GetCount()) - 1); }
  // The SI extremes; a curve without setpoints raises the GetData error.
  void GetMaxMin(double& Max, double& Min) const;
  // The stored raw value shown in System with the drive's unit factor, not rounded for
  // display; outside the setpoints "TCurve.GetDataString: index out of bounds.".
  AnsiString GetDataString(std::int64_t Index, TUnitSystem System) const;
  // The SI X distance between two setpoints; "Invalid curve" below two setpoints.
  double GetCurveResolution() const;
  // Linear between the two setpoints around X (SI), the last setpoint from the end on.
  double GetInterpolatedValue(double X) const;
  // The same of the raw setpoints, rounded half to even.
  std::int32_t GetInterpolatedIntValue(double X) const;

  // ---- Owner ----
  // The curve service the curve belongs to: its device gives the units and parameters.
  TDeviceService* CurveSrv() const { return FCurveSrv; }
  void SetCurveSrv(TDeviceService* Value) { FCurveSrv = Value; }
  bool DeleteRequest() const { return FDeleteRequest; }
  void SetDeleteRequest(bool Value) { FDeleteRequest = Value; }
  TSLDictionary* Info() const { return FInfo.get(); }
  TSLArray* Data() const { return FData.get(); }

  // The unit with UUID of the curve's device; raises naming the UUID when the device
  // has none, and when the curve belongs to no service.
  const TDeviceUnit& UnitWithUUID(std::int32_t UUID) const;
  // The drive's factor of a unit (UnitUPIDFactor, the gear by its switch); 1 without
  // a parameter service.
  double GetUPIDFactor(const TUnitInfo& Info, std::int32_t UnitUUID) const;

 private:
  std::int64_t Int(const char16_t* Key) const { return FInfo->GetIntWithName(Key); }
  // Marks the curve and its device modified.
  void Touched();
  const TUnitService& Units() const;
  const TParameterService* Parameters() const;
  // The setpoint at Index, checked against both the count and the array; Operation
  // names the access in the error.
  TSLLongint* Setpoint(std::int64_t Index, const char* Operation) const;
  [[noreturn]] void OutOfBounds(const char* Operation) const;
  const TDeviceUnit& XUnit() const { return UnitWithUUID(GetXDimUUID()); }
  const TDeviceUnit& YUnit() const { return UnitWithUUID(GetYDimUUID()); }
  const TDeviceUnit& WizardParUnit(int Index) const;
  std::int32_t ToRawSetpoint(double Value) const { return ToRawSetpoint(YUnit(), Value); }
  std::int32_t ToRawSetpoint(const TDeviceUnit& Unit, double Value) const;
  void AppendRaw(std::span<const std::int64_t> Values);
  // Clears the setpoints and adds those written. When it ends the curve holds the
  // setpoints written, also when a value could not be converted: the count follows them,
  // and any mark the curve and its device modified.
  class TSetpointWriter {
   public:
    TSetpointWriter(TCurve& Curve, std::int32_t Count);
    ~TSetpointWriter();
    TSetpointWriter(const TSetpointWriter&) = delete;
    TSetpointWriter& operator=(const TSetpointWriter&) = delete;
    // SI values through Unit after those written; a value refused raises the per-point
    // conversion's error.
    void Write(const TDeviceUnit& Unit, std::span<const double> Values);

   private:
    TCurve& FCurve;
  };
  // The wizard's parameters from index First on get raw 0.
  void ClearWizardPars(int First);
  // Linear between two neighbours of Value (raw or SI) at X.
  template <class F>
  double Interpolate(double X, F&& Value) const;

  TRef<TSLDictionary> FInfo;
  TRef<TSLArray> FData;
  bool FDeleteRequest = false;
  TDeviceService* FCurveSrv = nullptr;
};

template <class F>
void TCurve::FillSI(std::int32_t Count, F&& Sample) {
  TSetpointWriter writer(*this, Count);
  if (Count <= 0) return;
  const TDeviceUnit& unit = YUnit();
  double block[SetpointBlock];
  for (std::int64_t first = 0; first < Count; first += SetpointBlock) {
    const std::int64_t size = std::min<std::int64_t>(SetpointBlock, Count - first);
    for (std::int64_t i = 0; i < size; ++i) block[i] = Sample(first + i);
    writer.Write(unit, std::span<const double>(block, static_cast<std::size_t>(size)));
  }
}

}  // namespace vt
