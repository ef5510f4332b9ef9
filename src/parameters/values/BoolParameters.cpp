// Boolean parameters; see BoolParameters.h.
#include "parameters/values/BoolParameters.h"

#include "parameters/service/ParameterService.h"
#include "parameters/values/ValueCoding.h"
#include "platform/Exceptions.h"
#include "sl/values/Arrays.h"
#include "sl/values/Collections.h"
#include "sl/values/Scalars.h"

namespace vt {

// ---- TGenericBoolParameter ----

TGenericBoolParameter::TGenericBoolParameter(TParameterService* AOwner, const TSLNamedCollection* ARecord)
    : TParameter(AOwner, ARecord) {
  // Without a record or the key, the flag list stays empty and UpdateSetVFlags does nothing.
  if (!ARecord || !ARecord->NameExists(u"SetVFlag")) return;
  const auto* names = CheckedCast<TSLArray>(ARecord->GetObjWithName(u"SetVFlag"));
  if (names->GetCount() == 0) return;
  FSetVFlagList.reserve(static_cast<std::size_t>(names->GetCount()));
  for (int i = 0; i < names->GetCount(); ++i)
    FSetVFlagList.push_back(
        AOwner->VisibilityController().GetFlag(CheckedCast<TSLString>(names->GetObjAtIndex(i))->StringValue()));
  // Reached only when at least one name was read and every look-up succeeded, so the attribute
  // goes with a filled list.
  SetAttrFlag(AttrSetsFlags);
}

void TGenericBoolParameter::GetScaledValue(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) {
  Value.ValueStr = GetBoolValue() ? "True" : "False";
  Value.UnitStr = TUnitStr();
}

void TGenericBoolParameter::GetScaledRAMValue(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) {
  Value.UnitStr = TUnitStr();
  // Tested before GetRAMBoolValue is called, so a node without a RAM value shows stars and never
  // gets as far as that getter's own validity check.
  if (!FRAMValueExists) {
    Value.ValueStr = "***";
    return;
  }
  Value.ValueStr = GetRAMBoolValue() ? "True" : "False";
}

// The parsed value goes to SetBoolValue only. In TBoolParameter that fills the pending FTempCache;
// GetBoolValue keeps returning the old value until CopyTempToData runs.
void TGenericBoolParameter::SetScaledValue(const AnsiString& Text, TUnitSystem System, const AnsiString& Mode) {
  const AnsiString text = UpperCaseAnsi(Text);
  if (text == "TRUE" || text == "1" || text == "ON")
    SetBoolValue(true);
  else if (text == "FALSE" || text == "0" || text == "OFF")
    SetBoolValue(false);
  else
    throw Exception("invalid boolean parameter" + text);
}

void TGenericBoolParameter::UpdateSetVFlags() {
  // GetValid has to come first, because GetBoolValue of a TBoolParameter raises while the
  // parameter is not valid. An invisible node leaves its flags alone even when it holds true.
  if (!GetValid() || FSetVFlagList.empty() || !GetVisible() || !GetBoolValue()) return;
  for (TVisibilityFlag* flag : FSetVFlagList) flag->SetValue(true);
}

// ---- TBoolParameter ----

TBoolParameter::TBoolParameter(TParameterService* AOwner, const TSLNamedCollection* ARecord)
    : TTelegramParameter(AOwner, ARecord) {
  FTypeStr = "Bool";
  FPropList.FObjType = "Bool Parameter";
  AddStringProperty("Name", 1);
  AddStringProperty("UPID", 2);
  FDefaultValue = ARecord->GetIntWithName(u"DefValue") != 0;
}

bool TBoolParameter::GetBoolValue() {
  if (!GetValid()) throw Exception("Parameter not name " + FCaption.str() + " is notvalid");
  return FDataCache;
}

bool TBoolParameter::GetRAMBoolValue() {
  if (!GetValid()) throw Exception("Parameter with name " + FCaption.str() + " is not valid");
  return FRAMValue;
}

bool TBoolParameter::GetNewBoolValue() {
  if (!GetValid()) throw Exception("Parameter not valid");
  return FNewDataCache;
}

AnsiString TBoolParameter::ValueText(bool Value, const AnsiString& Mode) {
  if (Mode == "SCALED") return Value ? "True" : "False";
  if (Mode == "HEX") return Value ? "1h" : "0h";
  return Value ? "1" : "0";
}

AnsiString TBoolParameter::RawText(bool Value, const AnsiString& Mode) {
  return Mode == "HEX" || Mode == "DEC" ? ValueText(Value, Mode) : AnsiString();
}

void TBoolParameter::GetDefaultStr(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) {
  Value.ValueStr = ValueText(FDefaultValue, Mode);
  Value.UnitStr = TUnitStr();
}

void TBoolParameter::SetDefaultValue(TUnitSystem System) {
  // Has to precede the two copies at the end, since both take their value from FTempCache.
  SetBoolValue(FDefaultValue);
  if (IsSafetyParameter()) SetNewBoolValue(FDefaultValue);
  CopyTempToData();
  CopyTempRAMToData();
}

// Expects FTempCache to hold the value just read, as DecodePendingValue leaves it, and only
// chooses where that value goes.
void TBoolParameter::SetMultBoolValue(std::uint8_t RamFlag) {
  if (RamFlag == 1)
    CopyTempRAMToData();
  else
    CopyTempToData();
}

void TBoolParameter::CopyTempToData() { CommitValue(FTempCache, FDataCache); }

bool TBoolParameter::DecodePendingValue(std::string_view Data) {
  std::uint64_t word = 0;
  // Data that cannot be decoded returns false before FTempCache is touched, so the earlier pending
  // value stays.
  if (!DecodeLittleEndian(Data, GetSize(), word)) return false;
  // The whole word counts, not just its lowest bit: the bytes 00 01 decode to 256 and give true.
  FTempCache = word != 0;
  return true;
}

// Encodes the pending value, not the committed one, so SetBoolValue must have run before. With the
// size of 2, true becomes the bytes 01 00.
AnsiString TBoolParameter::EncodePendingValue() { return EncodeLittleEndian(FTempCache ? 1 : 0, GetSize()); }

}  // namespace vt
