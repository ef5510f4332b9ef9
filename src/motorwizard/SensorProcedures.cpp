// The sensor, distance and page-visibility procedures; see SensorProcedures.h.
#include "motorwizard/SensorProcedures.h"

#include <cmath>
#include <numbers>

#include "motorwizard/MotorWizardLimits.h"
#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/WizardCalculators.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"
#include "platform/Dialogs.h"

namespace vt {

namespace {

// Turns a single entry of the user into the parameters that follow from it. Sensor entries set
// resolutions, periods and the dead band, while distance entries become the slider home position.
// Derived values are stored before the motor property or stroke range calculations run, since the
// stroke ranges read the home position back by name.
constexpr int FirstHomingPage = 6, RotaryHomingPage = 13;

}  // namespace

// Does nothing during initialization or when the dead band is not in the tree, so the first fill
// leaves these parameters alone.
void TSensorProcedures::ChangeExtSensorType() {
  if (!HasPar("NoiseDeadBandSetA") || !Par("NoiseDeadBandSetA").FFoundInTree || M.FInitializing) return;
  TWizParNumber& deadBand = Number("NoiseDeadBandSetA");
  const double type = Rule("ExtSensor_Type");
  if (type == 0) return MoveTo(deadBand, deadBand.FDefaultValue);
  // Type 0 has taken the default dead band and left; the other types get 0. Type 9 skips the write
  // when the mode is already 4, which keeps that parameter's old value intact.
  MoveTo(deadBand, 0);
  if (type == 2) MoveTo(Number("ExtSensor_Resolution"), 0.00025);
  if (type == 9 && HasPar("PosRec_Mode") && Choice("PosRec_Mode").FRuleValue != 4) MoveTo(Choice("PosRec_Mode"), 4);
}

// Type 6 divides the entry by the counts. A count of 0 or less leaves before the recalculation and
// redraw, so nothing changes.
void TSensorProcedures::SetExtSensor_Resolution2() {
  const double x = Num("ExtSensor_Resolution2");
  const auto type = static_cast<std::int64_t>(Num("Actuator_Type"));
  if (type == 6) {
    const double counts = Rule("ExtSensor_CountsPerRev");
    if (counts <= 0) return;
    RuleSet("ExtSensor_Resolution", x / counts);
  } else if (type == 18) {
    const std::int64_t bits = Round(Rule("PosRec_SSINumberOfPositionBits"), "PosRec_SSIResolution");
    // The divisor is a power of two: 12 bits divide x by 4096. The remainder keeps the exponent
    // below 32, so 32 bits divide by 1.
    RuleSet("PosRec_SSIResolution", x / std::ldexp(1.0, static_cast<int>(bits % 32)));
  }
  C.Linear.CalculateMotorProperty();
  if (View()) View()->UpdateAll();
}

// PolePairs and, for type 16, Quotient throw before the first write, so a zero divisor leaves the
// parameters as they were.
void TSensorProcedures::SetFBOnX3PeriodLength() {
  const double F = Num("FBOnX3PeriodLength");
  const std::int64_t n = PolePairs("Com_PeriodLength");
  const auto type = static_cast<std::int64_t>(Num("Actuator_Type"));
  if (type == 16) {
    const double P = Rule("PeriodPerRevolution");
    const double v = Quotient(F, P, "MotSen_Resolution");
    TWizParNumber& resolution = Number("MotSen_Resolution");
    resolution.FOldRuleValue = resolution.FRuleValue;
    RuleOnly(resolution, v / P / 4);
    RuleSet("Com_PeriodLength", v / static_cast<double>(n));
    if (View()) View()->SetFUPIDs(v);
    C.Rotary.EC_PeriodsPerRev_CalculateMotorProperty();
  } else {
    // With F = 0.064 and n = 2, type 32 gets a commutation period of 0.032, a resolution of 0.001
    // and a maximal difference of 0.016.
    RuleSet("Com_PeriodLength", F / static_cast<double>(n));
    if (View()) View()->SetFUPIDs(F);
    if (type == 32) RuleSet("MotSen_Resolution", F / 64);
    RuleSet("Maximal_Feedback_Difference", F / 4);
    if (type == 32)
      C.Rotary.GM_Resolution64_CalculateMotorProperty();
    else
      C.Rotary.EC_TypeB_CalculateMotorProperty();
    C.Loads.CalculateTorqueSensor();
  }
  // Without a service or the wizard-run parameter there is no message.
  TParameter* run = M.ParameterService() ? M.ParameterService()->FindParameter(WizardRunUPID) : nullptr;
  if (run && run->GetIntValue() == 1)
    MessageDlg(AnsiToWide(Text("MotWiz_ChangeResolution")), mtInformation, MsgDlgButton(mbOK));
}

void TSensorProcedures::SetDistanceA() {
  TWizParNumber& home = Number("HomeConf_SliderHomePosition");
  // RuleOnly does not keep the previous value, so it is saved here first.
  home.FOldRuleValue = home.FRuleValue;
  RuleOnly(home, Num("DistanceA"));
  C.Strokes.CalculateStrokeRange();
}

// Solves DistanceB = L - Complete_Stator_Length - home for the home position: L = 0.3, a stator of
// 0.2 and B = 0.04 give 0.06. The window check is left to the stroke range that the callers run
// next.
void TSensorProcedures::HomeFromDistanceB(double L) const {
  TWizParNumber& home = Number("HomeConf_SliderHomePosition");
  const double x = L - Num("Complete_Stator_Length") - Num("DistanceB");
  home.FOldRuleValue = home.FRuleValue;
  RuleOnly(home, x);
}

// Makes the same choice of length as the A series case in TStrokeRanges::Calculate.
double TSensorProcedures::SeriesASliderLength() const {
  return C.Linear.UserSlider() ? Rule("MovedPart_Length") : Num("Slider_Length");
}

void TSensorProcedures::LR_SetDistanceB() {
  HomeFromDistanceB(Rule("MovedPart_Length"));
  C.Strokes.LR_CalculateStrokeRange();
}

void TSensorProcedures::SeriesA_SetDistanceB() {
  HomeFromDistanceB(SeriesASliderLength());
  C.Strokes.SeriesA_CalculateStrokeRange();
}

void TSensorProcedures::MovedPartStroke_SetDistanceB() {
  HomeFromDistanceB(SeriesASliderLength());
  C.Strokes.MovedPartStroke_CalculateStrokeRange();
}

// The family helpers run their own stroke range first. The closing call then computes the same
// limits, which PositionRange sees as unchanged, so the positions do not move twice. A new linear
// type needs a case both here and in CalculateStrokeRange.
void TSensorProcedures::SetDistanceB() {
  switch (static_cast<std::int64_t>(Num("Actuator_Type"))) {
    case 0: case 1: case 4: case 5: case 7: case 9: case 10: case 12: case 17: case 23: case 30:
      HomeFromDistanceB(Num("Slider_Length"));
      break;
    case 2: case 19: case 24: case 25: case 26: case 27: case 28: case 29: case 31: case 33:
      LR_SetDistanceB();
      break;
    case 8: case 21: case 22:
      SeriesA_SetDistanceB();
      break;
    case 13:
      MovedPartStroke_SetDistanceB();
      break;
    default:
      break;
  }
  C.Strokes.CalculateStrokeRange();
}

// Takes the phase angle from a full turn: pi/2 becomes 3 pi/2. Angle 0 gives 2 pi, which goes back
// to 0 when the parameter's maximum is smaller.
void TSensorProcedures::EC_ChangeMotorCountDirection() {
  if (M.FInitializing || M.FChangeActuator) return;
  TWizParNumber& angle = Number("Com_PhaseAngle");
  double b = 2 * std::numbers::pi - angle.FRuleValue;
  if (b > MaxOf(angle) || b < 0) b = 0;
  MoveTo(angle, b);
}

// True means the visibility really changed, which tells the caller that the page list needs a
// rebuild.
bool TSensorProcedures::ShowPage(int PageID, bool Show) const {
  if (PageID >= M.GetCatalogPageCount()) return false;
  TWizardPage* page = M.GetCatalogPage(PageID);
  // A page the file does not show this user stays hidden.
  if (page->FFilePos < 0 || page->FVisible == Show) return false;
  page->FVisible = Show;
  return true;
}

void TSensorProcedures::LR_UpdatePageVisibility() {
  if (!HasPar("PosRec_Mode")) return;
  const std::int64_t mode = Choice("PosRec_Mode").FRuleValue;
  const bool show = !(mode == 1 || mode == 3 || mode == 5);
  // Both results are stored before they are combined, because || on the calls themselves would
  // skip the second page once the first had changed.
  const bool first = ShowPage(FirstHomingPage, show);
  const bool rotary = ShowPage(RotaryHomingPage, show);
  if (!first && !rotary) return;
  M.RebuildShownPages();
  if (View()) View()->UpdateAll();
}

void TSensorProcedures::Module_BuildActuatorName() {
  // The motor extension follows without a separator: "A", "B" and "C" give "A/BC".
  SetStr("Module_Name", Str("Module_Base_Name") + "/" + Str("Module_Name_Extension") + Str("Motor_Name_Extension"));
}

}  // namespace vt
