// The wizard values (numbers and texts that live only in the wizard) and the wizard
// parameters (values bound by UPID to a drive parameter), each kind a class that the
// manager's registries find by the type word of a definition file entry and create from
// that entry. A parameter holds five values of its kind: the default at load, the
// default as rules change it, the tree value (what the drive has and gets), the rule
// value (what the wizard wants) and the rule value before its last change.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/TextConversion.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"
#include "sl/values/RefCounting.h"

namespace vt {

class TMotWizManager;
class TParameter;
class TParameterService;
class TSLObject;
class TUnitService;

// Text of a caption keyword in the user's language, else the fixed caption.
struct TWizardCaption {
  AnsiString FCaption, FCaptionKeyWord;
  bool LanguageDependentCaption = false;
  // "Caption" wins over "CaptionKeyWord"; true when either was there.
  bool Read(const TSLDictionary& Dict);
  AnsiString GetCaption() const;
};

class TWizardValue {
 public:
  virtual ~TWizardValue() = default;
  // Name, caption and "OnChange" of the entry, then the kind's value.
  virtual void CreateWithDict(const TSLDictionary& Dict);
  AnsiString GetCaption() const { return FCaption.GetCaption(); }
  // The value as a rule assigns it ("Value" of an assignment); OnSelect: an assignment of
  // a selection's own rules, which also moves a double's start value.
  virtual void AssignRuleValue(const TSLObject& Value, bool OnSelect) {}
  // The current value for listings and files.
  virtual AnsiString ValueText() const = 0;
  virtual bool Modified() const = 0;
  // A new SL object of the current value.
  virtual TSLObject* ValueObject() const = 0;

  AnsiString FName;
  TWizardCaption FCaption;
  TRef<TSLArray> FOnChangeArray;
  AnsiString FType;
  bool FShowInfo = false;
  bool FErrorFlag = false;
  AnsiString FInfoText;
};

class TWizValDouble final : public TWizardValue {
 public:
  void CreateWithDict(const TSLDictionary& Dict) override;
  void AssignRuleValue(const TSLObject& Value, bool OnSelect) override;
  AnsiString ValueText() const override;
  bool Modified() const override { return FValue != FStartValue; }
  TSLObject* ValueObject() const override;
  double FStartValue = 0, FValue = 0;
  std::int32_t FUUID = 0;
};

class TWizValInteger final : public TWizardValue {
 public:
  void CreateWithDict(const TSLDictionary& Dict) override;
  AnsiString ValueText() const override;
  bool Modified() const override { return FValue != FStartValue; }
  TSLObject* ValueObject() const override;
  std::int32_t FStartValue = 0, FValue = 0;
};

class TWizValString final : public TWizardValue {
 public:
  void CreateWithDict(const TSLDictionary& Dict) override;
  void AssignRuleValue(const TSLObject& Value, bool OnSelect) override;
  AnsiString ValueText() const override { return FValue; }
  bool Modified() const override { return FValue != FStartValue; }
  TSLObject* ValueObject() const override;
  AnsiString FStartValue, FValue, FPrefix;
};

// What priming needs beside the drive parameter.
struct TPrimeContext {
  bool NewActuator = false;
  bool Has6253 = false;   // the drive has the wizard-run flag
  std::int64_t Value6253 = 0;
};

class TWizardParameter {
 public:
  virtual ~TWizardParameter() = default;
  // The common keys, then the kind's defaults and limits from the entry and the drive
  // parameter of "TreeUPID" (Service may be none: nothing is found in the drive). A
  // drive parameter of a class the kind cannot take raises an invalid cast.
  virtual void CreateWithDict(const TSLDictionary& Dict, TParameterService* Service);
  // The type word a module definition file stores.
  virtual const char* TypeWord() const = 0;
  AnsiString GetCaption() const { return FCaption.GetCaption(); }

  // ---- The value slots, through the kind ----
  virtual void SetToDefault() = 0;                // previous rule := rule; rule, tree := default
  virtual void CopyRuleToTree() = 0;              // the finish check's accept, and 6253 at Finish
  // A rule's assignment: default := V; previous rule := rule; rule := default; and tree
  // := default unless the wizard is loading.
  virtual void AssignRuleValue(const TSLObject& Value, bool Initializing) = 0;
  // Priming from the found drive parameter (SetWizardParValues, or the new-actuator path).
  virtual void Prime(TParameter& Node, const TPrimeContext& Context) = 0;
  // Sets Node's pending value from the tree value; raises when Node cannot take it.
  // Extended: an enumerated value goes only into radio and integer parameters.
  virtual void WriteTo(TParameter& Node, const TUnitService* Units, bool Extended) = 0;
  // Tree and rule value differ as the drive would see it.
  virtual bool TreeDiffersFromRule(const TUnitService* Units) const = 0;
  // Node holds the tree value already, as the drive would see it.
  virtual bool HeldBy(TParameter& Node, const TUnitService* Units) const = 0;
  // The rule value differs from the file's (BuildModifiedList); floats never do.
  virtual bool RuleDiffersFromFile(const TUnitService* Units) const = 0;
  virtual TSLObject* RuleValueObject() const = 0;
  virtual TSLObject* DefaultValueObject() const = 0;
  virtual AnsiString TreeText() const = 0;
  virtual AnsiString RuleText() const = 0;
  virtual AnsiString DefaultText() const = 0;
  // A start from an extended parameter's drive default (AddExtWizPar).
  virtual void StartAtDriveDefault(TParameter& Node) = 0;

  // The display factor of the parameter's values (integer and float drive parameters).
  double GetUPIDFactor() const;

  TRef<TSLArray> FOnChangeArray;
  TWizardCaption FCaption;
  AnsiString FName;
  std::int32_t FTreeUPID = 0;
  bool FStartWithTreeValue = false, FStartWithTreeValueIfWizExe = false, FReadOnlyPar = false;
  bool FErrorFlag = false, FWarnFlag = false;
  bool FFoundInTree = false;
  AnsiString FInfoText;
  bool FAutoDetected = false;
  // The manager that made the parameter: rules look up their fellows and the drive there.
  const TMotWizManager* FOwner = nullptr;

 protected:
  // Whether priming starts from the drive, and whether the run flag says the wizard has
  // not run yet.
  void StartRules(const TPrimeContext& Context, bool& FromTree, bool& NotExecuted) const;
};

// The five slots of one kind and the generic parts of the slot operations.
template <class T>
class TWizParOf : public TWizardParameter {
 public:
  void SetToDefault() override {
    FOldRuleValue = FRuleValue;
    FRuleValue = FTreeValue = FDefaultValue;
  }
  void CopyRuleToTree() override { FTreeValue = FRuleValue; }
  // Plain values compare as they stand; a kind with units compares its raw values.
  bool TreeDiffersFromRule(const TUnitService*) const override { return FTreeValue != FRuleValue; }
  bool HeldBy(TParameter& Node, const TUnitService*) const override { return DriveValue(Node, false) == FTreeValue; }
  bool RuleDiffersFromFile(const TUnitService*) const override { return FRuleValue != FStartDefaultValue; }
  void AssignRuleValue(const TSLObject& Value, bool Initializing) override {
    FDefaultValue = FromSL(Value);
    FOldRuleValue = FRuleValue;
    FRuleValue = FDefaultValue;
    if (!Initializing) FTreeValue = FDefaultValue;
  }
  void Prime(TParameter& Node, const TPrimeContext& Context) override {
    if (Context.NewActuator) {
      if (!FReadOnlyPar) return SetToDefault();
      FTreeValue = FRuleValue = FOldRuleValue = DriveValue(Node, true);
      return;
    }
    bool fromTree = false, notExecuted = false;
    StartRules(Context, fromTree, notExecuted);
    FTreeValue = DriveValue(Node, false);
    if (fromTree) {
      FRuleValue = FTreeValue;
    } else {
      FRuleValue = FDefaultValue;
      if (notExecuted) FTreeValue = FDefaultValue;
    }
    FOldRuleValue = FRuleValue;
  }

  T FStartDefaultValue{}, FDefaultValue{}, FTreeValue{}, FRuleValue{}, FOldRuleValue{};

 protected:
  virtual T FromSL(const TSLObject& Value) const = 0;
  // NewActuator: the drive value as the new-actuator path reads it.
  virtual T DriveValue(TParameter& Node, bool NewActuator) const = 0;
};

class TWizParDouble final : public TWizParOf<double> {
 public:
  void CreateWithDict(const TSLDictionary& Dict, TParameterService* Service) override;
  const char* TypeWord() const override { return "DOUBLE"; }
  void WriteTo(TParameter& Node, const TUnitService* Units, bool Extended) override;
  bool TreeDiffersFromRule(const TUnitService* Units) const override;
  bool HeldBy(TParameter& Node, const TUnitService* Units) const override;
  bool RuleDiffersFromFile(const TUnitService* Units) const override;
  TSLObject* RuleValueObject() const override;
  TSLObject* DefaultValueObject() const override;
  AnsiString TreeText() const override;
  AnsiString RuleText() const override;
  AnsiString DefaultText() const override;
  void StartAtDriveDefault(TParameter& Node) override;
  double FMinValue = 0, FMaxValue = 0;
  std::int32_t FUUID = 0;

 protected:
  double FromSL(const TSLObject& Value) const override;
  double DriveValue(TParameter& Node, bool NewActuator) const override;

 private:
  std::int64_t Raw(double Value, const TUnitService* Units) const;
};

class TWizParFloat final : public TWizParOf<double> {
 public:
  void CreateWithDict(const TSLDictionary& Dict, TParameterService* Service) override;
  const char* TypeWord() const override { return "FLOATIEEE754"; }
  void WriteTo(TParameter& Node, const TUnitService* Units, bool Extended) override;
  bool RuleDiffersFromFile(const TUnitService*) const override { return false; }
  TSLObject* RuleValueObject() const override;
  TSLObject* DefaultValueObject() const override;
  AnsiString TreeText() const override;
  AnsiString RuleText() const override;
  AnsiString DefaultText() const override;
  void StartAtDriveDefault(TParameter& Node) override;
  double FMinValue = 0, FMaxValue = 0;
  std::int32_t FUUID = 0;

 protected:
  double FromSL(const TSLObject& Value) const override;
  double DriveValue(TParameter& Node, bool NewActuator) const override;
};

class TWizParString final : public TWizParOf<AnsiString> {
 public:
  void CreateWithDict(const TSLDictionary& Dict, TParameterService* Service) override;
  const char* TypeWord() const override { return "STRING"; }
  void WriteTo(TParameter& Node, const TUnitService* Units, bool Extended) override;
  TSLObject* RuleValueObject() const override;
  TSLObject* DefaultValueObject() const override;
  AnsiString TreeText() const override { return FTreeValue; }
  AnsiString RuleText() const override { return FRuleValue; }
  AnsiString DefaultText() const override { return FDefaultValue; }
  void StartAtDriveDefault(TParameter& Node) override;
  std::int32_t FMaxSize = 0;

 protected:
  AnsiString FromSL(const TSLObject& Value) const override;
  AnsiString DriveValue(TParameter& Node, bool NewActuator) const override;
};

class TWizParBoolean final : public TWizParOf<bool> {
 public:
  void CreateWithDict(const TSLDictionary& Dict, TParameterService* Service) override;
  const char* TypeWord() const override { return "BOOLEAN"; }
  void WriteTo(TParameter& Node, const TUnitService* Units, bool Extended) override;
  TSLObject* RuleValueObject() const override;
  TSLObject* DefaultValueObject() const override;
  AnsiString TreeText() const override { return FTreeValue ? "True" : "False"; }
  AnsiString RuleText() const override { return FRuleValue ? "True" : "False"; }
  AnsiString DefaultText() const override { return FDefaultValue ? "True" : "False"; }
  void StartAtDriveDefault(TParameter& Node) override;

 protected:
  bool FromSL(const TSLObject& Value) const override;
  bool DriveValue(TParameter& Node, bool NewActuator) const override;
};

class TWizParEnum final : public TWizParOf<std::int64_t> {
 public:
  void CreateWithDict(const TSLDictionary& Dict, TParameterService* Service) override;
  const char* TypeWord() const override { return "ENUM"; }
  void WriteTo(TParameter& Node, const TUnitService* Units, bool Extended) override;
  TSLObject* RuleValueObject() const override;
  TSLObject* DefaultValueObject() const override;
  AnsiString TreeText() const override;
  AnsiString RuleText() const override;
  AnsiString DefaultText() const override;
  void StartAtDriveDefault(TParameter& Node) override;

  // ---- The items of "ENumDef" ----
  int GetENumDefCount() const { return ENumDefArray ? ENumDefArray->Count() : 0; }
  // The first item of that value, hidden ones included; -1 when none.
  int GetItemIndex(std::int64_t Value) const;
  std::int64_t GetValueAt(int Index) const;
  // Empty out of range.
  AnsiString GetCaptionAt(int Index) const;
  AnsiString GetChildDescription(int Index) const;
  bool GetHide(int Index) const;
  AnsiString GetPrefix(int Index) const;
  AnsiString GetSuffix(int Index) const;
  // The first shown item whose prefix and caption are DefName; -1 when none.
  int GetIndexOf(const AnsiString& DefName) const;
  const TSLArray* GetOnSelectArrayAt(int Index) const;
  const TSLArray* GetOnSelectCaseIntDictAt(int Index) const;
  const TSLDictionary* ItemAt(int Index) const;

  // The file's items, shared with the loaded file until the drive's choices change one.
  TRef<TSLArray> ENumDefArray;

 protected:
  std::int64_t FromSL(const TSLObject& Value) const override;
  std::int64_t DriveValue(TParameter& Node, bool NewActuator) const override;

 private:
  AnsiString ItemText(int Index, const char16_t* KeyWordKey, const char16_t* TextKey) const;
  void TakeDriveChoices(TParameter& Node, const TSLDictionary& Dict);
  TSLDictionary& OwnItemAt(int Index);

  bool FOwnsItems = false;  // ENumDefArray is this parameter's own copy
};

// A class reference of the registries: one per class, compared by address; each makes
// an empty object of its class (a value or a parameter class).
struct TWizItemClassInfo {
  const char* ClassName;
  TWizardValue* (*MakeValue)() = nullptr;
  TWizardParameter* (*MakeParameter)() = nullptr;
};
using TWizValClass = const TWizItemClassInfo*;
using TWizParClass = const TWizItemClassInfo*;

template <class T>
const TWizItemClassInfo* WizItemClassOf(const char* ClassName) {
  static const TWizItemClassInfo info = [&] {
    TWizItemClassInfo made{ClassName};
    if constexpr (std::is_base_of_v<TWizardValue, T>)
      made.MakeValue = [] () -> TWizardValue* { return new T; };
    else
      made.MakeParameter = [] () -> TWizardParameter* { return new T; };
    return made;
  }();
  return &info;
}

// A number of an SL entry, integer or real.
double SLNumber(const TSLObject* Object);

}  // namespace vt
