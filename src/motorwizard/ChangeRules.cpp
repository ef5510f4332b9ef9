// The change rules of a definition file: a choice's "OnSelect" and "OnSelectCaseInt"
// assignments and the "OnChange" procedures; see MotorWizardManager.h.
#include <cmath>

#include "motorwizard/MotorWizardLimits.h"
#include "motorwizard/MotorWizardManager.h"
#include "platform/Exceptions.h"
#include "runtime/coding/Rounding.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// Keeps the low 31 bits, so a case value from 0 up passes unchanged, while -1 becomes 2147483647.
constexpr std::int32_t DefaultCaseMask = 2147483647;

AnsiString RuleName(const TSLDictionary& Dict) { return WideToAnsi(Dict.GetStrWithName(u"Name")); }

std::int32_t RoundedCase(double Value) { return static_cast<std::int32_t>(RoundToInteger(Value)); }

}  // namespace

// Null means that no entry has the name; an entry whose function is empty is still found, and
// RunProcedures treats the two differently.
const TMotWizManager::TProcedure* TMotWizManager::FindProcedure(const AnsiString& Name) const {
  for (const auto& [name, procedure] : ProcedureList)
    if (SameTextAnsi(name, Name)) return &procedure;
  return nullptr;
}

void TMotWizManager::SetProcedure(const AnsiString& Name, TProcedure Procedure) {
  // Replaces the function of a name already in the list; a name that is not there is not added.
  for (auto& [name, procedure] : ProcedureList)
    if (SameTextAnsi(name, Name)) procedure = std::move(Procedure);
}

void TMotWizManager::RunProcedures(const TSLArray* OnChange) {
  for (int i = 0; OnChange && i < OnChange->Count(); ++i) {
    const AnsiString name = RuleName(*CheckedCast<TSLDictionary>(OnChange->GetObjAtIndex(i)));
    const TProcedure* procedure = FindProcedure(name);
    if (!procedure) {
      // False means the drive went while the message was open, so the remaining procedures are
      // dropped; otherwise only the unknown one is skipped.
      if (!ToldOnDrive(AnsiToWide("Procedure named " + name + " does not exist!"))) return;
      continue;
    }
    if (*procedure) (*procedure)();
  }
}

void TMotWizManager::ParameterChange(const AnsiString& ParameterName) { ParameterChangeAt(ParameterName, 0); }

void TMotWizManager::ValueChange(const AnsiString& ValueName) {
  if (const TWizardValue* value = GetWizValWithName(ValueName)) RunProcedures(value->FOnChangeArray.get());
}

// A wizard value takes precedence over a parameter of the same name and starts no further rules
// from here. A parameter runs its own rules at once, one level deeper, before the caller's next
// assignment. A name that is neither is ignored.
void TMotWizManager::AssignRule(const AnsiString& Name, const TSLObject& Value, bool OnSelect, int Depth) {
  if (TWizardValue* value = GetWizValWithName(Name)) return value->AssignRuleValue(Value, OnSelect);
  TWizardParameter* par = GetWizParWithName(Name);
  if (!par) return;
  par->AssignRuleValue(Value, FInitializing);
  ParameterChangeAt(Name, Depth + 1);
}

void TMotWizManager::ParameterChangeAt(const AnsiString& ParameterName, int Depth) {
  if (ParameterName == "Slider") FSliderChanged = true;
  TWizardParameter* par = GetWizParWithName(ParameterName);
  if (!par) return;
  // Rules call each other through AssignRule, so without this limit two choices that set each
  // other would recurse until the stack ran out.
  if (Depth > MaxRuleNesting)
    throw Exception("The rules of wizard parameter '" + ParameterName + "' nest more than " +
                    std::to_string(MaxRuleNesting) + " levels deep (a cycle in the definition file?)");
  // Kept alive by the list: rules never remove parameters.
  if (auto* choice = dynamic_cast<TWizParEnum*>(par)) {
    const int index = choice->GetItemIndex(choice->FRuleValue);
    // A rule value that matches no item ends the whole change, the OnChange procedures below
    // included.
    if (index < 0) return;
    const TSLArray& onSelect = *choice->GetOnSelectArrayAt(index);
    for (int i = 0; i < onSelect.Count(); ++i) {
      const auto& assignment = *CheckedCast<TSLDictionary>(onSelect.GetObjAtIndex(i));
      AssignRule(RuleName(assignment), *assignment.GetObjWithName(u"Value"), true, Depth);
    }
    // The cases come after the plain assignments, so a case variable may be one that OnSelect has
    // just set.
    if (const TSLArray* cases = choice->GetOnSelectCaseIntDictAt(index))
      for (int c = 0; c < cases->Count(); ++c) {
        const auto& entry = *CheckedCast<TSLDictionary>(cases->GetObjAtIndex(c));
        const AnsiString caseVar = WideToAnsi(entry.GetStrWithName(u"CaseVar"));
        std::int32_t caseValue = -1;
        if (const TWizardValue* value = GetWizValWithName(caseVar)) {
          const auto* number = dynamic_cast<const TWizValDouble*>(value);
          // A named value must be numeric, whereas a parameter that is neither a number nor a
          // choice leaves caseValue at -1.
          if (!number) throw EInvalidCast();
          caseValue = RoundedCase(number->FValue);
        } else if (const TWizardParameter* source = GetWizParWithName(caseVar)) {
          if (const auto* d = dynamic_cast<const TWizParDouble*>(source)) caseValue = RoundedCase(d->FRuleValue);
          if (const auto* e = dynamic_cast<const TWizParEnum*>(source))
            caseValue = static_cast<std::int32_t>(e->FRuleValue);
        }
        const auto mask = entry.NameExists(u"CaseAND") ? CheckedBitsWithName<std::int32_t>(entry, u"CaseAND")
                                                       : DefaultCaseMask;
        // The mask selects the bits to compare: 6 with a CaseAND of 3 gives 2, so the entries with
        // CaseValue 2 apply.
        caseValue &= mask;
        const auto& caseArr = *CheckedCast<TSLArray>(entry.GetObjWithName(u"CaseArr"));
        for (int a = 0; a < caseArr.Count(); ++a) {
          const auto& assignment = *CheckedCast<TSLDictionary>(caseArr.GetObjAtIndex(a));
          // The loop goes on after a match, so several entries with the same CaseValue are applied
          // in file order.
          if (assignment.GetIntWithName(u"CaseValue") != static_cast<std::int64_t>(caseValue)) continue;
          AssignRule(RuleName(assignment), *assignment.GetObjWithName(u"Value"), false, Depth);
        }
      }
  }
  // Runs last, so the procedures see the results of the assignments and of the rules nested in
  // them.
  RunProcedures(par->FOnChangeArray.get());
}

}  // namespace vt
