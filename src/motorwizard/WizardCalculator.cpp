// The calculators' common ground; see WizardCalculator.h.
#include "motorwizard/WizardCalculator.h"

#include <cmath>

#include "motorwizard/MotorWizardManager.h"
#include "parameters/units/DeviceUnit.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/IntegerParameterBase.h"
#include "runtime/coding/Rounding.h"
#include "runtime/settings/Translations.h"

namespace vt {

namespace {

// Gives the calculators access by name to the wizard's values and parameters, and throws instead
// of returning null when a name is absent or of the wrong kind. The write forms differ in whether
// they keep the old value and whether they touch the tree value during initialization, so the
// choice of form matters. Checked arithmetic and the conversion to raw integers end a calculation
// with ECalculationAborted, which names the target concerned. The remaining helpers produce
// display text in the user's units and redraw the view.
[[noreturn]] void Missing(const char* Kind, const char* Name, const char* Why = "the definition file has no") {
  throw EMissingWizardName(std::string(Why) + " " + Kind + " \"" + Name + "\"");
}

// Callers get a reference of the wanted kind or an exception, so they need no null check.
template <class T>
T& As(TWizardParameter& Par, const char* Name, const char* Kind) {
  auto* cast = dynamic_cast<T*>(&Par);
  if (!cast) Missing(Kind, Name, "not of the kind needed:");
  return *cast;
}

}  // namespace

// Rounds to ten decimals: 0.12345678916 becomes 0.1234567892.
double RoundTo10(double X) { return std::nearbyint(X * 1e10) / 1e10; }

// ---- Values ----

bool TWizardCalculator::HasVal(const char* Name) const { return M.GetWizValExists(Name); }

// The reference leads to the manager's own object, so a write through it takes effect there at
// once.
TWizardValue& TWizardCalculator::Value(const char* Name) const {
  TWizardValue* value = M.GetWizValWithName(Name);
  if (!value) Missing("value", Name);
  return *value;
}

// Integer values are widened to double, so callers need not know which of the two kinds the
// definition file uses.
double TWizardCalculator::Num(const char* Name) const {
  TWizardValue& value = Value(Name);
  if (const auto* d = dynamic_cast<const TWizValDouble*>(&value)) return d->FValue;
  if (const auto* i = dynamic_cast<const TWizValInteger*>(&value)) return i->FValue;
  Missing("number value", Name, "not of the kind needed:");
}

AnsiString TWizardCalculator::Str(const char* Name) const {
  auto* text = dynamic_cast<TWizValString*>(&Value(Name));
  if (!text) Missing("text value", Name, "not of the kind needed:");
  return text->FValue;
}

void TWizardCalculator::SetNum(const char* Name, double X) const {
  TWizardValue& value = Value(Name);
  if (auto* d = dynamic_cast<TWizValDouble*>(&value)) {
    d->FValue = X;
    return;
  }
  auto* i = dynamic_cast<TWizValInteger*>(&value);
  if (!i) Missing("number value", Name, "not of the kind needed:");
  // Checked before the cast, since a double outside the range of int32 has no defined conversion.
  // NaN needs the isfinite test, because it would pass the size comparison.
  if (!std::isfinite(X) || std::fabs(X) > 2147483647.0) throw ECalculationAborted(Name, true, "no integer");
  i->FValue = static_cast<std::int32_t>(RoundToInteger(X));
}

void TWizardCalculator::SetStr(const char* Name, const AnsiString& X) const {
  auto* text = dynamic_cast<TWizValString*>(&Value(Name));
  if (!text) Missing("text value", Name, "not of the kind needed:");
  text->FValue = X;
}

// ---- Parameters ----

bool TWizardCalculator::HasPar(const char* Name) const { return M.GetWizParExists(Name); }

TWizardParameter& TWizardCalculator::Par(const char* Name) const {
  TWizardParameter* par = M.GetWizParWithName(Name);
  if (!par) Missing("parameter", Name);
  return *par;
}

TWizParNumber& TWizardCalculator::Number(const char* Name) const {
  return As<TWizParNumber>(Par(Name), Name, "number parameter");
}

TWizParEnum& TWizardCalculator::Choice(const char* Name) const {
  return As<TWizParEnum>(Par(Name), Name, "choice parameter");
}

// Choices and flags are read as numbers too, a flag as 1 or 0. A comparison such as Rule(...) == 1
// therefore works for all three kinds.
double TWizardCalculator::Rule(const char* Name) const {
  TWizardParameter& par = Par(Name);
  if (const auto* number = dynamic_cast<const TWizParNumber*>(&par)) return number->FRuleValue;
  if (const auto* choice = dynamic_cast<const TWizParEnum*>(&par)) return static_cast<double>(choice->FRuleValue);
  if (const auto* flag = dynamic_cast<const TWizParBoolean*>(&par)) return flag->FRuleValue ? 1 : 0;
  Missing("number parameter", Name, "not of the kind needed:");
}

// Returns a reference, so callers also set the limit through it. A number parameter that is
// neither double nor float fails in the reference cast with std::bad_cast.
double& TWizardCalculator::MinOf(TWizParNumber& Par) {
  if (auto* d = dynamic_cast<TWizParDouble*>(&Par)) return d->FMinValue;
  return dynamic_cast<TWizParFloat&>(Par).FMinValue;
}

double& TWizardCalculator::MaxOf(TWizParNumber& Par) {
  if (auto* d = dynamic_cast<TWizParDouble*>(&Par)) return d->FMaxValue;
  return dynamic_cast<TWizParFloat&>(Par).FMaxValue;
}

// ---- Write forms ----

void TWizardCalculator::FullSet(TWizParNumber& Par, double X) const {
  // RuleSet keeps the old value and respects initialization; the default is then replaced in
  // either state.
  RuleSet(Par, X);
  Par.FDefaultValue = X;
}

// The old value must be saved before the new one goes in. During initialization the tree value
// stays as it is, so rule and tree may differ until a later write.
void TWizardCalculator::RuleSet(TWizParNumber& Par, double X) const {
  Par.FOldRuleValue = Par.FRuleValue;
  Par.FRuleValue = X;
  if (!M.FInitializing) Par.FTreeValue = X;
}

// Unlike RuleSet, this writes the tree value during initialization as well.
void TWizardCalculator::ForcedRuleSet(TWizParNumber& Par, double X) const {
  Par.FOldRuleValue = Par.FRuleValue;
  Par.FRuleValue = Par.FTreeValue = X;
}

// Leaves FOldRuleValue alone; a caller that needs the previous value saves it beforehand, as the
// distance procedures do.
void TWizardCalculator::RuleOnly(TWizParNumber& Par, double X) const {
  Par.FRuleValue = X;
  if (!M.FInitializing) Par.FTreeValue = X;
}

// Rule and tree value end up equal even during initialization, so callers that must not move a
// value then have to test FInitializing themselves.
void TWizardCalculator::MoveTo(TWizParNumber& Par, double X) const {
  Par.FOldRuleValue = Par.FRuleValue;
  Par.FRuleValue = Par.FTreeValue = X;
}

void TWizardCalculator::MoveTo(TWizParEnum& Par, std::int64_t X) const {
  Par.FOldRuleValue = Par.FRuleValue;
  Par.FRuleValue = Par.FTreeValue = X;
}

// Sets the window that TStrokeRanges::Calculate checks against. The home position itself is not
// pulled into it, so a stroke range has to run afterwards to update the error flag.
void TWizardCalculator::LimitsSet(double Min, double Max) const {
  TWizParNumber& window = Number("HomeConf_SliderHomePosition");
  MinOf(window) = Min;
  MaxOf(window) = Max;
}

// ---- Checked arithmetic ----

double TWizardCalculator::Quotient(double A, double B, const char* Target, bool OnValue) const {
  const double q = A / B;
  // The finite test also catches an overflow: 1e300 / 1e-300 aborts although the divisor is not 0.
  if (B == 0 || !std::isfinite(q)) throw ECalculationAborted(Target, OnValue, "division by zero");
  return q;
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
// Results beyond 2147483647 in size abort, although the return type could hold them.
std::int64_t TWizardCalculator::Round(double X, const char* Target) const {
  const double rounded = std::nearbyint(X);
  if (!std::isfinite(rounded) || std::fabs(rounded) > 2147483647.0)
    throw ECalculationAborted(Target, false, "no integer");
  return static_cast<std::int64_t>(rounded);
}

// The result can be used as a divisor without a further test. The check follows the rounding, so
// 0.4 aborts as well.
std::int64_t TWizardCalculator::PolePairs(const char* Target) const {
  const std::int64_t n = Round(Rule("NoOfPolePairs"), Target);
  if (n == 0) throw ECalculationAborted(Target, false, "no pole pairs");
  return n;
}

// ---- Units ----

TUnitSystem TWizardCalculator::UserSystem() const {
  // Without a unit service the display falls back to SI.
  return M.UnitService() ? M.UnitService()->GetUnitSystem() : usSI;
}

// Parameters that are neither double nor float look up their unit with -1; without a service the
// neutral unit applies.
const TDeviceUnit& TWizardCalculator::UnitOf(const TWizardParameter& Par) const {
  std::int32_t uuid = -1;
  if (const auto* d = dynamic_cast<const TWizParDouble*>(&Par)) uuid = d->FUUID;
  if (const auto* f = dynamic_cast<const TWizParFloat*>(&Par)) uuid = f->FUUID;
  return M.UnitService() ? M.UnitService()->GetUnitWithUUID(uuid) : TDeviceUnit::Neutral();
}

// Integer and text values carry no unit here and get the neutral one.
const TDeviceUnit& TWizardCalculator::UnitOf(const TWizardValue& Value) const {
  const auto* d = dynamic_cast<const TWizValDouble*>(&Value);
  return M.UnitService() && d ? M.UnitService()->GetUnitWithUUID(d->FUUID) : TDeviceUnit::Neutral();
}

// X is in SI units whatever the user has chosen for display. A failed conversion is rethrown as
// ECalculationAborted with the parameter's name, so callers handle one kind of failure.
std::int64_t TWizardCalculator::Raw(const TWizardParameter& Par, double X) const {
  try {
    return UnitOf(Par).ValToInt(X, usSI);
  } catch (const EConvertError& e) {
    throw ECalculationAborted(Par.FName, false, e.what());
  }
}

// Applies the display rounding and the parameter's own factor, so the result is meant for texts
// and not for further calculation.
double TWizardCalculator::UserNumber(const TWizardParameter& Par, std::int64_t RawValue) const {
  return UnitOf(Par).IntToVal_2(RawValue, UserSystem(), Par.GetUPIDFactor(), true, DisplayRounding());
}

AnsiString TWizardCalculator::UserText(const TWizardParameter& Par, std::int64_t RawValue) const {
  return UserText(UnitOf(Par), RawValue, Par.GetUPIDFactor());
}

AnsiString TWizardCalculator::UserText(const TDeviceUnit& Unit, std::int64_t RawValue, double Factor) const {
  const TUnitSystem system = UserSystem();
  const AnsiString number = Unit.IntToValStr(RawValue, system, Factor, true, DisplayRounding());
  // A unitless value would otherwise leave a blank before the text's closing stop.
  const AnsiString caption = WideToAnsi(Unit.GetUnitCaption(system));
  return caption.empty() ? number : number + " " + caption;
}

AnsiString TWizardCalculator::Text(const char* KeyWord) { return WideToAnsi(GetInfoSysText(AnsiToWide(KeyWord))); }

TMotorWizardView* TWizardCalculator::View() const { return M.View(); }

// The view is redrawn whether Body succeeds or throws, so it also shows what a broken-off
// calculation has already written. The exception then travels on to the caller unchanged.
void TWizardCalculator::ThenRedraw(void (TMotorWizardView::*Redraw)(), const std::function<void()>& Body) const {
  try {
    Body();
  } catch (...) {
    if (View()) (View()->*Redraw)();
    throw;
  }
  if (View()) (View()->*Redraw)();
}

}  // namespace vt
