// The setpoint wizards, position over time and position over master increments: each
// class with its fixed type code, its parameters by position in its definition, its own
// checks and info values, and the profile it samples (SetpointFormulas.h).
#pragma once

#include <optional>

#include "curves/CurveWizard.h"
#include "curves/SetpointFormulas.h"

namespace vt {

template <std::int32_t TypeCode>
class TFixedTypeWizard : public TCurveWizard {
 public:
  using TCurveWizard::TCurveWizard;
  std::int32_t GetWizardType() const override { return TypeCode; }
};

// The axis of a shape the wizards draw over time and over the master's increments alike.
// Time: 0 CurveLength, X in seconds. Increments: 0 NomEncSpeed, 1 CamLength, X in
// increments at NomEncSpeed per second, and the duration leads the info values. The
// shape's own parameters and info values follow.
enum class TShapeAxis { Time, Increments };

template <std::int32_t TypeCode, TShapeAxis Axis>
class TAxisWizard : public TFixedTypeWizard<TypeCode> {
 public:
  using TFixedTypeWizard<TypeCode>::TFixedTypeWizard;

 protected:
  static constexpr bool OverIncrements = Axis == TShapeAxis::Increments;
  static constexpr int FirstShapePar = OverIncrements ? 2 : 1;

  double ShapePar(int Index) const { return this->ParValue(FirstShapePar + Index); }
  double XLength() const { return this->ParValue(FirstShapePar - 1); }
  double Duration() const { return OverIncrements ? XLength() / this->ParValue(0) : XLength(); }
  // Sets the duration's info value where the axis shows one; gives the index of the
  // shape's first.
  int SetDurationInfo() {
    if (!OverIncrements) return 0;
    this->SetInfo(0, Duration());
    return 1;
  }
};

// The shapes on both axes; their members are instantiated for the type codes below alone.
// Sine, 0 StartPoint, 1 EndPoint: info stroke, peak velocity, acceleration.
template <std::int32_t TypeCode, TShapeAxis Axis>
class TSineShapeWizard final : public TAxisWizard<TypeCode, Axis> {
 public:
  using TAxisWizard<TypeCode, Axis>::TAxisWizard;
  void CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) override;

 protected:
  void CheckValues(const TUnitService& UnitService, std::int32_t MaxNumOfPoints) override;
};

// Minimum jerk, 0 StartPoint, 1 EndPoint: info stroke, peak velocity, acceleration, jerk.
template <std::int32_t TypeCode, TShapeAxis Axis>
class TMinJerkShapeWizard final : public TAxisWizard<TypeCode, Axis> {
 public:
  using TAxisWizard<TypeCode, Axis>::TAxisWizard;
  void CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) override;

 protected:
  void CheckValues(const TUnitService& UnitService, std::int32_t MaxNumOfPoints) override;
};

// Standstill, 0 the point: every setpoint at it.
template <std::int32_t TypeCode, TShapeAxis Axis>
class TStandstillShapeWizard final : public TAxisWizard<TypeCode, Axis> {
 public:
  using TAxisWizard<TypeCode, Axis>::TAxisWizard;
  void CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) override;

 protected:
  void CheckValues(const TUnitService& UnitService, std::int32_t MaxNumOfPoints) override;
};

using TSineWizard = TSineShapeWizard<0x0301, TShapeAxis::Time>;
using TMinJerkWizard = TMinJerkShapeWizard<0x0501, TShapeAxis::Time>;
using TStandstillWizard = TStandstillShapeWizard<0x0201, TShapeAxis::Time>;
using TSinPosIncWizard = TSineShapeWizard<0x1301, TShapeAxis::Increments>;
using TMinJerkPosIncWizard = TMinJerkShapeWizard<0x1501, TShapeAxis::Increments>;
using TStandstillPosIncWizard = TStandstillShapeWizard<0x1201, TShapeAxis::Increments>;
extern template class TSineShapeWizard<0x0301, TShapeAxis::Time>;
extern template class TMinJerkShapeWizard<0x0501, TShapeAxis::Time>;
extern template class TStandstillShapeWizard<0x0201, TShapeAxis::Time>;
extern template class TSineShapeWizard<0x1301, TShapeAxis::Increments>;
extern template class TMinJerkShapeWizard<0x1501, TShapeAxis::Increments>;
extern template class TStandstillShapeWizard<0x1201, TShapeAxis::Increments>;

// ---- Position over time: X in seconds ----

// 0 StartPoint, 1 EndPoint, 2 MaxVel, 3 StartAcc, 4 EndDec. Info: duration, stroke, peak
// velocity. A zero stroke, and a duration the time unit cannot hold, are refused.
class TPToPWizard final : public TFixedTypeWizard<0x0401> {
 public:
  using TFixedTypeWizard::TFixedTypeWizard;
  void CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) override;

 protected:
  void CheckValues(const TUnitService& UnitService, std::int32_t MaxNumOfPoints) override;

 private:
  std::optional<TPToPProfile> FProfile;
};

// 0 StartPoint, 1 EndPoint, 2 v_Max, 3 a_Acc, 4 a_Dec, 5 r (jerk). Info: duration,
// stroke, peak velocity, peak acceleration and deceleration. A zero stroke is refused.
class TLimitJerkWizard final : public TFixedTypeWizard<0x0701> {
 public:
  using TFixedTypeWizard::TFixedTypeWizard;
  void CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) override;
  // The profile of the last check; none before it.
  const std::optional<TLimitJerkProfile>& Profile() const { return FProfile; }

 protected:
  void CheckValues(const TUnitService& UnitService, std::int32_t MaxNumOfPoints) override;

 private:
  std::optional<TLimitJerkProfile> FProfile;
};

// 0 the curve's length: zeros the user edits, or values from a file. Serves hand-made
// curves of either kind.
template <std::int32_t TypeCode>
class TZeroWizard : public TFixedTypeWizard<TypeCode> {
 public:
  using TFixedTypeWizard<TypeCode>::TFixedTypeWizard;
  void CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) override {
    this->FillCurve(Curve, NoOfSetPoints, [](double) { return 0.0; });
  }

 protected:
  void CheckValues(const TUnitService&, std::int32_t) override { this->SetFixedResult(this->ParValue(0)); }
};

class TManualWizard final : public TZeroWizard<0x0101> {
 public:
  using TZeroWizard::TZeroWizard;
};

// ---- Position over master increments: X in increments, at NomEncSpeed per second ----

// 0 NomEncSpeed, 1 StartPoint, 2 EndPoint, 3 AccLength, 4 ProportionalLength, 5 DecLength.
// Info: stroke, duration, cam length, acceleration, velocity, deceleration.
class TVALengthPosIncWizard final : public TFixedTypeWizard<0x1401> {
 public:
  using TFixedTypeWizard::TFixedTypeWizard;
  void CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) override;

 protected:
  void CheckValues(const TUnitService& UnitService, std::int32_t MaxNumOfPoints) override;
};

// 0 NomEncSpeed, 1 ConvVelocity, 2 StartPoint, 3 EndPoint, 4 AccStroke, 5 DecStroke; the
// phases' master lengths are whole increments. Info: stroke, duration, cam length, the
// acceleration's and deceleration's increments, acceleration, deceleration. Strokes
// longer together than the stroke, and a cam of no length, are refused.
class TConvSyncPosIncWizard final : public TFixedTypeWizard<0x1601> {
 public:
  using TFixedTypeWizard::TFixedTypeWizard;
  void CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) override;

 protected:
  void CheckValues(const TUnitService& UnitService, std::int32_t MaxNumOfPoints) override;
};

// 0 CamLength: zeros the user edits.
class TManualPosIncWizard final : public TZeroWizard<0x1101> {
 public:
  using TZeroWizard::TZeroWizard;
};

}  // namespace vt
