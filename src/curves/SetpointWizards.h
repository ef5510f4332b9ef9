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

// ---- Position over time: X in seconds ----

// 0 CurveLength, 1 StartPoint, 2 EndPoint. Info: stroke, peak velocity, acceleration.
class TSineWizard final : public TFixedTypeWizard<0x0301> {
 public:
  using TFixedTypeWizard::TFixedTypeWizard;
  void CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) override;

 protected:
  void CheckValues(const TUnitService& UnitService, std::int32_t MaxNumOfPoints) override;
};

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

// 0 CurveLength, 1 StartPoint, 2 EndPoint. Info: stroke, peak velocity, acceleration, jerk.
class TMinJerkWizard final : public TFixedTypeWizard<0x0501> {
 public:
  using TFixedTypeWizard::TFixedTypeWizard;
  void CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) override;

 protected:
  void CheckValues(const TUnitService& UnitService, std::int32_t MaxNumOfPoints) override;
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

// 0 CurveLength, 1 StandstillPoint: every setpoint at the point.
class TStandstillWizard final : public TFixedTypeWizard<0x0201> {
 public:
  using TFixedTypeWizard::TFixedTypeWizard;
  void CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) override;

 protected:
  void CheckValues(const TUnitService& UnitService, std::int32_t MaxNumOfPoints) override;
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

// 0 NomEncSpeed, 1 CamLength, 2 StartPoint, 3 EndPoint: the sine wizard's curve over the
// cam. Info: duration, stroke, peak velocity, acceleration.
class TSinPosIncWizard final : public TFixedTypeWizard<0x1301> {
 public:
  using TFixedTypeWizard::TFixedTypeWizard;
  void CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) override;

 protected:
  void CheckValues(const TUnitService& UnitService, std::int32_t MaxNumOfPoints) override;
};

// 0 NomEncSpeed, 1 CamLength, 2 StartPoint, 3 EndPoint: the minimum-jerk curve over the
// cam. Info: duration, stroke, peak velocity, acceleration, jerk.
class TMinJerkPosIncWizard final : public TFixedTypeWizard<0x1501> {
 public:
  using TFixedTypeWizard::TFixedTypeWizard;
  void CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) override;

 protected:
  void CheckValues(const TUnitService& UnitService, std::int32_t MaxNumOfPoints) override;
};

// 0 NomEncSpeed, 1 CamLength, 2 StandStillPoint. Info: duration.
class TStandstillPosIncWizard final : public TFixedTypeWizard<0x1201> {
 public:
  using TFixedTypeWizard::TFixedTypeWizard;
  void CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) override;

 protected:
  void CheckValues(const TUnitService& UnitService, std::int32_t MaxNumOfPoints) override;
};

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
