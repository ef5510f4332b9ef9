// The wizard values and parameters; see WizardItems.h.
#include "motorwizard/WizardItems.h"

#include <bit>
#include <cmath>

#include "motorwizard/MotorWizardLimits.h"
#include "motorwizard/MotorWizardManager.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/BoolParameters.h"
#include "parameters/values/EnumParameters.h"
#include "parameters/values/FloatParameters.h"
#include "parameters/values/IntegerParameterBase.h"
#include "parameters/values/RadioParameters.h"
#include "parameters/values/StringParameters.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "runtime/settings/Translations.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// Builds the wizard's values and parameters from definition file dictionaries and moves parameter
// values between file, rules and drive. Each parameter's CreateWithDict runs the common part
// first, which sets the tree UPID, then looks up the drive's node and fills what the file leaves
// out. A parameter carries a default, a rule and a tree value: DriveValue reads from a node, while
// WriteTo sends the tree value to one. StartAtDriveDefault is the way in for parameters that have
// no dictionary. A node of an unsuitable type raises EInvalidCast, which the final write reports
// for that parameter alone.
constexpr std::int32_t RotaryCorrectionUPID = 4504, RotaryFactorUPID = 4505, RotaryOffsetUPID = 4506;

bool Has(const TSLDictionary& Dict, const char16_t* Key) { return Dict.NameExists(Key); }

bool BoolOr(const TSLDictionary& Dict, const char16_t* Key, bool Default) {
  return Has(Dict, Key) ? Dict.GetBoolWithName(Key) : Default;
}

AnsiString StrOf(const TSLDictionary& Dict, const char16_t* Key) { return WideToAnsi(Dict.GetStrWithName(Key)); }

// The array of the loaded file, shared rather than copied: nothing changes the file's
// arrays while the wizard reads them (a save writes into a copy of the file).
TRef<TSLArray> SharedArray(const TSLDictionary& Dict, const char16_t* Key) {
  if (!Has(Dict, Key)) return {};
  return TRef<TSLArray>(CheckedCast<TSLArray>(Dict.GetObjWithName(Key)));
}

// Gives a reference, so callers need no null test; a node of another type ends the caller with
// EInvalidCast.
template <class T>
T& CastOrRaise(TParameter& Node) {
  auto* cast = dynamic_cast<T*>(&Node);
  if (!cast) throw EInvalidCast();
  return *cast;
}

// The choice directories whose value an enumerated wizard parameter reads and writes.
template <class Dir>
bool ChoiceDefault(TParameter& Node, std::int64_t& Value) {
  // Value is left alone when the node is of another type, and the result says so, which lets
  // callers try one type after another with ||.
  auto* dir = dynamic_cast<Dir*>(&Node);
  if (dir) Value = dir->DefaultValue();
  return dir != nullptr;
}

template <class Dir>
bool SetChoice(TParameter& Node, std::int64_t Value) {
  // True means that the node was of this type and took the value; false leaves it untouched for
  // the next type to be tried.
  auto* dir = dynamic_cast<Dir*>(&Node);
  if (dir) dir->SetValue(Value);
  return dir != nullptr;
}

bool IsRadio(TParameter& Node) {
  return dynamic_cast<TRadioDir8Parameter*>(&Node) || dynamic_cast<TRadioDir16Parameter*>(&Node) ||
         dynamic_cast<TRadioDir32Parameter*>(&Node) || dynamic_cast<TRadioDirBitParameter*>(&Node);
}

bool IsEnumDir(TParameter& Node) {
  return dynamic_cast<TEnumDir8Parameter*>(&Node) || dynamic_cast<TEnumDir16Parameter*>(&Node) ||
         dynamic_cast<TEnumDir32Parameter*>(&Node);
}

std::int64_t RadioDefault(TParameter& Node) {
  std::int64_t value = 0;
  // The || chain stops at the first type that matches. Enumeration directories are accepted as
  // well as radio ones; a node of neither kind raises.
  if (ChoiceDefault<TRadioDir8Parameter>(Node, value) || ChoiceDefault<TRadioDir16Parameter>(Node, value) ||
      ChoiceDefault<TRadioDir32Parameter>(Node, value) || ChoiceDefault<TRadioDirBitParameter>(Node, value) ||
      ChoiceDefault<TEnumDir8Parameter>(Node, value) || ChoiceDefault<TEnumDir16Parameter>(Node, value) ||
      ChoiceDefault<TEnumDir32Parameter>(Node, value))
    return value;
  throw EInvalidCast();
}

AnsiString DefaultStr(TParameter& Node) {
  TValueRec value;
  Node.GetDefaultStr(value, usSI, "SCALED");
  return value.ValueStr.str();
}

TParameter* Find(TParameterService* Service, std::int32_t UPID) {
  // No service and a drive without the UPID give the same null, so callers handle both with one
  // test.
  return Service ? Service->FindParameter(UPID) : nullptr;
}

AnsiString NumberText(double Value) { return FloatToStr(Value); }

}  // namespace

double SLNumber(const TSLObject* Object) { return CheckedCast<TSLNumber>(Object)->GetDoubleValue(); }

// ---- Captions ----

bool TWizardCaption::Read(const TSLDictionary& Dict) {
  LanguageDependentCaption = false;
  // A literal caption wins over a keyword. With neither, false is returned and the flag stays
  // down, so a caption the caller then puts into FCaption is the one GetCaption returns.
  if (Has(Dict, u"Caption")) {
    FCaption = StrOf(Dict, u"Caption");
    return true;
  }
  if (!Has(Dict, u"CaptionKeyWord")) return false;
  FCaptionKeyWord = StrOf(Dict, u"CaptionKeyWord");
  LanguageDependentCaption = true;
  return true;
}

AnsiString TWizardCaption::GetCaption() const {
  // The keyword is translated at each call and the result is not stored, so the caption follows
  // the language table.
  return LanguageDependentCaption ? WideToAnsi(GetInfoSysText(AnsiToWide(FCaptionKeyWord))) : FCaption;
}

// ---- Values ----

void TWizardValue::CreateWithDict(const TSLDictionary& Dict) {
  if (Has(Dict, u"Name")) FName = StrOf(Dict, u"Name");
  FCaption.Read(Dict);
  FOnChangeArray = SharedArray(Dict, u"OnChange");
  FErrorFlag = false;
  FInfoText.clear();
}

void TWizValDouble::CreateWithDict(const TSLDictionary& Dict) {
  TWizardValue::CreateWithDict(Dict);
  FType = "DOUBLE";
  // The start value keeps what the file gave, while FValue moves with the rules.
  FValue = FStartValue = SLNumber(Dict.GetObjWithName(u"Value"));
  if (Has(Dict, u"UUID")) FUUID = CheckedIntWithName<std::int32_t>(Dict, u"UUID");
}

void TWizValDouble::AssignRuleValue(const TSLObject& Value, bool OnSelect) {
  FValue = SLNumber(&Value);
  // With OnSelect the assigned number also becomes the new start value; otherwise the start value
  // stays.
  if (OnSelect) FStartValue = FValue;
}

AnsiString TWizValDouble::ValueText() const { return NumberText(FValue); }
// A new object at each call; the value keeps no pointer to it, and changing it does not change
// FValue.
TSLObject* TWizValDouble::ValueObject() const { return new TSLDouble(false, FValue); }

void TWizValInteger::CreateWithDict(const TSLDictionary& Dict) {
  TWizardValue::CreateWithDict(Dict);
  FType = "INTEGER";
  FValue = FStartValue = CheckedIntWithName<std::int32_t>(Dict, u"Value");
}

AnsiString TWizValInteger::ValueText() const { return std::to_string(FValue); }
TSLObject* TWizValInteger::ValueObject() const { return new TSLLongint(false, FValue); }

void TWizValString::CreateWithDict(const TSLDictionary& Dict) {
  TWizardValue::CreateWithDict(Dict);
  FType = "STRING";
  FValue.clear();
  FPrefix.clear();
  FValue = FStartValue = StrOf(Dict, u"Value");
}

void TWizValString::AssignRuleValue(const TSLObject& Value, bool) {
  // Unlike the double value, a text ignores the second argument: its start value remains the one
  // from the file.
  FValue = WideToAnsi(CheckedCast<TSLString>(&Value)->StringValue());
}

TSLObject* TWizValString::ValueObject() const { return new TSLString(false, AnsiToWide(FValue)); }

// ---- Parameters: the common part ----

void TWizardParameter::CreateWithDict(const TSLDictionary& Dict, TParameterService* Service) {
  FName = StrOf(Dict, u"Name");
  FTreeUPID = CheckedIntWithName<std::int32_t>(Dict, u"TreeUPID");
  FErrorFlag = FWarnFlag = false;
  FInfoText.clear();
  // The drive's caption stands in only when the file gives neither a caption nor a keyword;
  // without a node the caption is not set here.
  if (!FCaption.Read(Dict))
    if (TParameter* node = Find(Service, FTreeUPID)) FCaption.FCaption = node->Caption();
  FAutoDetected = BoolOr(Dict, u"AutoDetected", false);
  FStartWithTreeValue = BoolOr(Dict, u"StartWithTreeValue", false);
  FStartWithTreeValueIfWizExe = false;
  if (Has(Dict, u"StartWithTreeValueIfWizExe")) {
    const bool value = Dict.GetBoolWithName(u"StartWithTreeValueIfWizExe");
    // Without a service the firmware cannot be compared, so the item's creation ends here instead
    // of guessing which flag applies.
    if (!Service) throw Exception("StartWithTreeValueIfWizExe needs the drive's firmware version");
    const std::int64_t main = Service->GetIntValue(FirmwareMainUPID), sub = Service->GetIntValue(FirmwareSubUPID);
    // Firmware before 6.7 has no run flag to go by.
    if (main < 6 || (main == 6 && sub < 7))
      FStartWithTreeValue = value;
    else
      FStartWithTreeValueIfWizExe = value;
  }
  FReadOnlyPar = BoolOr(Dict, u"ReadOnlyPar", false);
  FOnChangeArray = SharedArray(Dict, u"OnChange");
}

void TWizardParameter::StartRules(const TPrimeContext& Context, bool& FromTree, bool& NotExecuted) const {
  // Value6253 equal to 1 starts a StartWithTreeValueIfWizExe parameter from the tree, another
  // value reports NotExecuted, and without 6253 the flag has no effect. Both results can be true,
  // for instance for a read-only parameter while Value6253 is 0.
  FromTree = FStartWithTreeValue || FReadOnlyPar ||
             (FStartWithTreeValueIfWizExe && Context.Has6253 && Context.Value6253 == 1);
  NotExecuted = FStartWithTreeValueIfWizExe && Context.Has6253 && Context.Value6253 != 1;
}

// The factor stays 1.0 when there is no owner, service or node, when the node is not numeric, or
// when it carries no unit.
double TWizardParameter::GetUPIDFactor() const {
  double factor = 1.0;
  // The service at each use: the drive may have been logged out since the file was loaded.
  TParameterService* service = FOwner ? FOwner->ParameterService() : nullptr;
  TParameter* node = Find(service, FTreeUPID);
  if (!node || !(node->IsInteger() || node->IsFloat())) return factor;
  const auto* record = dynamic_cast<const TUnitValueRecord*>(node);
  if (!record) return factor;
  // FOwner needs no test from here on: a node was found, so there was a service, and that came
  // from the owner.
  const TUnitService* units = FOwner->UnitService();
  const TUnitSystem system = units ? units->GetUnitSystem() : usSI;
  // The unit information names the parameter with the low half of the factor; the high half lies
  // four UPIDs further on. With only one of them in the wizard the factor stays 1.0.
  const std::int32_t factorUPID = record->DeviceUnit().GetUnitInfo(system).FUPID;
  const auto* low = dynamic_cast<TWizParEnum*>(FOwner->GetWizParWithUPID(factorUPID));
  const auto* high = dynamic_cast<TWizParEnum*>(FOwner->GetWizParWithUPID(factorUPID + 4));
  if (low && high) {
    // The two halves of the double's bit pattern; the low half is unsigned.
    const std::uint64_t bits = (static_cast<std::uint64_t>(high->FRuleValue) << 32) |
                               static_cast<std::uint32_t>(low->FRuleValue);
    factor = std::bit_cast<double>(bits);
  }
  const auto* rotFactor = dynamic_cast<TWizParFloat*>(FOwner->GetWizParWithUPID(RotaryFactorUPID));
  const auto* rotOffset = dynamic_cast<TWizParFloat*>(FOwner->GetWizParWithUPID(RotaryOffsetUPID));
  // The rotary step needs the correction parameter on the drive and both the factor and the offset
  // in the wizard. The offset is only a condition; its value does not enter the result.
  if (Find(service, RotaryCorrectionUPID) && rotFactor && rotOffset) {
    // The unit's UUID decides the direction: with a rotary factor of 4, a factor of 1.0 becomes
    // 4.0 in the first group and 0.25 in the second. Other units keep it.
    switch (record->UUID()) {
      case 5: case 6: case 7: case 29: case 48: case 49: case 50: case 84:
        factor *= rotFactor->FRuleValue;
        break;
      case 17: case 18: case 19: case 20: case 22: case 23: case 24:
        factor /= rotFactor->FRuleValue;
        break;
      default:
        break;
    }
  }
  return factor;
}

// ---- Double: an integer drive parameter's value in its SI unit ----

void TWizParDouble::CreateWithDict(const TSLDictionary& Dict, TParameterService* Service) {
  // Has to come first, because the look-up of the node below uses the FTreeUPID it reads.
  TWizardParameter::CreateWithDict(Dict, Service);
  FMinValue = FMaxValue = 0;
  FUUID = 0;
  if (TParameter* node = Find(Service, FTreeUPID)) {
    // A drive parameter that is not an integer one raises, even if the file supplies the default
    // and both limits.
    auto& integer = CastOrRaise<TGenericIntParameter>(*node);
    FUUID = integer.UUID();
    // Default and limits are decided one by one: a number in the file wins, and a missing one
    // comes from the drive in SI units.
    FDefaultValue = Has(Dict, u"DefValue") ? SLNumber(Dict.GetObjWithName(u"DefValue"))
                                           : integer.GetDefaultValueDouble(usSI);
    FMinValue = Has(Dict, u"MinValue") ? SLNumber(Dict.GetObjWithName(u"MinValue")) : integer.GetMinValueDouble(usSI);
    FMaxValue = Has(Dict, u"MaxValue") ? SLNumber(Dict.GetObjWithName(u"MaxValue")) : integer.GetMaxValueDouble(usSI);
    return;
  }
  // Without the drive's parameter the file may name the unit, as it does for its values.
  if (Has(Dict, u"UUID")) FUUID = static_cast<std::int32_t>(Dict.GetIntWithName(u"UUID"));
  // Keys absent here leave the limits at 0 and the default at whatever it held before.
  if (Has(Dict, u"DefValue")) FDefaultValue = SLNumber(Dict.GetObjWithName(u"DefValue"));
  if (Has(Dict, u"MinValue")) FMinValue = SLNumber(Dict.GetObjWithName(u"MinValue"));
  if (Has(Dict, u"MaxValue")) FMaxValue = SLNumber(Dict.GetObjWithName(u"MaxValue"));
}

double TWizParDouble::FromSL(const TSLObject& Value) const { return SLNumber(&Value); }
double TWizParDouble::DriveValue(TParameter& Node, bool) const { return Node.GetBaseScaledValue(); }

std::int64_t TWizParDouble::Raw(double Value, const TUnitService* Units) const {
  // Comparisons are made on the drive's integers, since doubles that differ may be the same to the
  // drive: at 0.001 per step, 0.0102 and 0.0104 both become 10. Without a unit service the neutral
  // unit is used.
  const TDeviceUnit& unit = Units ? Units->GetUnitWithUUID(FUUID) : TDeviceUnit::Neutral();
  return unit.ValToInt(Value, usSI);
}

void TWizParDouble::WriteTo(TParameter& Node, const TUnitService*, bool) {
  const TDeviceUnit& unit = CastOrRaise<TGenericIntParameter>(Node).DeviceUnit();
  // The tree value passes through the raw integer before it becomes text, so the node gets a
  // number on the drive's own step. The unit is the node's, not one looked up by FUUID.
  const AnsiString text = unit.IntToValStr(unit.ValToInt(FTreeValue, usSI), usSI, 1.0, true, DisplayRounding());
  Node.SetScaledValue(text, usSI, "SCALED");
}

bool TWizParDouble::TreeDiffersFromRule(const TUnitService* Units) const {
  return Raw(FTreeValue, Units) != Raw(FRuleValue, Units);
}

bool TWizParDouble::HeldBy(TParameter& Node, const TUnitService* Units) const {
  // Decides for a node the drive does not let be written whether its present value already counts
  // as written.
  return Raw(DriveValue(Node, false), Units) == Raw(FTreeValue, Units);
}

// Doubles keep no start default: the file's value is the default the file gave.
bool TWizParDouble::RuleDiffersFromFile(const TUnitService* Units) const {
  return Raw(FDefaultValue, Units) != Raw(FRuleValue, Units);
}

TSLObject* TWizParDouble::RuleValueObject() const { return new TSLDouble(false, FRuleValue); }
TSLObject* TWizParDouble::DefaultValueObject() const { return new TSLDouble(false, FDefaultValue); }
AnsiString TWizParDouble::TreeText() const { return NumberText(FTreeValue); }
AnsiString TWizParDouble::RuleText() const { return NumberText(FRuleValue); }
AnsiString TWizParDouble::DefaultText() const { return NumberText(FDefaultValue); }

void TWizParDouble::StartAtDriveDefault(TParameter& Node) {
  auto& integer = CastOrRaise<TGenericIntParameter>(Node);
  // There is no dictionary to override anything, so unit, default and limits are all the drive's.
  // SetToDefault comes after they are filled.
  FUUID = integer.UUID();
  FDefaultValue = integer.GetDefaultValueDouble(usSI);
  FMinValue = integer.GetMinValueDouble(usSI);
  FMaxValue = integer.GetMaxValueDouble(usSI);
  SetToDefault();
}

// ---- Float: a floating-point drive parameter ----

void TWizParFloat::CreateWithDict(const TSLDictionary& Dict, TParameterService* Service) {
  TWizardParameter::CreateWithDict(Dict, Service);
  FMinValue = FMaxValue = 0;
  FUUID = 0;
  TGenericFloatParameter* node = nullptr;
  // The drive's parameter may be missing, but one that is there has to be a floating-point one,
  // else this raises.
  if (TParameter* found = Find(Service, FTreeUPID)) node = &CastOrRaise<TGenericFloatParameter>(*found);
  if (node) FUUID = node->UUID();
  const auto take = [&](const char16_t* Key, double& Slot, double (TGenericFloatParameter::*Drive)(TUnitSystem)) {
    // The file's number wins over the drive's. With neither, the slot is left as it was: 0 for the
    // limits set above, the former content for the default.
    if (Has(Dict, Key))
      Slot = SLNumber(Dict.GetObjWithName(Key));
    else if (node)
      Slot = (node->*Drive)(usSI);
  };
  take(u"DefValue", FDefaultValue, &TGenericFloatParameter::GetDefaultValueDouble);
  take(u"MinValue", FMinValue, &TGenericFloatParameter::GetMinValueDouble);
  take(u"MaxValue", FMaxValue, &TGenericFloatParameter::GetMaxValueDouble);
}

double TWizParFloat::FromSL(const TSLObject& Value) const { return SLNumber(&Value); }

double TWizParFloat::DriveValue(TParameter& Node, bool NewActuator) const {
  // The two reads are different node calls, so the flag has to be passed on correctly by the
  // caller; the integer-based double parameter reads the same way in both cases.
  return NewActuator ? Node.GetBaseScaledValue() : Node.GetFloatValue();
}

void TWizParFloat::WriteTo(TParameter& Node, const TUnitService*, bool) {
  const TDeviceUnit& unit = CastOrRaise<TGenericFloatParameter>(Node).DeviceUnit();
  // As for the integer parameters, the value takes the drive's representation first and is then
  // handed over as SI text, here through a float instead of a raw integer.
  const double raw = unit.ValToFloat_2(FTreeValue, usSI, 1.0);
  Node.SetScaledValue(unit.FloatToValStr(raw, usSI, 1.0, true, DisplayRounding()), usSI, "SCALED");
}

TSLObject* TWizParFloat::RuleValueObject() const { return new TSLDouble(false, FRuleValue); }
TSLObject* TWizParFloat::DefaultValueObject() const { return new TSLDouble(false, FDefaultValue); }
AnsiString TWizParFloat::TreeText() const { return NumberText(FTreeValue); }
AnsiString TWizParFloat::RuleText() const { return NumberText(FRuleValue); }
AnsiString TWizParFloat::DefaultText() const { return NumberText(FDefaultValue); }

// Floating-point drive parameters are never added as extended parameters.
void TWizParFloat::StartAtDriveDefault(TParameter&) { throw EInvalidCast(); }

// ---- String ----

void TWizParString::CreateWithDict(const TSLDictionary& Dict, TParameterService* Service) {
  TWizardParameter::CreateWithDict(Dict, Service);
  FMaxSize = 0;
  // Rules set the default of such a text.
  if (Has(Dict, u"DefValueCaseInt")) return;
  TParameter* node = Find(Service, FTreeUPID);
  // The length limit comes from the drive alone; 0 means that no size is known.
  if (node) FMaxSize = CastOrRaise<TGenericStrParameter>(*node).GetSize();
  if (Has(Dict, u"DefValue"))
    FDefaultValue = StrOf(Dict, u"DefValue");
  else if (node)
    FDefaultValue = FTreeUPID == DriveNameUPID ? node->GetStrValue()  // the name the user gave the drive is its default
                                                   : DefaultStr(*node);
  // Keeps the default as loaded, so that a later change to FDefaultValue can be told from it.
  FStartDefaultValue = FDefaultValue;
}

AnsiString TWizParString::FromSL(const TSLObject& Value) const {
  return WideToAnsi(CheckedCast<TSLString>(&Value)->StringValue());
}

AnsiString TWizParString::DriveValue(TParameter& Node, bool) const {
  TValueRec value;
  // Reads in the node's own display mode, whereas WriteTo sends the text in the "SCALED" form.
  Node.GetScaledValue(value, usSI, Node.GetDisplayModeStr());
  return value.ValueStr.str();
}

void TWizParString::WriteTo(TParameter& Node, const TUnitService*, bool) {
  Node.SetScaledValue(FTreeValue, usSI, "SCALED");
}
TSLObject* TWizParString::RuleValueObject() const { return new TSLString(false, AnsiToWide(FRuleValue)); }
TSLObject* TWizParString::DefaultValueObject() const { return new TSLString(false, AnsiToWide(FDefaultValue)); }

void TWizParString::StartAtDriveDefault(TParameter& Node) {
  FMaxSize = CastOrRaise<TGenericStrParameter>(Node).GetSize();
  // This takes the drive's default text for each UPID; the exception for the drive's name applies
  // only to creation from a dictionary.
  FDefaultValue = DefaultStr(Node);
  SetToDefault();
}

// ---- Boolean ----

namespace {

bool DriveBoolDefault(TParameter& Node) {
  // The default is available as text and compared without regard to case; a text other than "TRUE"
  // counts as false. The cast is there to reject nodes that are not Boolean.
  return UpperCaseAnsi(DefaultStr(CastOrRaise<TGenericBoolParameter>(Node))) == "TRUE";
}

}  // namespace

void TWizParBoolean::CreateWithDict(const TSLDictionary& Dict, TParameterService* Service) {
  TWizardParameter::CreateWithDict(Dict, Service);
  // With no entry in the file and no node, the default keeps its earlier content, which the start
  // default then copies.
  if (Has(Dict, u"DefValue"))
    FDefaultValue = Dict.GetBoolWithName(u"DefValue");
  else if (TParameter* node = Find(Service, FTreeUPID))
    FDefaultValue = DriveBoolDefault(*node);
  FStartDefaultValue = FDefaultValue;
}

bool TWizParBoolean::FromSL(const TSLObject& Value) const { return CheckedCast<TSLBoolean>(&Value)->BooleanValue(); }
bool TWizParBoolean::DriveValue(TParameter& Node, bool) const { return Node.GetBoolValue(); }
void TWizParBoolean::WriteTo(TParameter& Node, const TUnitService*, bool) { Node.SetBoolValue(FTreeValue); }
TSLObject* TWizParBoolean::RuleValueObject() const { return new TSLBoolean(false, FRuleValue); }
TSLObject* TWizParBoolean::DefaultValueObject() const { return new TSLBoolean(false, FDefaultValue); }

void TWizParBoolean::StartAtDriveDefault(TParameter& Node) {
  FDefaultValue = DriveBoolDefault(Node);
  SetToDefault();
}

// ---- Enumerated ----

void TWizParEnum::CreateWithDict(const TSLDictionary& Dict, TParameterService* Service) {
  TWizardParameter::CreateWithDict(Dict, Service);
  TParameter* node = Find(Service, FTreeUPID);
  // Without a node "DefValue" is not consulted and the choice list is not loaded: the default is
  // "DefValueIfNotInTree" or 0.
  if (!node) {
    FDefaultValue = Has(Dict, u"DefValueIfNotInTree") ? Dict.GetIntWithName(u"DefValueIfNotInTree") : 0;
    FStartDefaultValue = FDefaultValue;
    return;
  }
  if (Has(Dict, u"DefValue"))
    FDefaultValue = Dict.GetIntWithName(u"DefValue");
  else if (auto* integer = dynamic_cast<TGenericIntParameter*>(node))
    FDefaultValue = integer->GetDefaultValue();
  else
    FDefaultValue = RadioDefault(*node);
  ENumDefArray = SharedArray(Dict, u"ENumDef");
  // The array has just been taken from the file again, so it must count as shared, or the next
  // change would write into the file's items.
  FOwnsItems = false;
  // Only radio parameters have their list matched against the drive; integer and enumeration nodes
  // keep the file's items as they are.
  if (ENumDefArray && IsRadio(*node)) TakeDriveChoices(*node, Dict);
  // Must follow TakeDriveChoices, which can replace the default.
  FStartDefaultValue = FDefaultValue;
}

void TWizParEnum::TakeDriveChoices(TParameter& Node, const TSLDictionary& Dict) {
  // Only the narrow radio parameters fall back to "DefValueIfNotInTree" for a default the
  // drive does not offer.
  const bool narrow = dynamic_cast<TRadioDir8Parameter*>(&Node) || dynamic_cast<TRadioDir16Parameter*>(&Node);
  for (int i = 0; i < GetENumDefCount(); ++i) {
    // Items hidden already are left alone. That includes those hidden by another parameter's
    // current rule value, so the result depends on what the owner holds at this moment.
    if (GetHide(i)) continue;
    // Points into the array in use now. The first OwnItemAt call replaces that array, so item is
    // not read after such a call and is fetched anew in the next round.
    const TSLDictionary* item = ItemAt(i);
    const std::int64_t value = item->GetIntWithName(u"Value");
    TParameter* choice = nullptr;
    // An item is matched to the drive by value, not by caption or position; the search stops at
    // the first child that has it.
    Node.ForEachChild([&](TParameter* Child, bool& Stop) {
      if (Child->IsChild() && Child->GetChildValue() == value) {
        choice = Child;
        Stop = true;
      }
    });
    if (choice) {
      // The drive's caption fills in only when the item has neither key of its own; ItemText
      // prefers a keyword, so both must be checked.
      if (!Has(*item, u"Caption") && !Has(*item, u"CaptionKeyWord"))
        OwnItemAt(i).SetStrWithName(u"Caption", AnsiToWide(choice->Caption()));
      continue;
    }
    // If the default is 3, the drive offers no 3 and "DefValueIfNotInTree" is 0, the default
    // becomes 0. Item 3 is then hidden.
    if (narrow && value == FDefaultValue && Has(Dict, u"DefValueIfNotInTree"))
      FDefaultValue = Dict.GetIntWithName(u"DefValueIfNotInTree");
    // Hidden instead of removed, so the indexes of the other items do not shift.
    OwnItemAt(i).SetBoolWithName(u"Hide", true);
  }
}

// The drive's captions and hidden items belong to this parameter, not to the file that
// a save writes back: the items are copied at the first change.
TSLDictionary& TWizParEnum::OwnItemAt(int Index) {
  // Later calls go on changing the copy made by the first one; copying again would be wasted work.
  // CreateWithDict lowers the flag when it loads the shared array.
  if (!FOwnsItems) {
    ENumDefArray = TRef<TSLArray>(ENumDefArray->CopyArray());
    FOwnsItems = true;
  }
  return *CheckedCast<TSLDictionary>(ENumDefArray->GetObjAtIndex(Index));
}

std::int64_t TWizParEnum::FromSL(const TSLObject& Value) const {
  return CheckedCast<TSLNumber>(&Value)->GetLongintValue();
}

std::int64_t TWizParEnum::DriveValue(TParameter& Node, bool) const {
  // Refuses node types that hold no choice number before reading, instead of converting whatever
  // they contain.
  if (!Node.IsInteger() && !IsRadio(Node) && !IsEnumDir(Node)) throw EInvalidCast();
  return Node.GetIntValue();
}

void TWizParEnum::WriteTo(TParameter& Node, const TUnitService*, bool Extended) {
  if (Node.IsInteger()) return Node.SetIntValue(usSI, FTreeValue);
  if (SetChoice<TRadioDir8Parameter>(Node, FTreeValue) || SetChoice<TRadioDir16Parameter>(Node, FTreeValue) ||
      SetChoice<TRadioDir32Parameter>(Node, FTreeValue) || SetChoice<TRadioDirBitParameter>(Node, FTreeValue))
    return;
  // An extended parameter that is neither an integer nor a radio one returns here without an
  // exception, its node unchanged. For a wizard parameter the enumeration types follow, and a type
  // that fits nowhere raises.
  if (Extended) return;
  if (SetChoice<TEnumDir8Parameter>(Node, FTreeValue) || SetChoice<TEnumDir16Parameter>(Node, FTreeValue) ||
      SetChoice<TEnumDir32Parameter>(Node, FTreeValue))
    return;
  throw EInvalidCast();
}

TSLObject* TWizParEnum::RuleValueObject() const { return new TSLLongint(false, FRuleValue); }
TSLObject* TWizParEnum::DefaultValueObject() const { return new TSLLongint(false, FDefaultValue); }
AnsiString TWizParEnum::TreeText() const { return std::to_string(FTreeValue); }
AnsiString TWizParEnum::RuleText() const { return std::to_string(FRuleValue); }
AnsiString TWizParEnum::DefaultText() const { return std::to_string(FDefaultValue); }

void TWizParEnum::StartAtDriveDefault(TParameter& Node) {
  // Extended parameters of this kind start from radio nodes only; integers and enumeration
  // directories are refused, though CreateWithDict accepts them.
  if (!IsRadio(Node)) throw EInvalidCast();
  FDefaultValue = RadioDefault(Node);
  SetToDefault();
}

const TSLDictionary* TWizParEnum::ItemAt(int Index) const {
  return CheckedCast<TSLDictionary>(ENumDefArray->GetObjAtIndex(Index));
}

int TWizParEnum::GetItemIndex(std::int64_t Value) const {
  // Hidden items are found too. Of two items with the same value the first one counts, and -1
  // means that no item has it.
  for (int i = 0; i < GetENumDefCount(); ++i)
    if (ItemAt(i)->GetIntWithName(u"Value") == Value) return i;
  return -1;
}

std::int64_t TWizParEnum::GetValueAt(int Index) const {
  // An empty list gives 0, but in a list with items the index is not checked here: a -1 from
  // GetItemIndex must not be passed on.
  return GetENumDefCount() ? ItemAt(Index)->GetIntWithName(u"Value") : 0;
}

AnsiString TWizParEnum::ItemText(int Index, const char16_t* KeyWordKey, const char16_t* TextKey) const {
  // An index outside the list gives an empty text, so the -1 of a failed search is allowed here.
  if (Index < 0 || Index >= GetENumDefCount()) return {};
  const TSLDictionary& item = *ItemAt(Index);
  // The keyword wins over the literal text, the reverse of TWizardCaption::Read: an item with both
  // shows the translated one.
  if (Has(item, KeyWordKey)) return WideToAnsi(GetInfoSysText(item.GetStrWithName(KeyWordKey)));
  if (Has(item, TextKey)) return StrOf(item, TextKey);
  return {};
}

AnsiString TWizParEnum::GetCaptionAt(int Index) const { return ItemText(Index, u"CaptionKeyWord", u"Caption"); }
AnsiString TWizParEnum::GetChildDescription(int Index) const {
  return ItemText(Index, u"DescriptionKeyWord", u"Description");
}

bool TWizParEnum::GetHide(int Index) const {
  const TSLDictionary& item = *ItemAt(Index);
  // The item's own "Hide" settles the matter, including the one TakeDriveChoices sets; the
  // condition on another parameter is looked at only without it.
  if (Has(item, u"Hide") && item.GetBoolWithName(u"Hide")) return true;
  if (!Has(item, u"HideIfENumParValueNotEqual") || !FOwner) return false;
  const auto* rule = CheckedCast<TSLDictionary>(item.GetObjWithName(u"HideIfENumParValueNotEqual"));
  const auto* other = FOwner->GetWizParWithName(StrOf(*rule, u"Name"));
  const auto* otherEnum = dynamic_cast<const TWizParEnum*>(other);
  const auto wanted = CheckedIntWithName<std::int32_t>(*rule, u"Value");
  // If the rule wants 2, the item is hidden while the other parameter's rule value is 1 and shown
  // when it is 2. A name that is unknown or not an enumerated parameter leaves the item visible.
  return otherEnum && otherEnum->FRuleValue != wanted;
}

AnsiString TWizParEnum::GetPrefix(int Index) const {
  const TSLDictionary& item = *ItemAt(Index);
  // The key must be present and true. For the suffix below its mere presence is enough, and its
  // value is not read.
  const bool prefixed = Has(item, u"ShowWithCompanyPrefix") && item.GetBoolWithName(u"ShowWithCompanyPrefix");
  return prefixed && FOwner ? FOwner->CompanyPrefix : AnsiString();
}

AnsiString TWizParEnum::GetSuffix(int Index) const {
  return Has(*ItemAt(Index), u"CaptionSuffix") && FOwner ? FOwner->CaptionSuffix : AnsiString();
}

int TWizParEnum::GetIndexOf(const AnsiString& DefName) const {
  // Compares prefix plus caption, without the suffix, so DefName must not contain one. Hidden
  // items are skipped, and of equal texts the first index is returned.
  for (int i = 0; i < GetENumDefCount(); ++i)
    if (!GetHide(i) && GetPrefix(i) + GetCaptionAt(i) == DefName) return i;
  return -1;
}

// Both read at every change of the choice, thousands of times in a wizard's start: the
// names are looked up without building a wide string of them.
const TSLArray* TWizParEnum::GetOnSelectArrayAt(int Index) const {
  // An empty list has no item to look into, so null is returned before the index is used.
  if (!GetENumDefCount()) return nullptr;
  const TSLDictionary& item = *ItemAt(Index);
  const TSLDictionary::TEntry* onSelect = item.FindEntryAnsi("OnSelect");
  // The look-up by wide name runs only for an item that lacks the entry.
  return CheckedCast<TSLArray>(onSelect ? onSelect->Value : item.GetObjWithName(u"OnSelect"));
}

const TSLArray* TWizParEnum::GetOnSelectCaseIntDictAt(int Index) const {
  // An item without the key gives null. There is no test for an empty list here, unlike in
  // GetOnSelectArrayAt, so Index has to name an existing item.
  const TSLDictionary::TEntry* cases = ItemAt(Index)->FindEntryAnsi("OnSelectCaseInt");
  return cases ? CheckedCast<TSLArray>(cases->Value) : nullptr;
}

}  // namespace vt
