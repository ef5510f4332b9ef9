// The Boolean variables; see BoolVariables.h.
#include "variables/BoolVariables.h"

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/coding/Conversions.h"

namespace vt {

namespace {

// The flag's raw data: two bytes, little-endian.
constexpr int BoolDataSize = 2;

}  // namespace

// FFlagBytes limits how many raw bytes BinToDisp reads; the data length is two bytes whatever its
// value.
TBoolVarItemBase::TBoolVarItemBase(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType,
                                   int AFlagBytes)
    : TVarItem(AOwner, AParent, ASourceType), FFlagBytes(AFlagBytes) {
  SetDataLength(BoolDataSize);
  SetTemplateData();
  FPropList.FObjType = "Boolean Variable";
}

// Reads at most FFlagBytes bytes, fewer if Raw is shorter, and tests bit FBitAddr: value 8 with
// bit 3 gives "TRUE". The address is checked before the result counts, so one above MaxVarBitAddr
// gives "FALSE".
AnsiString TBoolVarItemBase::BinToDisp(const std::string& Raw) const {
  const std::int64_t value = DataToValue(Raw, std::min<int>(FFlagBytes, static_cast<int>(Raw.size())));
  return FBitAddr <= MaxVarBitAddr && ((value >> FBitAddr) & 1) ? "TRUE" : "FALSE";
}

std::string TBoolVarItemBase::DispToBin(const AnsiString& Text) const {
  AnsiString text = UpperCaseAnsi(Text);
  // For blank text the search gives npos and everything is erased; the empty rest then matches no
  // word and throws.
  text.erase(0, text.find_first_not_of(" \t"));
  text.erase(text.find_last_not_of(" \t") + 1);
  bool value;
  if (text == "TRUE" || text == "1" || text == "ON")
    value = true;
  else if (text == "FALSE" || text == "0" || text == "OFF")
    value = false;
  else
    throw EConvertError(Format("'%s' is not a valid Boolean value", Text));
  // TRUE with bit 3 gives 8. The other bits are 0, so the result does not carry the state of
  // neighbouring bits.
  return ValueToData(value && FBitAddr <= MaxVarBitAddr ? std::int64_t{1} << FBitAddr : 0, BoolDataSize);
}

AnsiString TBoolVarItem::GetRawDataStr(const AnsiString& Mode) const {
  if (!GetValid()) return "---";
  // Any nonzero byte counts as set here, whatever FBitAddr is.
  const bool set = FData.find_first_not_of('\0') != std::string::npos;
  if (Mode == "HEX") return set ? "1h" : "0h";
  if (Mode == "DEC") return set ? "1" : "0";
  return {};
}

TRef<TSLDictionary> TBoolVarItem::GetConfig() const {
  TRef<TSLDictionary> record = NewConfig();
  record->SetStrWithName(u"VarType", AnsiToWide(FVarType));
  WriteRecordTail(*record);
  return record;
}

void TBoolVarItem::SetConfig(const TSLNamedCollection& Record) {
  ClearConfig();
  ReadCommonConfig(Record);
  SetFlag(vfBoolean);
  ReadAddress(Record);
  // Stored data is taken over only for a memory variable, while TBool16VarItem takes it whenever
  // the record has it.
  if (IsMemory() && Record.NameExists(u"Data")) SetDataCache(TextOf(Record, u"Data"));
}

TRef<TSLDictionary> TBool16VarItem::GetConfig() const {
  TRef<TSLDictionary> record = NewConfig();
  record->SetStrWithName(u"VarType", AnsiToWide(FVarType));
  record->SetStrWithName(u"Caption", AnsiToWide(FCaption));
  record->SetStrWithName(u"Data", AnsiToWide(FData));
  record->SetIntWithName(u"Permission", FPermission);
  WriteAddressing(*record);
  return record;
}

void TBool16VarItem::SetConfig(const TSLNamedCollection& Record) {
  ClearConfig();
  ReadCommonConfig(Record);
  if (Record.NameExists(u"Data")) SetDataCache(TextOf(Record, u"Data"));
  SetFlag(vfBoolean);
  ReadAddress(Record);
}

}  // namespace vt
