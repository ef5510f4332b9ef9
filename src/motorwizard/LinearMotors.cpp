// The motor property dispatch and the linear families; see LinearMotors.h.
#include "motorwizard/LinearMotors.h"

#include <algorithm>
#include <cmath>

#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/WizardCalculators.h"
#include "parameters/units/DeviceUnit.h"
#include "parameters/values/IntegerParameterBase.h"

namespace vt {

namespace {

constexpr std::int64_t SeriesBType = 12;

// These types are calculated as bearing stators even when the bearing length is 0.
bool BearingAlways(std::int64_t Type) { return Type == 23 || Type == 30; }

}  // namespace

std::int64_t TLinearMotors::ActuatorType() const { return static_cast<std::int64_t>(Num("Actuator_Type")); }

// The top 65536 numbers of the unsigned 32-bit range mark a slider whose length and mass SeriesA
// takes from the moved part.
bool TLinearMotors::UserSlider() const {
  const std::int64_t slider = Choice("Slider").FRuleValue;
  return slider >= 0xFFFF0000LL && slider <= 0xFFFFFFFFLL;
}

void TLinearMotors::CalculateMotorProperty() {
  // The thermal page shows what the family computed, and also what it kept.
  ThenRedraw(&TMotorWizardView::InitPageThermalParameters, [this] { Family(); });
}

void TLinearMotors::Family() {
  switch (ActuatorType()) {
    case 0: case 4: case 5: case 9: case 10: case 12: case 17:
      return StatorSlider_CalculateMotorProperty();
    case 1: case 23: case 30:
      return BearingStator_CalculateMotorProperty();
    case 2: case 19: case 24: case 25: case 26: case 27: case 28: case 29: case 31: case 33:
      return LR_CalculateMotorProperty();
    case 3: case 14: case 15:
      return C.Rotary.EC_TypeB_CalculateMotorProperty();
    case 6:
      return C.Rotary.EC_TypeA_CalculateMotorProperty();
    case 7:
      return CentredSlider_CalculateMotorProperty();
    case 8: case 21:
      return SeriesA_CalculateMotorProperty();
    case 11:
      return C.Rotary.GM_CalculateMotorProperty();
    case 13:
      return MovedPartStroke_CalculateMotorProperty();
    case 16:
      return C.Rotary.EC_PeriodsPerRev_CalculateMotorProperty();
    case 18:
      return C.Rotary.EC_TypeC_CalculateMotorProperty();
    case 20:
      return C.Rotary.EC_Endat_CalculateMotorProperty();
    case 22:
      return SeriesA_BearingStator_CalculateMotorProperty();
    case 32:
      return C.Rotary.GM_Resolution64_CalculateMotorProperty();
    default:
      return;
  }
}

// With MovedPart the length is the one entered for the moved part, not the slider's own.
TLinearMotors::TSlider TLinearMotors::ReadSlider(bool MovedPart) const {
  TSlider s{};
  s.Ls = MovedPart ? Rule("MovedPart_Length") : Num("Slider_Length");
  s.Las = Num("Slider_ActiveLength");
  s.Les = Num("Slider_EndPieceLength");
  s.p = Num("Slider_PolePitch");
  s.Lat = Num("Stator_ActiveLength");
  s.Let = Num("Stator_EndPieceLength");
  s.Lsn = Num("Stator_SensorLength");
  s.k = Num("Motor_FactorPerPolePitch");
  Str("Motor_PreName");
  s.d = Choice("Slider_Direction").FRuleValue;
  s.sp = NumOr("Stator_SensorPosition", 0);
  // Half of this optional length goes to each end piece: 0.02 with 0.01 becomes 0.025.
  if (HasVal("Slider_FeLen")) s.Les += Num("Slider_FeLen") / 2;
  return s;
}

// A bearing sits at both ends, so length and mass grow by two and each end piece by one: 0.1 with
// bearings of 0.02 gives 0.14. Callers run this before they read the Complete_Stator values.
void TLinearMotors::CompleteStator(bool BearingStator, bool EndPiece) const {
  const double b = BearingStator ? Rule("BearingLength") : 0;
  const double bm = BearingStator ? Rule("BearingMass") : 0;
  SetNum("Complete_Stator_Length", Num("Stator_Length") + 2 * b);
  if (EndPiece) SetNum("Complete_Stator_EndPieceLength", Num("Stator_EndPieceLength") + b);
  SetNum("Complete_Stator_Mass", Num("Stator_Mass") + 2 * bm);
}

// Directions 0 and 1 measure from opposite ends; another direction keeps the rule value. With Ls
// 1, Las 0.8, Les 0.1, Let 0.05, Lsn 0.1 and Lat 0.1, c is 0.5 and both give 0.35, because this
// slider is symmetrical (Ls = Las + 2 Les).
void TLinearMotors::ZeroPosition(const TSlider& S, double Let) const {
  TWizParNumber& zero = Number("Zero_Position");
  const double c = (S.Las + S.Lsn + S.Lat) / 2;
  if (S.d == 0 || S.d == 1) {
    zero.FOldRuleValue = zero.FRuleValue;
    zero.FRuleValue = S.d == 0 ? S.Ls - S.Les - Let - c : S.Las + S.Les - Let - c;
  }
  zero.FDefaultValue = zero.FRuleValue;
  // During initialization the tree keeps its own value.
  if (!M.FInitializing) zero.FTreeValue = zero.FRuleValue;
}

// Reads both strokes, so callers set them first. With k 2, v 0.1 and p 0.02 the force is 10;
// strokes of 0.3 and 0.26 give 10 * (1 - 0.04 / 0.2) = 8 at the edge, a ratio of 0.8. A zero pitch
// or overlap gives 0 instead of a division by zero.
void TLinearMotors::ForceConstants(const TSlider& S, double v) const {
  const double force = S.p > 0 ? S.k * v / S.p : 0;
  FullSet("Force_Constant", force);
  const double strokes = Number("Maximal_Stroke").FRuleValue - Number("Shortened_Stroke").FRuleValue;
  const double edge = v > 0 ? force * (1 - strokes / (2 * v)) : 0;
  FullSet("EdgeForce_Constant", edge);
  SetNum("RelativeEdgeForce", force > 0 ? edge / force : 0);
}

void TLinearMotors::HomeWindow(double OffsetMin, double OffsetMax) const {
  const double zero = Number("Zero_Position").FRuleValue;
  const double stroke = Number("Maximal_Stroke").FRuleValue;
  LimitsSet(RoundTo10(zero - stroke / 2 + OffsetMin), RoundTo10(zero + stroke / 2 + OffsetMax));
}

// Every length in a motor name is converted with the unit of Shortened_Stroke, so the parts of the
// name share one scale.
AnsiString TLinearMotors::NameNumber(double Length, bool Rounded) const {
  const TWizardParameter& unitOf = Par("Shortened_Stroke");
  return UnitOf(unitOf).IntToValStr(Raw(unitOf, Length), usMetric, 1.0, !Rounded, DisplayRounding());
}

void TLinearMotors::StatorSlider(bool LR) {
  const TSlider s = ReadSlider(LR);
  const bool seriesB = !LR && ActuatorType() == SeriesBType;
  CompleteStator(false, true);
  // The active slider length over the stator: all of Lat if the slider also covers the sensor,
  // else what is left after it. Las 0.2, Lat 0.15 and Lsn 0.1 give 0.1.
  const double v = s.Las >= s.Lat + s.Lsn ? s.Lat : s.Las - s.Lsn;
  ZeroPosition(s, s.Let);
  FullSet("Shortened_Stroke", std::fabs(s.Las - s.Lsn - s.Lat));
  // Las 0.8, p 0.02 and sp 0.01 give 0.8 - 0.06 - 0.02 = 0.72.
  FullSet("Maximal_Stroke", s.Las - 3 * s.p - 2 * s.sp);
  ForceConstants(s, v);
  // Series B ends here, with its home limits and motor name left as they were.
  if (seriesB) return;
  const double omin = LR ? 0 : NumOr("MaxStroke_OffsetMin", 0);
  const double omax = LR ? 0 : NumOr("MaxStroke_OffsetMax", 0);
  if (!LR) HomeWindow(omin, omax);
  // The second number is the width of the home window, the stroke corrected by both offsets: 0.3
  // with 0.01 and -0.01 gives 0.28.
  SetStr("Motor_Name", Str("Motor_PreName") + NameNumber(Number("Shortened_Stroke").FDefaultValue, false) + "x" +
                           NameNumber(Number("Maximal_Stroke").FDefaultValue - omin + omax, false) +
                           Str("Motor_Name_SD_Extension") + Str("Motor_Name_Extension"));
}

void TLinearMotors::BearingStator_CalculateMotorProperty() {
  const TSlider s = ReadSlider(false);
  const std::int64_t type = ActuatorType();
  const double w = Num("Slider_EndPieceWeldLength");
  const double b = Rule("BearingLength");
  Rule("BearingMass");
  CompleteStator(b != 0, true);
  const double v = s.Las >= s.Lat + s.Lsn ? s.Lat : s.Las - s.Lsn;
  const bool bearing = b != 0 || BearingAlways(type);
  if (bearing) {
    // The smaller of the magnetic stroke and the room left between the welds, and not below 0:
    // with 0.6 and 1 - 0.3 - 2 * 0.02 = 0.66, the stroke is 0.6. CompleteStator must have run, as
    // its length is read here.
    const double stroke =
        std::max(0.0, std::min(std::fabs(s.Las - s.Lsn - s.Lat), s.Ls - Num("Complete_Stator_Length") - 2 * w));
    FullSet("Shortened_Stroke", stroke);
    FullSet("Maximal_Stroke", stroke);
    TWizParNumber& zero = Number("Zero_Position");
    zero.FOldRuleValue = zero.FRuleValue;
    // Puts the lower home limit at the weld: w 0.02 and stroke 0.6 give zero 0.32 and a window of
    // 0.02 to 0.62.
    zero.FRuleValue = w + stroke / 2;
    zero.FDefaultValue = zero.FRuleValue;
    if (!M.FInitializing) zero.FTreeValue = zero.FRuleValue;
  } else {
    ZeroPosition(s, Num("Complete_Stator_EndPieceLength"));
    FullSet("Shortened_Stroke", std::fabs(s.Las - s.Lsn - s.Lat));
    FullSet("Maximal_Stroke", s.Las - 3 * s.p - 2 * s.sp);
  }
  ForceConstants(s, v);
  HomeWindow(0, 0);
  const double shortened = Number("Shortened_Stroke").FDefaultValue;
  const AnsiString extensions = Str("Motor_Name_SD_Extension");
  AnsiString name = Str("Motor_PreName");
  // A bearing length adds the "-L" part; the types that count as bearing without one carry a
  // single stroke number, the others both strokes.
  if (b > 0)
    name += NameNumber(shortened, false) + "x" + NameNumber(shortened, false) + extensions + "-L" +
            NameNumber(b, false) + Str("Motor_Name_Extension");
  else if (BearingAlways(type))
    name += NameNumber(shortened - 0.001, true) + extensions + Str("Motor_Name_Extension");
  else
    name += NameNumber(shortened, true) + "x" + NameNumber(Number("Maximal_Stroke").FDefaultValue, false) + extensions +
            Str("Motor_Name_Extension");
  SetStr("Motor_Name", name);
}

void TLinearMotors::CentredSlider_CalculateMotorProperty() {
  const AnsiString slider = Str("Slider_Name");
  const double sliderLength = Num("Slider_Length");
  const double statorLength = Num("Stator_Length");
  SetNum("Complete_Stator_Length", statorLength);
  // Half the difference in length: a slider of 1 and a stator of 0.4 give 0.3. This family sets no
  // stroke, so HomeWindow uses the Maximal_Stroke already there.
  FullSet("Zero_Position", (sliderLength - statorLength) / 2);
  HomeWindow(0, 0);
  SetStr("Motor_Name", Str("Motor_PreName") + slider);
}

void TLinearMotors::SeriesA(bool BearingStator) {
  // Must come first, because the slider length is read from the value written here.
  if (UserSlider()) {
    SetNum("Slider_Length", Rule("MovedPart_Length"));
    SetNum("Slider_Mass", Rule("MovedPart_Mass"));
  }
  const double sliderLength = Num("Slider_Length");
  CompleteStator(BearingStator, BearingStator);
  FullSet("Force_Constant", Num("Force_Constant_Standard_Slider") * Num("Force_Scale_Factor"));
  const double front = Num("MinDistanceFront_SliderEnd_StatorEnd");
  // The end distances are taken off the free length: |1 - 0.4| - (0.05 + 0.05) = 0.5, and the
  // limits run from 0.05 to 0.55.
  const double stroke =
      std::fabs(sliderLength - Num("Complete_Stator_Length")) - (front + Num("MinDistanceBack_SliderEnd_StatorEnd"));
  FullSet("Shortened_Stroke", stroke);
  FullSet("Maximal_Stroke", stroke);
  LimitsSet(front, front + stroke);
}

void TLinearMotors::MovedPartStroke_CalculateMotorProperty() {
  const double length = Rule("MovedPart_Length");
  SetNum("Slider_Length", length);
  SetNum("Slider_Mass", Rule("MovedPart_Mass"));
  CompleteStator(false, false);
  // The moved part serves as the slider and no end distances are taken off, so the limits start at
  // 0.
  const double stroke = std::fabs(length - Num("Complete_Stator_Length"));
  FullSet("Shortened_Stroke", stroke);
  FullSet("Maximal_Stroke", stroke);
  LimitsSet(0, stroke);
}

}  // namespace vt
