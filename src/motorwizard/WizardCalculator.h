// The common ground of the motor wizard's calculators: look-ups by name that end a
// calculation when the definition file lacks the name, the write forms of a computed
// result (full set, rule set, forced rule set, limits set), and the checked steps from
// doubles to integers, whose failure is a finding on the value it was for and never a
// wrapped number sent to the drive.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "motorwizard/WizardItems.h"
#include "parameters/units/UnitSystems.h"
#include "platform/Exceptions.h"
#include "platform/TextConversion.h"

namespace vt {

class TDeviceUnit;
class TMotWizManager;
class TMotorWizardView;
class TWizardCalculators;

inline constexpr const char* ValueZeroText = "Value must not be zero!";
inline constexpr const char* DivisionByZeroText = "Calculation aborted (division by zero)!";

// A name the calculation needs and the definition file (or the drive) lacks.
class EMissingWizardName : public Exception {
  using Exception::Exception;
};

// A result that cannot be computed: a divisor of 0, or a number that no integer holds.
// Nothing more is computed; the named parameter or value shows DivisionByZeroText.
class ECalculationAborted : public Exception {
 public:
  ECalculationAborted(AnsiString ATarget, bool AValue, const std::string& Why)
      : Exception(Why), Target(std::move(ATarget)), OnValue(AValue) {}
  AnsiString Target;
  bool OnValue;  // Target names a wizard value, else a parameter
};

using TWizParNumber = TWizParOf<double>;

class TWizardCalculator {
 public:
  TWizardCalculator(TMotWizManager& Manager, TWizardCalculators& Calculators) : M(Manager), C(Calculators) {}

 protected:
  // ---- Values ----
  bool HasVal(const char* Name) const;
  TWizardValue& Value(const char* Name) const;
  // A double or integer value.
  double Num(const char* Name) const;
  double NumOr(const char* Name, double Default) const { return HasVal(Name) ? Num(Name) : Default; }
  AnsiString Str(const char* Name) const;
  void SetNum(const char* Name, double X) const;
  void SetStr(const char* Name, const AnsiString& X) const;

  // ---- Parameters ----
  bool HasPar(const char* Name) const;
  TWizardParameter& Par(const char* Name) const;
  TWizParNumber& Number(const char* Name) const;
  TWizParEnum& Choice(const char* Name) const;
  // The rule value of a number, choice or switch parameter.
  double Rule(const char* Name) const;
  // The limits of a number parameter (a double or a float one).
  static double& MinOf(TWizParNumber& Par);
  static double& MaxOf(TWizParNumber& Par);

  // ---- The write forms ----
  void FullSet(TWizParNumber& Par, double X) const;
  void RuleSet(TWizParNumber& Par, double X) const;
  void ForcedRuleSet(TWizParNumber& Par, double X) const;
  void FullSet(const char* Name, double X) const { FullSet(Number(Name), X); }
  void RuleSet(const char* Name, double X) const { RuleSet(Number(Name), X); }
  // Rule := X (old rule and default stay), the tree too unless the wizard loads.
  void RuleOnly(TWizParNumber& Par, double X) const;
  // Old rule := rule; rule and tree := X whatever the state (the user's own change).
  void MoveTo(TWizParNumber& Par, double X) const;
  void MoveTo(TWizParEnum& Par, std::int64_t X) const;
  // The window of "HomeConf_SliderHomePosition".
  void LimitsSet(double Min, double Max) const;

  // ---- Checked arithmetic ----
  // A / B; B 0 or a result that is no finite number aborts with a finding on Target.
  double Quotient(double A, double B, const char* Target, bool OnValue = false) const;
  // Round half to even; no integer of 32 bits aborts with a finding on Target.
  std::int64_t Round(double X, const char* Target) const;
  // Round(rule of "NoOfPolePairs"), which divides: 0 aborts too.
  std::int64_t PolePairs(const char* Target) const;

  // ---- Units ----
  TUnitSystem UserSystem() const;
  const TDeviceUnit& UnitOf(const TWizardParameter& Par) const;
  const TDeviceUnit& UnitOf(const TWizardValue& Value) const;
  // SI value to the drive's raw integer of Par's unit; none aborts with a finding on Par.
  std::int64_t Raw(const TWizardParameter& Par, double X) const;
  // A raw value of Par's unit as the user's unit system shows it, unrounded, and its
  // caption: "<number> <unit>", or the number alone where the unit has no caption.
  AnsiString UserText(const TWizardParameter& Par, std::int64_t RawValue) const;
  AnsiString UserText(const TDeviceUnit& Unit, std::int64_t RawValue, double Factor) const;
  double UserNumber(const TWizardParameter& Par, std::int64_t RawValue) const;

  // The language table's text of a keyword.
  static AnsiString Text(const char* KeyWord);
  // The window's redraws; nothing without a window.
  TMotorWizardView* View() const;
  // Body, then the window's Redraw also when Body ends early or with an exception (which
  // goes on to the procedure's guard).
  void ThenRedraw(void (TMotorWizardView::*Redraw)(), const std::function<void()>& Body) const;

  TMotWizManager& M;
  TWizardCalculators& C;
};

// Decimal places a home window keeps, halves to even: a window computed as 0.3 - 0.1
// must show and compare as 0.2.
double RoundTo10(double X);

}  // namespace vt
