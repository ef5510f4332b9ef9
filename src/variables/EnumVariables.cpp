// The enumeration variables; see EnumVariables.h.
#include "variables/EnumVariables.h"

#include "parameters/values/IntegerParameterBase.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/coding/Conversions.h"
#include "sl/values/CheckedInt.h"

namespace vt {

namespace {

}  // namespace

AnsiString TEnumChildVarItem::GetChildValueStr(const AnsiString& ADisplayMode) const {
  // Two digits per byte are the least shown, so a two-byte enumeration pads 5 to four digits.
  // DispToBin compares this text with the one it builds from an entry, so both must keep the same
  // form.
  if (ADisplayMode == "HEX")
    return Format("%." + std::to_string(2 * FEnumParent->Width()) + "x", static_cast<std::uint32_t>(FChildValue)) +
           "h";
  if (ADisplayMode == "DEC") return IntToStr(FChildValue);
  return FChildName;
}

TEnumDirVarItem::TEnumDirVarItem(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType, int AWidth,
                                 const char* ObjType)
    : TVarItem(AOwner, AParent, ASourceType), FWidth(AWidth) {
  SetDataLength(FWidth);
  SetTemplateData();
  FPropList.FObjType = ObjType;
}

void TEnumDirVarItem::AddChild(const AnsiString& AName, std::int32_t AChildValue, std::uint8_t APermission) {
  // The walk follows the address of each link, so an empty list and a filled one take the same
  // path. Appending at the end keeps the order of the calls, which matters because BinToDisp and
  // DispToBin take the first match.
  std::unique_ptr<TEnumChildVarItem>* last = &FChild;
  while (*last) last = &(*last)->FNext;
  *last = std::make_unique<TEnumChildVarItem>(this, AName, AChildValue, APermission);
}

AnsiString TEnumDirVarItem::BinToDisp(const std::string& Raw) const {
  const std::int64_t value = BinToInt(Raw);
  if (FDisplayMode == "SCALED") {
    // With two children of the same value, the one added first gives the caption.
    for (const TEnumChildVarItem* child = FChild.get(); child; child = child->FNext.get())
      if (child->FChildValue == value) return child->FChildName;
    // A value without a child still shows as a number, but DispToBin would refuse that number as
    // an entry in this mode.
    return IntToStr(value);
  }
  if (FDisplayMode == "HEX") return HexValueText(static_cast<std::int64_t>(value), FWidth);
  if (FDisplayMode == "DEC") return IntToStr(value);
  if (FDisplayMode == "BIN") return IntToBinary(value, FWidth);
  return {};
}

std::string TEnumDirVarItem::DispToBin(const AnsiString& Text) const {
  // This comes before the mode is looked at, so an enumeration without children raises this error
  // in every mode.
  if (!FChild) throw Exception("No Child Found!");
  // A number is parsed and written out again so that it has the form of the children's texts: in
  // "DEC" the entry "007" becomes "7" and matches a child of value 7.
  AnsiString compare;
  if (FDisplayMode == "SCALED")
    compare = Text;
  else if (FDisplayMode == "DEC")
    compare = IntToStr(StrToInt64(Text));
  else if (FDisplayMode == "HEX")
    compare = HexValueText(static_cast<std::int64_t>(HexEntryInRange(Text, FWidth)), FWidth);
  else
    RefuseMode();
  // The bytes come from the matching child's value, not from the entry, so only values that a
  // child carries can result.
  for (const TEnumChildVarItem* child = FChild.get(); child; child = child->FNext.get())
    if (UpperCaseAnsi(child->GetChildValueStr(FDisplayMode)) == UpperCaseAnsi(compare))
      return ValueToData(child->FChildValue, FWidth);
  throw Exception("No Valid Child Found!");
}

AnsiString TEnumDirVarItem::GetRawDataStr(const AnsiString& Mode) const {
  if (!GetValid()) return "---";
  const std::int64_t value = BinToInt(FData);
  if (Mode == "HEX") return HexValueText(static_cast<std::int64_t>(value), FWidth);
  if (Mode == "DEC") return IntToStr(value);
  if (Mode == "ASCII") return AsciiText(FData);
  return {};
}

TRef<TSLDictionary> TEnumDirVarItem::GetConfig() const {
  TRef<TSLDictionary> record = NewConfig();
  record->SetStrWithName(u"VarType", AnsiToWide(FVarType));
  record->SetStrWithName(u"DisplayMode", AnsiToWide(FDisplayMode));
  WriteRecordTail(*record);
  return record;
}

void TEnumDirVarItem::SetConfig(const TSLNamedCollection& Record) {
  // Each key below is read only when the record has it, so a missing key leaves its field as the
  // calls here left it.
  ClearConfig();
  ReadCommonConfig(Record);
  if (Record.NameExists(u"DisplayMode")) FDisplayMode = TextOf(Record, u"DisplayMode");
  if (!IsMemory()) {
    if (Record.NameExists(u"DefValue")) FDefaultValue = CheckedIntWithName<std::int32_t>(Record, u"DefValue");
    return;
  }
  ReadAddress(Record);
  if (Record.NameExists(u"Data")) SetDataCache(TextOf(Record, u"Data"));
}

}  // namespace vt
