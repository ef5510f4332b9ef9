// The stroke ranges; see StrokeRanges.h.
#include "motorwizard/StrokeRanges.h"

#include <cmath>

#include "motorwizard/MotorWizardLimits.h"
#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/WizardCalculators.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"
#include "platform/NumberText.h"

namespace vt {

namespace {

// Turns the slider home position, stroke and lengths into the allowed travel of a linear actuator.
// CalculateStrokeRange picks a routine by actuator type; six families share Calculate, while the
// module family takes its home values from the guide unit. Calculate checks the home position,
// fills in the drawing distances, sets the position limits and then tests the initial position.
// That order matters, because the last test reads the positions that PositionRange may just have
// moved.
constexpr double GripperType = 31;

}  // namespace

void TStrokeRanges::CalculateStrokeRange() {
  switch (static_cast<std::int64_t>(Num("Actuator_Type"))) {
    case 0: case 1: case 9: case 10: case 17: case 23: case 30:
      return StatorSlider_CalculateStrokeRange();
    case 2: case 19: case 24: case 25: case 26: case 27: case 28: case 29: case 31: case 33:
      return LR_CalculateStrokeRange();
    case 4: case 5:
      return Module_CalculateStrokeRange();
    case 7:
      return CentredSlider_CalculateStrokeRange();
    case 8: case 21: case 22:
      return SeriesA_CalculateStrokeRange();
    case 12:
      return SeriesB_CalculateStrokeRange();
    case 13:
      return MovedPartStroke_CalculateStrokeRange();
    default:
      return;
  }
}

// When the parameter, the service or the run entry is absent the answer is true, and Calculate
// then holds the positions back during initialization.
bool TStrokeRanges::Commissioned() const {
  if (!HasPar("Wizard_Executed") || !M.ParameterService()) return true;
  TParameter* run = M.ParameterService()->FindParameter(WizardRunUPID);
  return !run || run->GetIntValue() != 0;
}

void TStrokeRanges::Calculate(TFamily Family) {
  const bool lr = Family == sfLR;
  const bool directed = Family == sfStatorSlider || Family == sfCentredSlider || Family == sfSeriesA;
  // Families that do not read the count direction calculate as positive. The linear-rotary family
  // accepts a file without that parameter; for the directed ones Rule throws.
  bool positive = true;
  if (lr)
    positive = !HasPar("MotSen_Count_Direction") || Rule("MotSen_Count_Direction") == 1;
  else if (directed)
    positive = Rule("MotSen_Count_Direction") == 1;
  TWizParNumber& home = Number("HomeConf_SliderHomePosition");
  const double H = Rule("HomeConf_HomePosition");
  const double I = Rule("InitialPosConf_Position");
  const bool stroke = Family == sfStatorSlider || Family == sfCentredSlider;
  // Rule throws on an absent name, so stroke and zero position are read just for the two families
  // whose formula uses them.
  const double S = stroke ? Rule("Maximal_Stroke") : 0;
  const double Z = stroke ? Rule("Zero_Position") : 0;
  double L = 0;
  if (lr || Family == sfMovedPartStroke || (Family == sfSeriesA && C.Linear.UserSlider())) {
    L = Rule("MovedPart_Length");
    // Slider_Length follows the moved part, so code that reads it by name works with the same L.
    if (!lr) SetNum("Slider_Length", L);
  } else {
    L = Num("Slider_Length");
  }
  const double CL =
      Family == sfSeriesB || Family == sfCentredSlider ? Num("Stator_Length") : Num("Complete_Stator_Length");
  const double omin = Family == sfStatorSlider ? NumOr("MaxStroke_OffsetMin", 0) : 0;
  const double omax = Family == sfStatorSlider ? NumOr("MaxStroke_OffsetMax", 0) : 0;
  // The results are dropped on purpose: these calls throw if a position parameter is absent or no
  // number, before the home position, flags and distances are written.
  Number("Minimal_Position");
  Number("Maximal_Position");

  TWindow w{MinOf(home), MaxOf(home), home.FRuleValue, false};
  // Recomputes the home position once after a slider change; clearing FSliderChanged stops the
  // next call from repeating it. Rule and tree value are both written, even during initialization.
  if (Family == sfStatorSlider && !M.ABRegular() && M.FSliderChanged) {
    w.o = L - CL - Num("HomeConf_SliderHomePositionB");
    home.FRuleValue = home.FTreeValue = w.o;
    M.FSliderChanged = false;
  }
  // Raw integers are compared, so a difference that vanishes in the drive's resolution is no
  // error. Both window ends are allowed.
  const std::int64_t o = Raw(home, w.o);
  w.Error = o > Raw(home, w.Max) || o < Raw(home, w.Min);
  home.FErrorFlag = w.Error;
  Distances(Family, w, L, CL, I - H, positive);

  double min = 0, max = 0;
  switch (Family) {
    case sfStatorSlider: case sfCentredSlider: {
      // For H = 0, S = 0.1, Z = 0.05, o = 0.04 and no offsets, d is 0.01: the range is -0.04 to
      // 0.06 counting positive and -0.06 to 0.04 otherwise. Reversal mirrors the range, so the two
      // offsets swap ends.
      const double d = Z - w.o;
      min = positive ? H - S / 2 + d + omin : H - S / 2 - d - omax;
      max = positive ? H + S / 2 + d + omax : H + S / 2 - d - omin;
      break;
    }
    case sfLR:
      // The way left to each window end becomes the range. A window of 0 to 0.1 with o = 0.03 and
      // H = 0 gives -0.03 to 0.07, or -0.07 to 0.03 when reversed.
      min = positive ? H + (w.Min - w.o) : H - (w.Max - w.o);
      max = positive ? H + (w.Max - w.o) : H - (w.Min - w.o);
      break;
    case sfSeriesB:
      // Runs against the window, like the reversed case above. The absolute values keep min at or
      // below H and max at or above it, even with o outside the window.
      min = H - std::fabs(w.Max - w.o);
      max = H + std::fabs(w.Min - w.o);
      break;
    case sfSeriesA:
      min = positive ? H - w.o + w.Min : H + w.o - w.Max;
      max = positive ? H - w.o + w.Max : H + w.o - w.Min;
      break;
    case sfMovedPartStroke:
      min = H - (w.o - w.Min);
      max = H + (w.Max - w.o);
      break;
  }
  // Linear-rotary actuators of a drive never commissioned take the range at once.
  PositionRange(min, max, lr ? !(M.FInitializing && Commissioned()) : !M.FInitializing);
  // Both limits derive from o, so they carry its error flag.
  Par("Minimal_Position").FErrorFlag = w.Error;
  Par("Maximal_Position").FErrorFlag = w.Error;
  CheckInitialPosition(w, I, H);
  if (Family == sfCentredSlider && View()) View()->InitPageHoming3();
}

void TStrokeRanges::Distances(TFamily Family, const TWindow& W, double L, double CL, double Offset,
                              bool Positive) const {
  const bool lr = Family == sfLR;
  // Linear-rotary actuators go on without A or B, but C and D must exist there, because SetNum
  // throws on an absent name.
  const bool all = HasVal("DistanceA") && HasVal("DistanceB") && HasVal("DistanceC") && HasVal("DistanceD");
  if (!all && !lr) return;
  // C is the home distance shifted by the way from home to initial position: o = 0.04 and Offset =
  // 0.01 give 0.05, or 0.03 with the sign turned. D takes the rest, so C + CL + D = L.
  double c = W.o + Offset;
  if (Family == sfSeriesB || (!Positive && Family != sfSeriesA && Family != sfMovedPartStroke)) c = W.o - Offset;
  SetNum("DistanceC", c);
  SetNum("DistanceD", L - c - CL);
  const TWizardParameter& home = Par("HomeConf_SliderHomePosition");
  const AnsiString rangeError = Text("Range_Error");
  if (HasVal("DistanceA")) {
    TWizardValue& a = Value("DistanceA");
    SetNum("DistanceA", W.o);
    a.FErrorFlag = W.Error;
    if (!W.Error) {
      a.FInfoText.clear();
    } else if (lr && Num("Actuator_Type") == GripperType) {
      // The gripper's limits are scaled: a minimal length of 10, a window of 0 to 20 in user units
      // and a scale of 2 give a span of -20 and the text 10 .. 50.
      const double minimal = Num("GripperMinimalLength");
      const AnsiString unit = WideToAnsi(UnitOf(home).GetUnitCaption(UserSystem()));
      const double span = UserNumber(home, Raw(home, W.Min)) - UserNumber(home, Raw(home, W.Max));
      a.FInfoText = rangeError + FloatToStr(minimal) + " " + unit + " .. " +
                    FloatToStr(minimal - span * Rule("GripperPosScale")) + " " + unit;
    } else {
      a.FInfoText = rangeError + UserText(home, Raw(home, W.Min)) + " .. " + UserText(home, Raw(home, W.Max));
    }
  }
  if (HasVal("DistanceB")) {
    TWizardValue& b = Value("DistanceB");
    // B falls as o grows, so the window ends swap in the text: with L - CL = 0.1, a window of 0.02
    // to 0.07 allows B from 0.03 to 0.08.
    SetNum("DistanceB", L - CL - W.o);
    b.FErrorFlag = W.Error;
    if (!W.Error)
      b.FInfoText.clear();
    else if (!(lr && Num("Actuator_Type") == GripperType))
      b.FInfoText = rangeError + UserText(home, Raw(home, L - CL - W.Max)) + " .. " +
                    UserText(home, Raw(home, L - CL - W.Min));
  }
}

void TStrokeRanges::PositionRange(double Min, double Max, bool MayMove) const {
  TWizParNumber& lower = Number("Minimal_Position");
  TWizParNumber& upper = Number("Maximal_Position");
  // Must be compared before the limits are overwritten. Unchanged limits leave the values alone,
  // so a narrower range already set survives a recalculation.
  const bool changed = Min != MinOf(lower) || Max != MaxOf(lower);
  for (TWizParNumber* par : {&lower, &upper}) {
    MinOf(*par) = Min;
    MaxOf(*par) = Max;
  }
  if (!MayMove || M.FModuleWizard || !changed) return;
  MoveTo(lower, Min);
  MoveTo(upper, Max);
}

void TStrokeRanges::FlagCD(bool Error) const {
  for (const char* name : {"DistanceC", "DistanceD"})
    if (HasVal(name)) Value(name).FErrorFlag = Error;
}

void TStrokeRanges::CheckInitialPosition(const TWindow& W, double I, double H) const {
  TWizardParameter& initial = Par("InitialPosConf_Position");
  if (W.Error) {
    // With the home position outside its window the initial position is not judged; C and D show
    // the error instead.
    initial.FErrorFlag = false;
    return FlagCD(true);
  }
  const TWizardParameter& home = Par("HomeConf_SliderHomePosition");
  const std::int64_t ir = Raw(home, I), hr = Raw(home, H);
  const char* finding = nullptr;
  // Tests against the position values, not their limits, so a narrowed range counts.
  if (ir < Raw(home, Rule("Minimal_Position")) || ir > Raw(home, Rule("Maximal_Position"))) {
    finding = "InitPosError";
  } else {
    const std::int64_t mode = Choice("Home_Mode").FRuleValue;
    // Equality is a finding in both modes: the initial position must lie strictly above home in
    // mode 1 and strictly below it in mode 2.
    if (mode == 1 && ir <= hr) finding = "InitPosErrorMechStopNeg";
    if (mode == 2 && ir >= hr) finding = "InitPosErrorMechStopPos";
  }
  // The text stays after the error has gone: only the flag says whether it holds.
  initial.FErrorFlag = finding != nullptr;
  if (finding) initial.FInfoText = Text(finding);
  FlagCD(initial.FErrorFlag);
}

void TStrokeRanges::Module_CalculateStrokeRange() {
  TWizParEnum& mode = Choice("Home_Mode");
  TWizParNumber& slider = Number("HomeConf_SliderHomePosition");
  TWizParNumber& home = Number("HomeConf_HomePosition");
  TWizParNumber& initial = Number("InitialPosConf_Position");
  const double S = Rule("Maximal_Stroke");
  const double Z = Rule("Zero_Position");
  if (mode.FRuleValue == 1 || mode.FRuleValue == 2) {
    const bool negative = mode.FRuleValue == 1;
    const double sliderHome = Num(negative ? "GuideUnit_SliderHomePosNegative" : "GuideUnit_SliderHomePosPositive");
    const double homePosition = negative ? -Num("GuideUnit_SliderHomeGapNegative")
                                         : Num("GuideUnit_NominalStroke") + Num("GuideUnit_SliderHomeGapPositive");
    const double initialPosition = negative ? 0 : Num("GuideUnit_NominalStroke");
    // The guide unit values are read before the loop, so an absent name throws before a parameter
    // changes. With a nominal stroke of 0.1 and gaps of 0.002, mode 1 gives home -0.002 and
    // initial 0; mode 2 gives 0.102 and 0.1.
    const std::pair<TWizParNumber*, double> writes[] = {
        {&slider, sliderHome}, {&home, homePosition}, {&initial, initialPosition}};
    for (const auto& [par, x] : writes) {
      par->FOldRuleValue = par->FRuleValue;
      RuleOnly(*par, x);
      par->FErrorFlag = false;
    }
    mode.FErrorFlag = false;
    mode.FInfoText.clear();
  } else {
    // Other homing modes are flagged, yet the range below is still computed from the values
    // already present.
    slider.FErrorFlag = home.FErrorFlag = initial.FErrorFlag = true;
    mode.FErrorFlag = true;
    mode.FInfoText.clear();
  }
  // Same formula as the positive stator and slider case without offsets: H = -0.002, S = 0.1, Z =
  // 0.05 and a slider home of 0.01 give d = 0.04 and a range of -0.012 to 0.088.
  const double d = Z - slider.FRuleValue;
  const double H = home.FRuleValue;
  PositionRange(H - S / 2 + d, H + S / 2 + d, !M.FInitializing);
}

}  // namespace vt
