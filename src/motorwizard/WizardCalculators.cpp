// The calculators' binding and guard; see WizardCalculators.h.
#include "motorwizard/WizardCalculators.h"

#include "motorwizard/MotorWizardManager.h"
#include "runtime/diagnostics/DebugLog.h"

namespace vt {

// Connects the procedure names a definition file can call with member functions of the five
// calculator families, and guards every run made through Run. Bind fills the manager's table with
// closures that call Run, which withdraws the findings of that procedure's last abort, executes
// the calculation and turns the two calculator exceptions into log lines and findings. The
// families receive a reference to this object before M and the later families are built, so their
// constructors may keep it but not use it.
TWizardCalculators::TWizardCalculators(TMotWizManager& Manager)
    : Linear(Manager, *this),
      Strokes(Manager, *this),
      Loads(Manager, *this),
      Sensors(Manager, *this),
      Rotary(Manager, *this),
      M(Manager) {}

void TWizardCalculators::Bind() {
  // The closure keeps this, a reference to the family and the bare Name pointer: the object must
  // stay in place while the table is used, and names must be literals.
  const auto bind = [this](const char* Name, auto Member, auto& Family) {
    M.SetProcedure(Name, [this, Name, Member, &Family] { Run(Name, [&] { (Family.*Member)(); }); });
  };
  bind("CalculateMotorProperty", &TLinearMotors::CalculateMotorProperty, Linear);
  bind("CalculateStrokeRange", &TStrokeRanges::CalculateStrokeRange, Strokes);
  bind("CalculateCableResistance", &TLoadAndControllerValues::CalculateCableResistance, Loads);
  bind("CalculateFFValues", &TLoadAndControllerValues::CalculateFFValues, Loads);
  bind("CalculateFFRotValues", &TLoadAndControllerValues::CalculateFFRotValues, Loads);
  bind("CalculateControlParameters", &TLoadAndControllerValues::CalculateControlParameters, Loads);
  bind("ChangeExtSensorType", &TSensorProcedures::ChangeExtSensorType, Sensors);
  bind("SetExtSensor_Resolution2", &TSensorProcedures::SetExtSensor_Resolution2, Sensors);
  bind("SetFBOnX3PeriodLength", &TSensorProcedures::SetFBOnX3PeriodLength, Sensors);
  bind("SetDistanceA", &TSensorProcedures::SetDistanceA, Sensors);
  bind("SetDistanceB", &TSensorProcedures::SetDistanceB, Sensors);
  bind("EC_ChangeMotorCountDirection", &TSensorProcedures::EC_ChangeMotorCountDirection, Sensors);
  bind("LR_UpdatePageVisibility", &TSensorProcedures::LR_UpdatePageVisibility, Sensors);
  bind("Module_BuildActuatorName", &TSensorProcedures::Module_BuildActuatorName, Sensors);
}

void TWizardCalculators::Run(const char* Name, const std::function<void()>& Body) {
  // The last abort's findings go; the run sets them again when the fault is still there.
  auto& aborted = FAborted[Name];
  for (const auto& [target, onValue] : aborted) {
    TWizardValue* value = onValue ? M.GetWizValWithName(target) : nullptr;
    TWizardParameter* par = onValue ? nullptr : M.GetWizParWithName(target);
    bool* flag = value ? &value->FErrorFlag : par ? &par->FErrorFlag : nullptr;
    AnsiString* text = value ? &value->FInfoText : par ? &par->FInfoText : nullptr;
    // A text other than DivisionByZeroText was set by someone else since the abort, so it stays
    // together with its flag.
    if (text && *text == DivisionByZeroText) {
      *flag = false;
      text->clear();
    }
  }
  aborted.clear();
  try {
    Body();
  } catch (const EMissingWizardName& e) {
    // A missing name leaves no finding on any item; exceptions of other types pass through to the
    // caller.
    LogError(std::string("motor wizard: ") + Name + ": " + e.what());
  } catch (const ECalculationAborted& e) {
    LogWarning(std::string("motor wizard: ") + Name + ": \"" + e.Target + "\" not computed: " + e.what());
    TWizardValue* value = e.OnValue ? M.GetWizValWithName(e.Target) : nullptr;
    TWizardParameter* par = e.OnValue ? nullptr : M.GetWizParWithName(e.Target);
    if (value) {
      value->FErrorFlag = true;
      value->FInfoText = DivisionByZeroText;
    } else if (par) {
      par->FErrorFlag = true;
      par->FInfoText = DivisionByZeroText;
    }
    // Remembered even if no item has the name. The map reference is still valid here should Body
    // have run other procedures, since std::map insertions move no entries.
    aborted.emplace_back(e.Target, e.OnValue);
  }
}

}  // namespace vt
