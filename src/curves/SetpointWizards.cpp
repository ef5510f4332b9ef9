// The setpoint wizards; see SetpointWizards.h. Every check runs after the base class has
// turned the typed texts into SI values; what it raises is shown to the user.
#include "curves/SetpointWizards.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "parameters/units/DeviceUnit.h"
#include "parameters/units/UnitService.h"
#include "platform/Exceptions.h"
#include "runtime/coding/Rounding.h"

namespace vt {

namespace {

// The raw times the drive holds: below 2^31 steps of the duration's unit.
constexpr double Two31 = 2147483648.0;

[[noreturn]] void RangeError(const AnsiString& Reason) { throw Exception(AnsiToUtf8("Range Error!\r\r" + Reason)); }

void CheckStroke(double Start, double End) {
  // Compared exactly. Equal positions must stop here, before a profile divides by values derived
  // from the stroke.
  if (Start == End) RangeError("Stroke must not be zero!");
}

// Value lies beyond Limit by more than the rounding of sums of quantised values: two
// strokes of 0.02 m typed in micrometres are not longer than a stroke of 0.04 m.
bool Exceeds(double Value, double Limit) {
  // The tolerance scales with Limit: for 0.04 it is about 7e-17, so only rounding noise passes. A
  // Value below Limit gives false.
  return Value - Limit > 8 * std::numeric_limits<double>::epsilon() * std::fabs(Limit);
}

}  // namespace

// ---- The shapes on both axes ----

template <std::int32_t TypeCode, TShapeAxis Axis>
void TSineShapeWizard<TypeCode, Axis>::CheckValues(const TUnitService&, std::int32_t MaxNumOfPoints) {
  // The base class depends on the template parameters, so its members are found only through
  // this->.
  const double t = this->Duration(), s = this->ShapePar(1) - this->ShapePar(0);
  // The slope of HalfCosine at mid-stroke. A stroke of 0.1 in 0.5 s gives a peak velocity of about
  // 0.314 and, below, a peak acceleration of about 1.97.
  const double velocity = s * std::numbers::pi / (2 * t);
  // The returned index is where this shape's own values start, so they must be numbered from it
  // and not from a fixed slot.
  const int info = this->SetDurationInfo();
  this->SetInfo(info, s);
  this->SetInfo(info + 1, velocity);
  this->SetInfo(info + 2, std::fabs(velocity) * std::numbers::pi / t);
  this->SetResult(this->XLength(), t, MaxNumOfPoints);
}

template <std::int32_t TypeCode, TShapeAxis Axis>
void TSineShapeWizard<TypeCode, Axis>::CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) {
  const double start = this->ShapePar(0), end = this->ShapePar(1);
  this->FillCurve(Curve, NoOfSetPoints, [&](double f) { return HalfCosine(start, end, f); });
}

template <std::int32_t TypeCode, TShapeAxis Axis>
void TMinJerkShapeWizard<TypeCode, Axis>::CheckValues(const TUnitService&, std::int32_t MaxNumOfPoints) {
  const double t = this->Duration(), s = this->ShapePar(1) - this->ShapePar(0);
  const int info = this->SetDurationInfo();
  this->SetInfo(info, s);
  // The same peaks as in TMinJerkProfile, but over the duration instead of the axis length. A
  // stroke of 0.1 in 0.5 s gives 0.4, 3.2 and 25.6. The velocity keeps the stroke's sign; the
  // other two are magnitudes.
  this->SetInfo(info + 1, 2 * s / t);
  this->SetInfo(info + 2, 8 * std::fabs(s) / (t * t));
  this->SetInfo(info + 3, 32 * std::fabs(s) / (t * t * t));
  this->SetResult(this->XLength(), t, MaxNumOfPoints);
}

template <std::int32_t TypeCode, TShapeAxis Axis>
void TMinJerkShapeWizard<TypeCode, Axis>::CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) {
  // The members are filled in the order Start, End, Length. The length is that of the X axis, so
  // one formula serves time and increments.
  const TMinJerkProfile p{this->ShapePar(0), this->ShapePar(1), this->XLength()};
  this->FillCurve(Curve, NoOfSetPoints, [&](double f) { return p.At(f * p.Length); });
}

template <std::int32_t TypeCode, TShapeAxis Axis>
void TStandstillShapeWizard<TypeCode, Axis>::CheckValues(const TUnitService&, std::int32_t) {
  // A standstill has no stroke to check or show, and the point limit plays no part in its result.
  this->SetDurationInfo();
  this->SetFixedResult(this->XLength());
}

template <std::int32_t TypeCode, TShapeAxis Axis>
void TStandstillShapeWizard<TypeCode, Axis>::CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) {
  const double point = this->ShapePar(0);
  this->FillCurve(Curve, NoOfSetPoints, [&](double) { return point; });
}

// The member functions are defined in this source file, so each combination used elsewhere must be
// instantiated here or it will not link. An increment shape's code is its time counterpart's plus
// 0x1000.
template class TSineShapeWizard<0x0301, TShapeAxis::Time>;
template class TMinJerkShapeWizard<0x0501, TShapeAxis::Time>;
template class TStandstillShapeWizard<0x0201, TShapeAxis::Time>;
template class TSineShapeWizard<0x1301, TShapeAxis::Increments>;
template class TMinJerkShapeWizard<0x1501, TShapeAxis::Increments>;
template class TStandstillShapeWizard<0x1201, TShapeAxis::Increments>;

// ---- Position over time ----

void TPToPWizard::CheckValues(const TUnitService& UnitService, std::int32_t MaxNumOfPoints) {
  CheckStroke(ParValue(0), ParValue(1));
  // The profile is kept for CalcSetpoints, so shown values and setpoints come from the same
  // object; each new check replaces it.
  const TPToPProfile& p = FProfile.emplace(ParValue(0), ParValue(1), ParValue(2), ParValue(3), ParValue(4));
  const TDeviceUnit& time = UnitOf(UnitService, Info(0).ParUUID);
  // The limit applies to the integer in the drive's unit, so the duration is converted before the
  // comparison. With a unit of one microsecond, 2147 s would pass and 2148 s would not.
  const std::int64_t raw = time.ValToInt(p.Duration, usSI);
  if (static_cast<double>(raw) >= Two31) {
    const TUnitSystem system = UnitService.GetUnitSystem();
    throw Exception(AnsiToUtf8("Curve lenght " + time.IntToValStr(raw, system, 1.0, true, {}) + " " +
                               WideToAnsi(time.GetUnitCaption(system)) +
                               ". Curve is too slow! Please change velocity, acceleration  or the stroke!"));
  }
  SetInfo(0, p.Duration);
  SetInfo(1, p.Stroke);
  SetInfo(2, p.PeakVelocity);
  SetResult(p.Duration, p.Duration, MaxNumOfPoints);
}

void TPToPWizard::CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) {
  // Raises if no check has built a profile yet.
  const TPToPProfile& p = FProfile.value();
  FillCurve(Curve, NoOfSetPoints, [&](double f) { return p.At(f * p.Duration); });
}

void TLimitJerkWizard::CheckValues(const TUnitService&, std::int32_t MaxNumOfPoints) {
  // Must come before the profile is built, whose phase times divide by the velocity derived from
  // the stroke.
  CheckStroke(ParValue(0), ParValue(1));
  const TLimitJerkProfile& p =
      FProfile.emplace(ParValue(0), ParValue(1), ParValue(2), ParValue(3), ParValue(4), ParValue(5));
  SetInfo(0, p.t7);
  SetInfo(1, p.End - p.Start);
  // v_P is a magnitude, so the direction is put back for display.
  SetInfo(2, p.Sgn * p.v_P);
  // The accelerations actually reached, which on a short stroke lie below the typed limits.
  SetInfo(3, p.a_P1);
  SetInfo(4, p.a_P2);
  SetResult(p.t7, p.t7, MaxNumOfPoints);
}

void TLimitJerkWizard::CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) {
  const TLimitJerkProfile& p = FProfile.value();
  FillCurve(Curve, NoOfSetPoints, [&](double f) { return p.At(f * p.t7); });
}

// ---- Position over master increments ----

void TVALengthPosIncWizard::CheckValues(const TUnitService&, std::int32_t MaxNumOfPoints) {
  // The master speed in increments per second: dividing a master length by it gives a time.
  const double e = ParValue(0);
  const TVALengthProfile p(ParValue(1), ParValue(2), ParValue(3), ParValue(4), ParValue(5));
  const double s = p.End - p.Start, t = p.Length / e;
  SetInfo(0, s);
  SetInfo(1, t);
  SetInfo(2, p.Length);
  // The slope s / Q times e is the constant velocity, and a ramp lasts its length divided by e.
  // With e 1000, lengths 100, 200 and 100 and a stroke of 0.03, velocity is 0.1 and acceleration
  // 1.
  SetInfo(3, (e * e * s / p.Q) / p.AccLength);
  SetInfo(4, e * s / p.Q);
  SetInfo(5, (e * e * s / p.Q) / p.DecLength);
  SetResult(p.Length, t, MaxNumOfPoints);
}

void TVALengthPosIncWizard::CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) {
  // Built again from the parameters; this wizard keeps no profile from the check.
  const TVALengthProfile p(ParValue(1), ParValue(2), ParValue(3), ParValue(4), ParValue(5));
  FillCurve(Curve, NoOfSetPoints, [&](double f) { return p.At(f * p.Length); });
}

// The master lengths are summed as doubles: rounded phases that are no numbers give the
// most negative integer, and their sum must not overflow.
void TConvSyncPosIncWizard::CheckValues(const TUnitService&, std::int32_t MaxNumOfPoints) {
  const double e = ParValue(0), cv = ParValue(1), start = ParValue(2), end = ParValue(3);
  const double acc = ParValue(4), dec = ParValue(5);
  const double s = end - start, sigma = Sign(s);
  if (Exceeds(acc + dec, std::fabs(s)))
    RangeError(Par(4).Caption + " + " + Par(5).Caption + " has to be less than the desired stroke!");
  // The tolerance above can let this fall a trace below zero, which rounds to no increments.
  const double sC = std::fabs(s) - acc - dec;
  const double nC = static_cast<double>(RoundToInteger(sC / cv * e));
  // Doubled because a ramp averages half the conveyor's velocity. With e 1000, cv 0.5, both ramps
  // 0.1 and a stroke of 0.4, each of the three phases takes 400 increments, so l is 1200 and t 1.2
  // s. The profile's own phase lengths are not rounded; its planned deceleration takes up the
  // difference.
  const double nA = static_cast<double>(RoundToInteger(2 * acc / cv * e));
  const double nD = static_cast<double>(RoundToInteger(2 * dec / cv * e));
  const double l = static_cast<double>(RoundToInteger(nA + nD + nC));
  if (l <= 0) RangeError("Cam Length must be greater than zero!");
  const double t = l / e;
  SetInfo(0, s);
  SetInfo(1, t);
  SetInfo(2, l);
  SetInfo(3, nA);
  SetInfo(4, nD);
  SetInfo(5, sigma * cv * cv / (2 * acc));
  // From rest to cv over the distance acc: 0.5 over 0.1 gives 1.25. The sign follows the stroke,
  // for the deceleration too.
  SetInfo(6, sigma * cv * cv / (2 * dec));
  SetResult(l, t, MaxNumOfPoints);
}

// A profile of its own for every pass: the deceleration's planning changes only it.
void TConvSyncPosIncWizard::CalcSetpoints(std::int32_t NoOfSetPoints, TCurve& Curve) {
  TConvSyncProfile p(ParValue(0), ParValue(1), ParValue(2), ParValue(3), ParValue(4), ParValue(5), FXLength);
  // The fractions must arrive in increasing order, since the first sample in the deceleration
  // phase fixes the rest of the curve.
  FillCurve(Curve, NoOfSetPoints, [&](double f) { return p.At(f * FXLength); });
}

}  // namespace vt
