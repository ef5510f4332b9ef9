// Cable, feed-forward and controller values; see LoadAndControllerValues.h.
#include "motorwizard/LoadAndControllerValues.h"

#include <algorithm>
#include <cmath>

#include "comm/client/TalkService.h"
#include "devices/Device.h"
#include "motorwizard/MotorWizardManager.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"

namespace vt {

namespace {

// The drive's maximum current is looked up under this number. DriveMaximumCurrent repeats it in
// the text of its exception, so the two have to change together.
constexpr std::int32_t MaximumCurrentUPID = 4100;
// From this protocol version on the drive names its force or torque sensor itself.
constexpr std::uint8_t SensorParameterProtocol = 0x80;

}  // namespace

// A missing parameter service is treated like a missing parameter: both end in the exception, so
// callers never calculate with a made-up limit. Both callers ask for it before they change
// anything.
double TLoadAndControllerValues::DriveMaximumCurrent() const {
  TParameter* current = M.ParameterService() ? M.ParameterService()->FindParameter(MaximumCurrentUPID) : nullptr;
  if (!current) throw EMissingWizardName("the drive has no parameter 4100 (maximum current)");
  return current->GetBaseScaledValue();
}

void TLoadAndControllerValues::CalculateCableResistance() {
  const std::int64_t phases = Choice("Com_NumberOfPhases").FRuleValue;
  // With one or two phases the cable length counts twice, otherwise once. Two phases, 3 m and a
  // resistivity of 0.1 per metre give 2 * 3 * 0.1 = 0.6.
  const double k = phases == 1 || phases == 2 ? 2 : 1;
  double sum = 0;
  for (const char* cable : {"Cable1", "Cable2"}) {
    const std::string name(cable);
    const std::int64_t type = Choice((name + "_Type").c_str()).FRuleValue;
    const double length = Rule((name + "_Length").c_str());
    // Type 1 takes the resistivity from the "_Gen" value, type 0 adds nothing, and every other
    // type takes the plain "_Resistivity" value.
    if (type == 1)
      sum += k * length * Num((name + "_Resistivity_Gen").c_str());
    else if (type != 0)
      sum += k * length * Num((name + "_Resistivity").c_str());
  }
  FullSet("Ext_Cable_Resistance", sum);
  // The total needs the coil's share, so a file without "Coil_Resistance" gets only the cable
  // value.
  if (HasPar("Coil_Resistance")) SetNum("Total_Resistance", sum + Rule("Coil_Resistance"));
}

// Adds up the moved mass, turns it and the external force into one constant force, and divides
// each force term by the force constant to get a current. With 2 kg, an orientation of pi/2, a
// constant force of 5 with a non-zero direction and a force constant of 20, gravity is 19.6128,
// the sum is 14.6128 and the constant current is 0.73064.
void TLoadAndControllerValues::CalculateFFValues() {
  const double maximum = DriveMaximumCurrent();
  double motorMass = 0;
  // The part that moves decides which masses count. For a value other than 0, 1 or 2 the motor's
  // share stays 0 and only the additional mass is moved.
  switch (Choice("Move_Part").FRuleValue) {
    case 0:
      motorMass = Num("Slider_Mass") + NumOr("GuideUnit_SliderMass", 0);
      break;
    case 1:
      motorMass = Num("Complete_Stator_Mass") + NumOr("GuideUnit_StatorMass", 0);
      break;
    case 2:
      motorMass = Num("Complete_Stator_Mass") + NumOr("Flange_Mass", 0);
      break;
    default:
      break;
  }
  const double m = motorMass + Rule("Additional_Mass");
  const double Kf = Rule("Force_Constant");
  const double force = Rule("Constant_Force");
  const double fe = Rule("Force_Direction") != 0 ? force : -force;
  // std::sin takes radians, so "Orientation" has to arrive here in radians; 0 means that gravity
  // has no share.
  const double gravity = m * Gravity * std::sin(Rule("Orientation"));
  SetNum("TotalMoved_Motor_Mass", motorMass);
  SetNum("TotalMoved_Mass", m);
  SetNum("GravitaionForce", -gravity);
  SetNum("SignedExtConstForce", fe);
  SetNum("SumOfConstForces", -(gravity - fe));

  TWizParNumber& constant = Number("FF_ConstForce_SetA");
  const double c = Kf > 0 ? (gravity - fe) / Kf : 0;
  RuleOnly(constant, c);
  const double motorMaximum = Rule("Maximal_Current");
  const char* meaning = "Meaning_of_FF_Constant_Force";
  // The drive's limit is tested first and therefore names the reason when both limits are
  // exceeded. Both signs are tested because the constant current is negative when the external
  // force outweighs gravity.
  if (c > maximum || -c > maximum)
    meaning = "ConstantCurrent_over_ControllerMax";
  else if (c > motorMaximum || -c > motorMaximum)
    meaning = "ConstantCurrent_over_MotorMax";
  // The std::string makes this a comparison of the texts rather than of two pointers. While the
  // flag is set on an item of the parameter list, TMotWizManager::GetFinishEnable refuses to
  // finish.
  constant.FErrorFlag = meaning != std::string("Meaning_of_FF_Constant_Force");
  constant.FInfoText = Text(meaning);

  FeedForward("FF_Friction_SetA", Rule("Dry_Friction"), Kf, "Meaning_of_FF_Friction");
  FeedForward("FF_Damping_SetA", Rule("Viscous_Friction"), Kf, "Meaning_of_FF_Damping");
  FeedForward("FF_Acceleration_SetA", m, Kf, "Meaning_of_FF_Acceleration");
  if (HasPar("Total_Load_Mass") && Par("Total_Load_Mass").FFoundInTree) RuleOnly(Number("Total_Load_Mass"), m);
}

void TLoadAndControllerValues::FeedForward(const char* Name, double Numerator, double Kf, const char* Meaning) const {
  TWizParNumber& par = Number(Name);
  RuleOnly(par, Kf > 0 ? Numerator / Kf : 0);
  par.FInfoText = Text(Meaning);
}

void TLoadAndControllerValues::CalculateFFRotValues() {
  TWizParNumber& total = Number("Total_Inertia");
  total.FRuleValue = Rule("Motor_Rotor_Inertia") + Rule("Additional_Inertia");
  total.FInfoText = Text("Meaning_Of_Total_Inertia");
}

// The motor's current is cut to its own maximum first, and only then compared with the drive's. A
// motor value of 12 with a maximum of 10 on a drive that allows 8 leaves the motor at 10 and both
// controller limits at 8.
void TLoadAndControllerValues::CalculateControlParameters() {
  const double drive = DriveMaximumCurrent();
  TWizParNumber& motor = Number("Maximal_Current");
  TWizParNumber& integrator = Number("IntegratorLimit_SetA");
  TWizParNumber& current = Number("MaxCurrent_SetA");
  if (motor.FRuleValue > MaxOf(motor)) {
    motor.FOldRuleValue = motor.FRuleValue;
    motor.FRuleValue = MaxOf(motor);
  }
  const double limit = std::min(drive, motor.FRuleValue);
  for (TWizParNumber* par : {&integrator, &current}) {
    par->FOldRuleValue = par->FRuleValue;
    par->FRuleValue = limit;
  }
  // During initialisation the tree values stay as they are. Later calls bring them level with the
  // rule values.
  if (M.FInitializing) return;
  motor.FTreeValue = motor.FRuleValue;
  integrator.FTreeValue = current.FTreeValue = limit;
}

// The protocol version decides where the sensor type is found: from 0x80 on in a wizard parameter,
// below that, or without a talk service, in a wizard value. A missing item or a 0 counts as no
// sensor.
bool TLoadAndControllerValues::SensorPresent() const {
  const auto* talk = M.Device() ? M.Device()->Sibling<TTalkService>("TalkService") : nullptr;
  if (talk && talk->ProtocolVersion() >= SensorParameterProtocol)
    return HasPar("PhysicalMeasurand_Type") && Rule("PhysicalMeasurand_Type") != 0;
  return HasVal("PhysicalMeasurand_Type_QJ4") && Num("PhysicalMeasurand_Type_QJ4") != 0;
}

// Converts the torques at 0 V and 10 V into forces. Period length times pole pairs is the travel
// of one turn, and force is torque * 2 pi / travel: a period of 0.02 with 5 pole pairs gives 0.1,
// so a torque of 1 becomes 62.83. If a name is missing, nothing is changed.
void TLoadAndControllerValues::CalculateTorqueSensor() {
  if (!SensorPresent()) return;
  for (const char* name : {"Force_0V", "Force_10V", "NoOfPolePairs", "Com_PeriodLength"})
    if (!HasPar(name)) return;
  if (!HasVal("Torque_0V") || !HasVal("Torque_10V")) return;
  const double turn = Rule("Com_PeriodLength") * Rule("NoOfPolePairs");
  const double low = Quotient(Num("Torque_0V"), turn, "Force_0V") * FullTurn;
  const double high = Quotient(Num("Torque_10V"), turn, "Force_10V") * FullTurn;
  for (const auto& [name, x] : {std::pair{"Force_0V", low}, std::pair{"Force_10V", high}}) {
    TWizParNumber& par = Number(name);
    par.FOldRuleValue = par.FRuleValue;
    par.FRuleValue = x;
  }
}

// Scales the supply thresholds with the chosen nominal voltage. It starts from the defaults and
// not from the current levels, so repeated calls do not add up. A nominal value of 48 with a
// default of 72 turns a default level of 45 into 30.
void TLoadAndControllerValues::SetPSULevels() {
  TWizParNumber& nominal = Number("CurrCtrl_Nominal_Voltage");
  const double ratio = nominal.FDefaultValue > 0 ? nominal.FRuleValue / nominal.FDefaultValue : 1;
  for (const char* name : {"PSU_WarnLevel_Low", "PSU_WarnLevel_High", "PSU_ErrorLevel_Low", "PSU_ErrorLevel_High"}) {
    TWizParNumber& par = Number(name);
    const double level = static_cast<double>(Round(ratio * par.FDefaultValue, name));
    // std::clamp needs a lower bound that is not above the upper one. The inner std::max ensures
    // this when a parameter's maximum lies below its minimum; the level then becomes the minimum.
    RuleSet(par, std::clamp(level, MinOf(par), std::max(MinOf(par), MaxOf(par))));
  }
  // This has to follow the loop, which sets "PSU_ErrorLevel_High", and the next line builds on
  // this one: an error level of 90 gives 88 for turning on and 86 for turning off.
  RuleSet("RRTurnOnVoltage", Rule("PSU_ErrorLevel_High") - 2);
  RuleSet("RRTurnOffVoltage", Rule("RRTurnOnVoltage") - 2);
}

}  // namespace vt
