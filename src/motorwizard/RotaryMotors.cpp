// The rotary and generic motor properties; see RotaryMotors.h.
#include "motorwizard/RotaryMotors.h"

#include <cmath>

#include "motorwizard/MotorWizardManager.h"
#include "motorwizard/WizardCalculators.h"
#include "parameters/units/DeviceUnit.h"
#include "parameters/values/IntegerParameterBase.h"
#include "runtime/settings/Translations.h"

namespace vt {

namespace {

// Full-turn lengths that a parameter holds as an integer count.
constexpr double CountsPerLength = 10000000;
// The linear back-EMF factor of a three-phase file and of a coil file.
constexpr double ThreePhaseFactor = 108, CoilFactor = 54;
// Copper's temperature coefficient (1/K) and the heat capacities (J/(kg K)) of the
// winding and of the housing and mounting.
constexpr double CopperCoefficient = 0.00393, WindingCapacity = 385, HousingCapacity = 674;

// 2^(Bits mod 32), mod as the integer remainder toward zero.
double PowerOfTwo(std::int64_t Bits) { return std::ldexp(1.0, static_cast<int>(Bits % 32)); }

}  // namespace

// Truncates toward zero to seven decimals, so a period length is a whole number of the counts a
// parameter can hold: 0.02 / 3 gives 66666.67 counts and comes back as 0.0066666.
double TRotaryMotors::Cut7(double X) { return std::trunc(X * CountsPerLength) / CountsPerLength; }

// The extension is compared with its dot and in upper case, against the module or the actuator
// list depending on the running wizard. An extension of neither list gives 0, which the callers
// take as "no force constant" instead of dividing.
double TRotaryMotors::BackEMFFactor() const {
  const AnsiString ext = UpperCaseAnsi(WideToAnsi(M.FModuleWizard ? M.FMDFFileExt : M.FADFFileExt));
  if (M.FModuleWizard) return ext == ".MDP" ? ThreePhaseFactor : ext == ".MDC" ? CoilFactor : 0;
  return ext == ".ADF" || ext == ".ADP" ? ThreePhaseFactor : ext == ".ADC" ? CoilFactor : 0;
}

// The phase-to-phase measurement runs through two coils in series, so each coil gets half: 3 ohms
// become 1.5.
void TRotaryMotors::Coils() const {
  const double resistance = Num("PhasePhase_Resistance");
  const double inductance = Num("PhasePhase_Inductance");
  RuleSet("Coil_Resistance", resistance / 2);
  RuleSet("Coil_Inductivity", inductance / 2);
}

// Judges the raw value, not T itself, so a tiny T that ends up as raw 0 counts as zero too. The
// flag is written either way, so a usable period clears an earlier error.
bool TRotaryMotors::PeriodIsZero(double T) const {
  TWizParNumber& period = Number("Com_PeriodLength");
  period.FErrorFlag = Raw(period, T) == 0;
  return period.FErrorFlag;
}

// Counterpart of BackEMF for a period that PeriodIsZero has refused: both force results become 0
// and carry the division text, so no value of an earlier calculation stays behind.
void TRotaryMotors::ZeroPeriod() const {
  Number("Com_PeriodLength").FInfoText = ValueZeroText;
  TWizParNumber& force = Number("Force_Constant");
  force.FRuleValue = 0;
  force.FErrorFlag = true;
  force.FInfoText = DivisionByZeroText;
  TWizardValue& linear = Value("LinBEMFConstant");
  SetNum("LinBEMFConstant", 0);
  linear.FErrorFlag = true;
  linear.FInfoText = DivisionByZeroText;
}

// D is the length of a full turn, not of one pole pair. Callers check the period first; the texts
// ZeroPeriod left are removed here.
void TRotaryMotors::BackEMF(double D) const {
  Number("Com_PeriodLength").FInfoText.clear();
  TWizParNumber& force = Number("Force_Constant");
  TWizardValue& linear = Value("LinBEMFConstant");
  const double f = BackEMFFactor();
  // With a constant of 0.01, the factor 108 and D = 0.02 this is 0.01 * 1.41421 * 108 / 0.02,
  // about 76.4. A factor of 0 skips the division.
  const double K = f == 0 ? 0 : Quotient(Num("BEMFConstant") * std::sqrt(2.0) * f, D, "Force_Constant");
  SetNum("LinBEMFConstant", K);
  RuleSet(force, K);
  const double maximum = MaxOf(force);
  // Reaching the maximum exactly already counts as too high. K has been stored by then and is not
  // limited; only the flags and texts tell the user.
  const bool tooHigh = K >= maximum;
  force.FErrorFlag = linear.FErrorFlag = tooHigh;
  if (!tooHigh) {
    force.FInfoText.clear();
    linear.FInfoText.clear();
    return;
  }
  // Puts the maximum into the message in the unit of the item concerned. A maximum that cannot
  // become a raw integer aborts the calculation.
  const auto text = [&](const TDeviceUnit& Unit, double Factor) {
    std::int64_t raw = 0;
    try {
      raw = Unit.ValToInt(maximum, usSI);
    } catch (const EConvertError&) {
      throw ECalculationAborted("Force_Constant", false, "maximum no integer");
    }
    return WideToAnsi(GetInfoSysTextFmt(u"BackEMFTooHigh", {UserText(Unit, raw, Factor)}));
  };
  linear.FInfoText = text(UnitOf(linear), 1.0);
  force.FInfoText = text(UnitOf(force), force.GetUPIDFactor());
}

void TRotaryMotors::HallDistance(double T) const {
  if (!HasPar("MotSen_Hall_Distance_Err")) return;
  TWizParNumber& hall = Number("MotSen_Hall_Distance_Err");
  // Without a given angle the distance is a twelfth of the period, the same as an angle of 30
  // degrees: 30 / 360 = 1 / 12.
  RuleOnly(hall, HasVal("MotSen_Hall_Distance_Err_Angle") ? T * Num("MotSen_Hall_Distance_Err_Angle") / 360 : T / 12);
}

// The external sensor defines the full turn here, and the period follows from it: 2000 counts of
// 0.00001 make FT = 0.02, which 4 pole pairs divide into periods of 0.005.
void TRotaryMotors::EC_TypeA_CalculateMotorProperty() {
  ThenRedraw(&TMotorWizardView::UpdateVisibilityRotMotTypeAPosFB, [&] {
    Coils();
    const double FT = Rule("ExtSensor_CountsPerRev") * Rule("ExtSensor_Resolution");
    SetNum("ExtSensor_Resolution2", FT);
    if (View()) View()->SetFUPIDs(FT);
    if (HasPar("PosRec_Mode")) {
      const std::int64_t mode = Choice("PosRec_Mode").FRuleValue;
      if ((mode == 4 || mode == 6 || mode == 7) && HasPar("SSI_Resolution") && HasPar("SSI_PositionBits")) {
        TWizParNumber& ssi = Number("SSI_Resolution");
        const std::int64_t bits = Round(Rule("SSI_PositionBits"), "SSI_Resolution");
        ssi.FOldRuleValue = ssi.FRuleValue;
        // Spreads one turn over the encoder's positions: 13 bits divide FT by 8192. PowerOfTwo
        // wraps at 32, so 32 bits divide by 1.
        RuleOnly(ssi, FT / PowerOfTwo(bits));
      }
      if (mode == 8 && HasPar("FullTurnLength")) {
        TWizParNumber& turn = Number("FullTurnLength");
        // This parameter holds counts, not a length: FT = 0.02 is stored as 200000.
        turn.FTreeValue = turn.FRuleValue = FT * CountsPerLength;
      }
    }
    RuleSet("PhaseSearch_MaxPos", 3 * FT);
    RuleSet("PhaseSearch_MaxSpeed", FT / 10);
    const double n = static_cast<double>(PolePairs("Com_PeriodLength"));
    const double T = Cut7(FT / n);
    RuleSet("Com_PeriodLength", T);
    // Leaves the lambda before anything is derived from the period; the sensor and phase search
    // values above are already set.
    if (PeriodIsZero(T)) return ZeroPeriod();
    BackEMF(FT);
    RuleOnly(Number("MotSen_Resolution"), T / 4);
    RuleOnly(Number("MotSen_Hall_Distance_Err"), T / 12);
  });
}

// Works the other way round from type A: the period is the input and the full turn is T * n.
void TRotaryMotors::EC_TypeB_CalculateMotorProperty() {
  ThenRedraw(&TMotorWizardView::UpdateVisibilityRotMotTypeBPosFB, [&] {
    Coils();
    const double n = static_cast<double>(PolePairs("Com_PeriodLength"));
    TWizParNumber& period = Number("Com_PeriodLength");
    const double T = period.FRuleValue;
    if (!M.FInitializing) period.FTreeValue = T;
    // Without a previous period To equals T, so the gain ratio below becomes 1 and the gains keep
    // their values.
    const double To = period.FOldRuleValue != 0 ? period.FOldRuleValue : T;
    SetNum("FBOnX3PeriodLength", T * n);
    if (PeriodIsZero(T)) return ZeroPeriod();
    BackEMF(T * n);
    const auto type = static_cast<std::int64_t>(Num("Actuator_Type"));
    RuleOnly(Number("MotSen_Resolution"), type == 15 ? T * n / 4 : T / 4);
    HallDistance(T);
    // The pole pairs cancel out, leaving old period over new: going from 0.02 to 0.01 doubles the
    // gains. A zero period has returned before this division.
    if (type == 3) Calculate_PID(Quotient(To * n, T * n, "Com_PeriodLength"));
  });
}

void TRotaryMotors::EC_TypeC_CalculateMotorProperty() {
  ThenRedraw(&TMotorWizardView::UpdateVisibilityRotMotTypeCPosFB, [&] {
    Coils();
    const std::int64_t bits = Round(Rule("PosRec_SSINumberOfPositionBits"), "Com_PeriodLength");
    const double FT = Rule("PosRec_SSIResolution") * PowerOfTwo(bits);
    const double n = static_cast<double>(PolePairs("Com_PeriodLength"));
    const double T = Cut7(FT / n);
    RuleSet("Com_PeriodLength", T);
    // The result is kept rather than acted on at once, because the full-turn values and the view
    // below must be updated even when the period is zero.
    const bool zero = PeriodIsZero(T);
    SetNum("ExtSensor_Resolution2", FT);
    if (View()) View()->SetFUPIDs(FT);
    if (HasPar("Full_Turn_Length")) RuleSet("Full_Turn_Length", FT * CountsPerLength);
    if (zero) return ZeroPeriod();
    BackEMF(FT);
  });
}

void TRotaryMotors::EC_Endat_CalculateMotorProperty() {
  Coils();
  const double turn = Rule("Endat_FullTurnLength");
  const double n = static_cast<double>(PolePairs("Com_PeriodLength"));
  // The turn length is already in counts, so truncating the quotient does the work of Cut7: 200000
  // / 3 gives 66666 counts, or 0.0066666.
  RuleSet("Com_PeriodLength", std::trunc(turn / n) / CountsPerLength);
  double K = 0;
  const double f = BackEMFFactor();
  if (HasVal("BEMFConstant") && f != 0)
    K = Quotient(Num("BEMFConstant") * std::sqrt(2.0) * f, turn / CountsPerLength, "Force_Constant");
  // K is written even when it stayed 0 for lack of a back-EMF constant or a known extension.
  ForcedRuleSet(Number("Force_Constant"), K);
}

void TRotaryMotors::EC_PeriodsPerRev_CalculateMotorProperty() {
  ThenRedraw(&TMotorWizardView::UpdateVisibilityRotMotTypeBPosFB, [&] {
    const double n = static_cast<double>(PolePairs("Com_PeriodLength"));
    TWizParNumber& resolution = Number("MotSen_Resolution");
    const double r = resolution.FRuleValue;
    // Falls back to the default resolution, so the first change scales the gains from the file's
    // default.
    const double ro = resolution.FOldRuleValue != 0 ? resolution.FOldRuleValue : resolution.FDefaultValue;
    const double P = Rule("PeriodPerRevolution");
    const double ratio = Quotient(ro, r, "MotSen_Resolution");
    SetNum("FBOnX3PeriodLength", 4 * r * P);
    // Four resolution steps make one sensor period: r = 0.00001 with 500 periods per revolution
    // gives a turn of 0.02, and 4 pole pairs a period of 0.005.
    const double T = Cut7(4 * r * P / n);
    RuleSet("Com_PeriodLength", T);
    // Called for the error flag alone; the calculation goes on to the gains.
    PeriodIsZero(T);
    Calculate_PID(ratio);
  });
}

// The full turn is fixed at 64 resolution steps, and the period is an input as in type B. Without
// a resolution parameter r counts as 1, making the turn 64.
void TRotaryMotors::GM_Resolution64_CalculateMotorProperty() {
  ThenRedraw(&TMotorWizardView::UpdateVisibilityRotMotTypeBPosFB, [&] {
    Coils();
    const bool hasResolution = HasPar("MotSen_Resolution");
    const double r = hasResolution ? Rule("MotSen_Resolution") : 1;
    TWizParNumber& period = Number("Com_PeriodLength");
    const double T = period.FRuleValue;
    if (!M.FInitializing) period.FTreeValue = T;
    SetNum("FBOnX3PeriodLength", 64 * r);
    if (PeriodIsZero(T)) return ZeroPeriod();
    BackEMF(64 * r);
    if (hasResolution) RuleOnly(Number("MotSen_Resolution"), 64 * r / 64);
    HallDistance(T);
  });
}

// The two halves scale differently. The set A gains are multiplied from their current value, so
// Ratio must cover only the latest change, and repeated calls accumulate. The presets start from
// FStartValue each time, so repeating the call gives the same result.
void TRotaryMotors::Calculate_PID(double Ratio) {
  if (HasPar("P_Gain_SetA") && HasPar("D_Gain_SetA") && HasPar("I_Gain_SetA"))
    for (const char* name : {"P_Gain_SetA", "D_Gain_SetA", "I_Gain_SetA"}) {
      TWizParNumber& gain = Number(name);
      ForcedRuleSet(gain, gain.FRuleValue * Ratio);
    }
  const char* presets[] = {"P_GainStiff", "D_GainStiff", "I_GainStiff", "P_GainSoft", "D_GainSoft", "I_GainSoft"};
  if (!HasPar("Com_PeriodLength")) return;
  // One missing preset leaves all six untouched, so stiff and soft sets stay consistent.
  for (const char* name : presets)
    if (!HasVal(name)) return;
  const TWizParNumber& period = Number("Com_PeriodLength");
  // With a default period of 0.02 and a current one of 0.01, q is 2 and a start value of 50
  // becomes 100.
  const double q = Quotient(period.FDefaultValue, period.FRuleValue, "Com_PeriodLength");
  for (const char* name : presets) {
    auto* preset = dynamic_cast<TWizValDouble*>(&Value(name));
    if (!preset) throw EMissingWizardName(std::string("not of the kind needed: double value \"") + name + "\"");
    preset->FValue = preset->FStartValue * q;
  }
}

// Derives period, force constant, coil data and thermal model in one pass. The coil values are set
// before the thermal part, which reads the resistance back.
void TRotaryMotors::GM_CalculateMotorProperty() {
  const double FT = Rule("ExtSensor_CountsPerRev") * Rule("ExtSensor_Resolution");
  const double n = static_cast<double>(PolePairs("Com_PeriodLength"));
  SetNum("ExtSensor_Resolution2", FT);
  RuleSet("Com_PeriodLength", FT / n);
  // The generic motor takes the module file's extension in the module wizard, as the
  // back-EMF constant of the other rotary motors does.
  const AnsiString ext = UpperCaseAnsi(WideToAnsi(M.FModuleWizard ? M.FMDFFileExt : M.FADFFileExt));
  const double g = (M.FModuleWizard ? ext == ".MDP" : ext == ".ADF" || ext == ".ADP") ? 2 : 1;
  const double B = Num("BEMFConstant");
  TWizParNumber& force = Number("Force_Constant");
  if (B != 0 && FT != 0) {
    // By "BEMF_Unit": peak or rms volts per 1000 turns a minute, phase to phase or
    // phase to star point; another unit keeps the force constant.
    const double volts = B / 1000;
    const std::int64_t unit = Choice("BEMF_Unit").FRuleValue;
    if (unit >= 0 && unit <= 3) {
      const double peak = unit <= 1 ? std::sqrt(2.0) : 1;
      const double star = unit == 1 || unit == 3 ? std::sqrt(3.0) : 1;
      force.FOldRuleValue = force.FRuleValue;
      // Example for unit 1 with B = 100, FT = 0.02 and g = 2: 0.1 * 1.41421 * 60 / 0.02 is 424.3,
      // divided by 1.73205 is 244.9, and times 0.9 and 2 about 441.
      force.FRuleValue = g * (volts * peak) * 60 / FT / star * 0.9;
    }
    if (!M.FInitializing) force.FTreeValue = force.FRuleValue;
  }
  // A zero measurement means none was given: the coil value already there is kept, whereas Coils
  // would overwrite it with 0.
  if (const double r = Num("PhasePhase_Resistance"); r != 0) RuleSet("Coil_Resistance", r / 2);
  if (const double l = Num("PhasePhase_Inductance"); l != 0) RuleSet("Coil_Inductivity", l / 2);

  const double R = Rule("Coil_Resistance"), I = Rule("Nominal_Current"), m = Rule("Motor_Mass");
  const double Tenv = Rule("TempModelPar_EnvironmentTemp"), Tmax = Rule("TempModelPar_MaxWindingTemp");
  const double Tdef = Rule("Coil_Resistance_Definition_Temp");
  // The warning comes 10 degrees before the error: a maximum of 120 gives 90 and 100.
  RuleSet("Warn_Temp", Tmax - 30);
  RuleSet("Error_Temp", Tmax - 20);
  // Permitted temperature rise divided by the copper loss of three phases, with the resistance
  // taken at the hot winding. For R = 1, I = 2, Tmax = 120 and both other temperatures 20, the
  // loss is 1.393 * 12 = 16.7 W and Rth about 5.98 K/W. Without resistance or current it is 0.
  const double Rth = R != 0 && I != 0 ? Quotient(Tmax - Tenv, R * (1 + CopperCoefficient * (Tmax - Tdef)) * 3 * I * I,
                                                 "TempModelPar_RWOutHousing")
                                      : 0;
  // The quarter, quarter and half add up to Rth again, so the three resistances in series keep the
  // total.
  RuleSet("TempModelPar_RWOutHousing", Rth / 4);
  RuleSet("TempModelPar_RHousingMounting", Rth / 4);
  RuleSet("TempModelPar_RMountingEnvironment", Rth / 2);
  // The mass is split a quarter, a half and a quarter: 2 kg give 0.5 * 385 = 192.5 J/K for the
  // winding, 674 for the housing and 337 for the mounting.
  RuleSet("TempModelPar_CWinding", m / 4 * WindingCapacity);
  RuleSet("TempModelPar_CHousing", m / 2 * HousingCapacity);
  RuleSet("TempModelPar_CMounting", m / 4 * HousingCapacity);
}

}  // namespace vt
