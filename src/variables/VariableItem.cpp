// The variable base; see VariableItem.h.
#include "variables/VariableItem.h"

#include <algorithm>
#include <utility>

#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkActor.h"
#include "devices/ModelTree.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/IntegerParameterBase.h"
#include "parameters/values/Parameter.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/coding/Conversions.h"
#include "runtime/objects/FreedNotice.h"
#include "runtime/settings/ApplicationState.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Scalars.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// The drive's mode of a single variable read or write: its working (RAM) value.
constexpr char VarRAMMode = '\x01';
// The patterns' user field: the service asks nothing of it.
constexpr std::int32_t NoUser = 0;

std::int32_t IntOf(const TSLNamedCollection& Record, const char16_t* Name) {
  return CheckedIntWithName<std::int32_t>(Record, Name);
}

// Mode, the UPID's low and high byte, then Value.
std::string ParameterRequest(std::int32_t UPID, std::string_view Value = {}) {
  // UPID 0x1234 gives the bytes 01 34 12. A read sends just these three; a write appends the
  // variable's data. Only the low 16 bits of the UPID travel.
  std::string request{VarRAMMode, static_cast<char>(UPID & 0xFF), static_cast<char>((UPID >> 8) & 0xFF)};
  request += Value;
  return request;
}

}  // namespace

AnsiString TextOf(const TSLNamedCollection& Record, const char16_t* Name) {
  return WideToAnsi(Record.GetStrWithName(Name));
}

// Upper and lower case count alike because the name is raised first, so new table entries must be
// in upper case. An unknown name gives 0.
int StrToVarType(const AnsiString& Name) {
  static const std::pair<const char*, int> codes[] = {
      {"SINT16", 1},        {"UINT16", 2},      {"SINT32", 3},       {"UINT32", 4},      {"SINT48", 5},
      {"UINT48", 6},        {"BOOL16", 7},      {"STRING", 8},       {"BOOL", 10},       {"SINT8", 11},
      {"UINT8", 12},        {"ENUMDIR16", 13},  {"ENUMCHILD16", 14}, {"ENUMDIR8", 15},   {"ENUMCHILD8", 16},
      {"FLOATIEEE754", 17}, {"ENUMDIR32", 18},  {"ENUMCHILD32", 19}, {"SINT64", 20},     {"UINT64", 21},
      {"DOUBLEIEEE754", 22}};
  const AnsiString upper = UpperCaseAnsi(Name);
  for (const auto& [text, code] : codes)
    if (upper == text) return code;
  return 0;
}

// The code is the index into the table, so the order of the names is fixed, and code 9, which no
// name maps to, needs its "NotDef" filler. The texts don't all convert back: 13 gives "UInt16
// Enumerator", for which StrToVarType returns 0.
AnsiString VarTypeToStr(int Code) {
  static const char* const names[] = {"NotDef",          "SInt16",      "UInt16",           "SInt32",
                                      "UInt32",          "SInt48",      "UInt48",           "Bool16",
                                      "String",          "NotDef",      "Bool",             "SInt8",
                                      "UInt8",           "UInt16 Enumerator", "EnumChild16", "UInt8 Enumerator",
                                      "EnumChild8",      "FloatIEEE754", "UInt32 Enumerator", "EnumChild32",
                                      "SInt64",          "UInt64",      "DoubleIEEE754"};
  if (Code < 0 || Code >= static_cast<int>(std::size(names))) return "NotDef";
  return names[Code];
}

// Steps before each take but the first, so the actor rests on the answer last handed out and is
// not moved past the final one. GetActorData relies on one call for each request put.
TTalkActor& TActorCursor::Take() {
  if (std::exchange(FStarted, true)) Actor.Next();
  return Actor;
}

// ---- Entry texts ----

std::int64_t HexEntryValue(const AnsiString& Text) {
  // "1F", "$1F" and "1Fh" all give 31: one trailing h is dropped, and the $ makes StrToInt64 read
  // hexadecimal. A lone "h" leaves nothing and raises.
  AnsiString text = TrimBlanksAndTabs(Text);
  if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) text.pop_back();
  if (text.empty()) throw Exception("Invalid Hexadecimal Value!");
  if (text.front() != '$') text.insert(0, "$");
  return StrToInt64(text);
}

std::int64_t HexEntryInRange(const AnsiString& Text, int Width) {
  const std::int64_t value = HexEntryValue(Text);
  // Width counts bytes: 2 gives 65535 as the greatest value.
  const std::int64_t top = (std::int64_t{1} << (8 * Width)) - 1;
  if (value < 0 || value > top) throw Exception(Format("Value out of %d bit integer range!", 8 * Width));
  return value;
}

// Goes from the last byte to the first, with a dot for each zero byte: the bytes A, B, 0 give
// ".BA".
AnsiString AsciiText(const std::string& Raw) {
  AnsiString text;
  for (auto it = Raw.rbegin(); it != Raw.rend(); ++it) text += *it == '\0' ? '.' : *it;
  return text;
}

// ---- TVarItem ----

TVarItem::TVarItem(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType)
    : FVarSourceType(ASourceType), FOwner(AOwner), FParent(AParent), FRecDef(MakeRef<TSLDictionary>()) {
  // vfValid is not among the first flags, so GetValueStr stays empty until data has been stored.
  FFlagSet = static_cast<std::uint16_t>(1u << vfCreated | 1u << vfVisible);
  for (const char16_t* name : {u"Name", u"Address", u"Caption", u"Data", u"VarType", u"DisplayMode"})
    FRecDef->SetStrWithName(name, u"");
  // NewConfig starts each record from these defaults. The -1 of "UPID" stays in a memory
  // variable's record, as WriteAddressing writes an "Address" there instead.
  for (const auto& [name, value] : {std::pair{u"Permission", 0}, std::pair{u"AddrUsage", 0}, std::pair{u"UPID", -1},
                                    std::pair{u"UUID", -1}, std::pair{u"MaxValue", 0}, std::pair{u"MinValue", 0},
                                    std::pair{u"DefValue", 0}, std::pair{u"AppFlags", 0}})
    FRecDef->SetIntWithName(name, value);
  AddTextProperty("Name", VarPropCaption, !IsMemory());
  if (IsMemory())
    AddTextProperty("Address (HEX)", VarPropAddress, false);
  else
    AddTextProperty("UPID", VarPropUPID, true);
}

// Lets holders of bare pointers, such as TRequestedVariables, drop this one. The derived part is
// already destroyed here, so a watcher may compare the pointer but not use the derived class.
TVarItem::~TVarItem() { TFreedNotice<TVarItem>::Tell(this); }

// All text properties share GetStrVarProp and SetStrVarProp, told apart by Ident. A new Ident
// needs a case in the getter, and in the setter too if it can be edited; without one it reads as
// empty and drops its input.
TStringProperty* TVarItem::AddTextProperty(const AnsiString& Name, std::int32_t Ident, bool ReadOnly) {
  auto* item = FPropList.Add<TStringProperty>(Name);
  item->Setup([this](TPropertyObject, std::int32_t Id) { return GetStrVarProp(Id); },
              [this](TPropertyObject, std::int32_t Id, const AnsiString& Text) { SetStrVarProp(Id, Text); }, Ident);
  item->FReadOnly = ReadOnly;
  return item;
}

void TVarItem::AddDoubleProperty(const AnsiString& Name, std::int32_t Ident) {
  FPropList.Add<TDoubleProperty>(Name)->Setup(
      [this](TPropertyObject, std::int32_t Id) { return GetDblVarProp(Id); },
      [this](TPropertyObject, std::int32_t Id, double Value) { SetDblVarProp(Id, Value); }, Ident);
}

void TVarItem::AddLongintProperty(const AnsiString& Name, std::int32_t Ident, bool ReadOnly) {
  auto* item = FPropList.Add<TLongintProperty>(Name);
  item->Setup([this](TPropertyObject, std::int32_t Id) { return GetIntVarProp(Id); },
              [this](TPropertyObject, std::int32_t Id, std::int32_t Value) { SetIntVarProp(Id, Value); }, Ident);
  item->FReadOnly = ReadOnly;
}

AnsiString TVarItem::GetValueStr() const { return GetValid() ? BinToDisp(FData) : AnsiString(); }

// Changes the cache only. Sending the value to the drive takes a RequestWrite as well.
void TVarItem::SetValueStr(const AnsiString& Text) { SetDataCache(DispToBin(Text)); }

std::int64_t TVarItem::BinToInt(const std::string& Raw) const {
  // At most eight bytes are converted, as many as the 64-bit result holds.
  return DataToValue(Raw, static_cast<int>(std::min<std::size_t>(Raw.size(), 8)));
}

AnsiString TVarItem::GetRawDataStr(const AnsiString&) const { return {}; }

void TVarItem::RefuseMode() const {
  throw Exception(Format("No value can be entered in display mode '%s'", FDisplayMode));
}

// ---- The pass ----

void TVarItem::SetActorData(TTalkActor& Actor, const TBasicTalkService& Talk) {
  // Turns each pending request into a call and moves its flag from requested to executing. When
  // both are pending, the write goes first, and GetActorData takes the answers in that same order.
  // vfValid is dropped until the answer confirms the value.
  if (CheckFlag(vfWriteReq)) {
    ClearFlag(vfValid);
    ClearFlag(vfWriteReq);
    SetFlag(vfWriteExe);
    // A Bool16 shares its memory word with other bits, so a mask goes along that names just its
    // own: FBitAddr 3 gives mask 8.
    if (IsMemory() && GetVarType() == VarTypeBool16)
      Talk.FMaskMemoryWord->Put(Actor, static_cast<std::int32_t>(FAddress),
                                static_cast<std::int32_t>(DataToValue(FData, static_cast<int>(FData.size()))),
                                1 << FBitAddr, NoUser);
    else if (IsMemory())
      Talk.FSetMemoryBlock->Put(Actor, static_cast<std::int32_t>(FAddress), FData.substr(0, MaxVarBlockSize), NoUser);
    else
      Talk.FSetParWithUPID->Put(Actor, ParameterRequest(FDeviceUPID, FData), NoUser);
  }
  if (CheckFlag(vfReadReq)) {
    ClearFlag(vfValid);
    ClearFlag(vfReadReq);
    SetFlag(vfReadExe);
    // A memory read asks for GetDataSize bytes, at most MaxVarBlockSize; a drive variable is asked
    // for by its UPID alone.
    if (IsMemory())
      Talk.FGetMemoryBlock->Put(Actor, static_cast<std::int32_t>(FAddress),
                                static_cast<std::uint8_t>(std::min(GetDataSize(), MaxVarBlockSize)), NoUser);
    else
      Talk.FGetParWithUPID->Put(Actor, ParameterRequest(FDeviceUPID), NoUser);
  }
}

// Takes exactly one answer for each executing flag, failed ones included. Skipping one would hand
// this variable's answer to the next variable.
void TVarItem::GetActorData(TActorCursor& Answers, const TBasicTalkService& Talk) {
  if (CheckFlag(vfWriteExe)) {
    const TTalkActor& actor = Answers.Take();
    ClearFlag(vfWriteExe);
    // A refused write leaves the variable invalid, though the cache still holds the bytes that
    // were sent.
    if (actor.GetResult() == 0) SetFlag(vfValid);
  }
  if (CheckFlag(vfReadExe)) {
    const TTalkActor& actor = Answers.Take();
    ClearFlag(vfReadExe);
    // Failure is assumed first, so each early return below leaves the variable invalid and marked
    // as failed. With vfValid cleared, SetDataCache also cannot take its shortcut for equal bytes,
    // so each successful read sets vfChanged.
    ClearFlag(vfValid);
    SetFlag(vfReadFailed);
    if (actor.GetResult() != 0) return;
    const std::string data =
        IsMemory() ? Talk.FGetMemoryBlock->GetData(actor) : Talk.FGetParWithUPID->GetResponse(actor);
    // A number cut short is no value; a text may be shorter than its room.
    if (GetVarType() != VarTypeString && data.size() < FData.size()) return;
    SetDataCache(data);
    SetFlag(vfValid);
    ClearFlag(vfReadFailed);
  }
}

// Ends a pass whose answers will not be taken. Both checks need the executing flags, so these are
// cleared last. Requests not yet put keep their flags and stay pending.
void TVarItem::ClearExecution() {
  if (CheckFlag(vfReadExe)) SetFlag(vfReadFailed);
  if (CheckFlag(vfReadExe) || CheckFlag(vfWriteExe)) ClearFlag(vfValid);
  ClearFlag(vfReadExe);
  ClearFlag(vfWriteExe);
}

// ---- The cache ----

void TVarItem::SetDataCache(const std::string& Bytes) {
  // The length of the cache is fixed by SetDataLength, and incoming bytes are fitted to it: with
  // two bytes, 05 becomes 05 00 and a third byte is dropped.
  std::string data = Bytes.substr(0, FData.size());
  data.resize(FData.size(), '\0');
  // Returns before the bracket is opened, so an unchanged valid value starts no update.
  if (data == FData && GetValid()) return;
  TUpdateBracket<TServiceProvider> bracket(&FOwner->Provider());
  FData = std::move(data);
  SetFlag(vfChanged);
  SetFlag(vfValid);
}

// Bytes that still fit are kept and vfValid is not touched; a caller that wants the old value gone
// has to clear the flag, as ClearConfig does.
void TVarItem::SetDataLength(int Length) { FData.resize(static_cast<std::size_t>(std::clamp(Length, 0, 255)), '\0'); }

// Uses the present length of the cache, so it belongs after SetDataLength.
void TVarItem::SetTemplateData() { FRecDef->SetStrWithName(u"Data", AnsiToWide(std::string(FData.size(), '\0'))); }

// ---- Configuration ----

void TVarItem::ClearConfig() {
  // Permission, type and address usage are not reset here. ReadCommonConfig sets them only when
  // the record has the key, so otherwise they keep their earlier values.
  FCaption.clear();
  FAddress = 0;
  FBitAddr = 0;
  FUUID = -1;
  FDeviceUPID = -1;
  ClearFlag(vfValid);
  ClearFlag(vfBoolean);
}

void TVarItem::ReadCommonConfig(const TSLNamedCollection& Record) {
  if (Record.NameExists(u"Caption")) FCaption = TextOf(Record, u"Caption");
  if (Record.NameExists(u"AddrUsage")) FAddrUsage = CheckedIntWithName<std::uint16_t>(Record, u"AddrUsage");
  if (Record.NameExists(u"Permission")) FPermission = CheckedIntWithName<std::uint8_t>(Record, u"Permission");
  if (Record.NameExists(u"VarType")) FVarType = TextOf(Record, u"VarType");
  FHelpKeyWord = Record.NameExists(u"HelpKeyWord") ? TextOf(Record, u"HelpKeyWord") : AnsiString("0");
  // A memory variable has no UPID, so the required key below is read for drive variables only.
  if (IsMemory()) return;
  FMasterUPID = IntOf(Record, u"UPID");
  // Requests to the drive use FDeviceUPID, which equals the master one unless the record names its
  // own. WriteAddressing stores the device one under "UPID".
  FDeviceUPID = Record.NameExists(u"DEVICE_UPID") ? IntOf(Record, u"DEVICE_UPID") : FMasterUPID;
}

void TVarItem::ReadAddress(const TSLNamedCollection& Record) {
  if (IsMemory() && Record.NameExists(u"Address")) SetAddrStr(TextOf(Record, u"Address"));
}

TRef<TSLDictionary> TVarItem::NewConfig() const {
  TRef<TSLDictionary> record = MakeRef<TSLDictionary>();
  // The caller writes its values into this new record and leaves the template FRecDef as it is.
  record->AssignObject(FRecDef.get());
  return record;
}

void TVarItem::WriteAddressing(TSLDictionary& Record) const {
  if (IsMemory())
    Record.SetStrWithName(u"Address", AnsiToWide(GetAddrStr()));
  else
    Record.SetIntWithName(u"UPID", FDeviceUPID);
}

void TVarItem::WriteRecordTail(TSLDictionary& Record) const {
  Record.SetStrWithName(u"Caption", AnsiToWide(FCaption));
  Record.SetIntWithName(u"AddrUsage", FAddrUsage);
  Record.SetIntWithName(u"Permission", FPermission);
  Record.SetStrWithName(u"Data", AnsiToWide(FData));
  WriteAddressing(Record);
}

void AddHelpTexts(TPropertyList& List, const TSLNamedCollection& Record) {
  // Help texts are optional, so a record without them adds nothing. Each entry's name becomes the
  // title of its text, and empty texts are left out.
  if (!Record.NameExists(u"HelpTextDict")) return;
  const auto* texts = CheckedCast<TSLNamedCollection>(Record.GetObjWithName(u"HelpTextDict"));
  for (int i = 0; i < texts->GetCount(); ++i) {
    const AnsiString text = WideToAnsi(CheckedCast<TSLString>(texts->GetObjAtIndex(i))->StringValue());
    if (!text.empty()) List.AddInfoStringListItem(WideToAnsi(texts->GetNameAtIndex(i)), text);
  }
}

void TVarItem::SetInfoStrings(const TSLNamedCollection& Record) { AddHelpTexts(FPropList, Record); }

// ---- Flags and requests ----

void TVarItem::SetFlag(TVarFlag Flag) {
  // The set has 16 bits. A higher flag is ignored here and in ClearFlag, and CheckFlag reports it
  // as not set.
  if (Flag <= 15) FFlagSet |= static_cast<std::uint16_t>(1u << Flag);
}

void TVarItem::ClearFlag(TVarFlag Flag) {
  if (Flag <= 15) FFlagSet &= static_cast<std::uint16_t>(~(1u << Flag));
}

bool TVarItem::CheckFlag(TVarFlag Flag) const { return Flag <= 15 && (FFlagSet & (1u << Flag)) != 0; }

void TVarItem::RequestRead() {
  // Only notes the request, on the variable and its section; SetActorData puts it later. While an
  // update is running no new request is accepted.
  if (FOwner->UpdateRunning()) throw Exception("internal error");
  FParent->MarkRequest();
  SetFlag(vfReadReq);
}

void TVarItem::RequestWrite() {
  // The bytes sent are those the cache holds when SetActorData runs, not those at the time of this
  // call.
  if (FOwner->UpdateRunning()) throw Exception("internal error");
  FParent->MarkRequest();
  SetFlag(vfWriteReq);
}

// ---- Naming and addressing ----

AnsiString TVarItem::GetVarName() const {
  if (!IsMemory()) return FName;
  // The address is written in decimal: caption "Temp", address 4096 and bit 3 give "Temp_4096_3".
  return FCaption + "_" + IntToStr(FAddress) + "_" + IntToStr(FBitAddr);
}

void TVarItem::SetCaption(const AnsiString& Text) {
  TUpdateBracket<TServiceProvider> bracket(&FOwner->Provider());
  FCaption = Text;
  // vfModified marks a change to the variable's description, whereas a new value sets vfChanged.
  SetFlag(vfModified);
  FOwner->AddChangeInfo(vciModified);
}

void TVarItem::SetAddress(std::uint32_t Address) {
  TUpdateBracket<TServiceProvider> bracket(&FOwner->Provider());
  FAddress = Address;
  SetFlag(vfModified);
  FOwner->AddChangeInfo(vciModified);
}

void TVarItem::SetBitAddr(std::uint8_t Bit) {
  TUpdateBracket<TServiceProvider> bracket(&FOwner->Provider());
  FBitAddr = Bit;
  SetFlag(vfModified);
  FOwner->AddChangeInfo(vciModified);
}

AnsiString TVarItem::GetAddrStr() const {
  // 0x12340010 gives "1234:0010" and 0x10 gives "0010"; a Bool16 adds its bit, as in "0010.3".
  AnsiString text = FAddress > 0xFFFF ? Format("%.4x:%.4x", FAddress >> 16, FAddress & 0xFFFF)
                                      : Format("%.4x", FAddress & 0xFFFF);
  if (GetVarType() == VarTypeBool16) text += Format(".%x", static_cast<unsigned>(FBitAddr));
  return text;
}

namespace {

// A hexadecimal field of an address text, at most Top.
std::uint32_t HexField(const AnsiString& Text, std::uint64_t Top) {
  // The $ makes the conversion hexadecimal. The sign is tested before the unsigned comparison,
  // where a negative value would look like a huge one.
  const std::int64_t value = StrToInt64("$" + Text);
  if (value < 0 || static_cast<std::uint64_t>(value) > Top)
    throw EConvertError(Format("'%s' is not a valid integer value", Text));
  return static_cast<std::uint32_t>(value);
}

}  // namespace

void TVarItem::SetAddrStr(const AnsiString& Text) {
  // "1234:0010.3" loses its colon, gives bit 3 and then address 0x12340010. The two halves are
  // joined as text, so the low one needs all four digits, as GetAddrStr writes them. Without a dot
  // the bit becomes 0.
  AnsiString text = Text;
  if (const auto colon = text.find(':'); colon != AnsiString::npos) text.erase(colon, 1);
  std::uint8_t bit = 0;
  if (const auto dot = text.find('.'); dot != AnsiString::npos) {
    bit = static_cast<std::uint8_t>(HexField(text.substr(dot + 1), MaxVarBitAddr));
    text.erase(dot);
  }
  // Both parts are read before either is stored: a bad one changes nothing.
  const std::uint32_t address = HexField(text, 0xFFFFFFFF);
  // Joins the changes of bit and address, each with a bracket of its own, under one outer bracket.
  TUpdateBracket<TServiceProvider> bracket(&FOwner->Provider());
  SetBitAddr(bit);
  SetAddress(address);
}

void TVarItem::Delete() {
  // Only marks the variable and reports the change; the object itself is not freed here.
  TUpdateBracket<TServiceProvider> bracket(&FOwner->Provider());
  SetFlag(vfDeleted);
  FOwner->AddChangeInfo(vciDeleted);
}

// ---- Unit and scaling ----

const TDeviceUnit* TVarItem::GetDevUnit() const {
  if (IsMemory()) return nullptr;
  const TUnitService* units = FOwner->UnitService();
  if (!units) return nullptr;
  const TDeviceUnit& unit = units->GetUnitWithUUID(FUUID);
  // The neutral unit is recognised by its address and told as null, so that the callers fall back
  // to scale 1, offset 0 and no unit text.
  return &unit == &TDeviceUnit::Neutral() ? nullptr : &unit;
}

TUnitSystem TVarItem::CurrentUnitSystem() const {
  const TUnitService* units = FOwner->UnitService();
  return units ? units->GetUnitSystem() : usSI;
}

// A memory variable carries its own scale. A drive variable's comes from its unit and the current
// unit system, so it can change without the variable being touched.
double TVarItem::GetScale() const {
  if (IsMemory()) return FScale;
  const TDeviceUnit* unit = GetDevUnit();
  return unit ? unit->GetUnitInfo(CurrentUnitSystem()).Scale : 1.0;
}

double TVarItem::GetOffset() const {
  if (IsMemory()) return FOffset;
  const TDeviceUnit* unit = GetDevUnit();
  return unit ? unit->GetUnitInfo(CurrentUnitSystem()).Offset : 0.0;
}

AnsiString TVarItem::GetUnitStr() const {
  if (IsMemory()) return FUnitStr;
  const TDeviceUnit* unit = GetDevUnit();
  return unit ? WideToAnsi(unit->GetUnitCaption(CurrentUnitSystem())).substr(0, MaxVarUnitText) : AnsiString();
}

// Multiplies the plain scale by the factor from the drive's parameters: 0.1 with a factor of 20
// gives 2. Without a unit the neutral one supplies the unit information.
double TVarItem::GetScalewithFUPID() const {
  const TDeviceUnit* unit = GetDevUnit();
  const TDeviceUnit& used = unit ? *unit : TDeviceUnit::Neutral();
  return GetScale() * GetUPIDFactor(used.GetUnitInfo(CurrentUnitSystem()), FUUID);
}

double TVarItem::GetUPIDFactor(const TUnitInfo& Info, std::int32_t UnitUUID) const {
  const TParameterService* parameters = FOwner->ParameterService();
  // Without a parameter service the factor is 1, which leaves the scale as it is.
  if (!parameters) return 1.0;
  return UnitUPIDFactor(*parameters, Info, UnitUUID, true, (FAppFlags & AppGearScaled) != 0, FGearUsed);
}

// ---- Properties ----

AnsiString TVarItem::GetStrVarProp(std::int32_t Ident) const {
  switch (Ident) {
    case VarPropAddress: return GetAddrStr();
    case VarPropCaption: return FCaption;
    case VarPropValue: return GetValueStr();
    case VarPropScale: return FloatToStr(GetScale());
    case VarPropOffset: return FloatToStr(GetOffset());
    case VarPropUnit: return GetUnitStr();
    case VarPropMaxSize: return IntToStr(FMaxSize);
    case VarPropDisplayMode: return FDisplayMode;
    // UPID 291 reads "0123h" in hexadecimal display and "291" otherwise.
    case VarPropUPID:
      return UPIDsInHex() ? Format("%4.4x", FDeviceUPID) + "h" : IntToStr(FDeviceUPID);
    default: return {};
  }
}

void TVarItem::SetStrVarProp(std::int32_t Ident, const AnsiString& Text) {
  // Stays open until the chosen setter has returned, so the brackets the setters open lie inside
  // it. VarPropUPID has no case, in keeping with its read-only property.
  TUpdateBracket<TServiceProvider> bracket(&FOwner->Provider());
  switch (Ident) {
    case VarPropAddress: return SetAddrStr(Text);
    case VarPropCaption: return SetCaption(Text);
    case VarPropValue: return SetValueStr(Text);
    case VarPropScale: FScale = StrToFloat(Text); return;
    case VarPropOffset: FOffset = StrToFloat(Text); return;
    case VarPropUnit: FUnitStr = Text.substr(0, MaxVarUnitText); return;
    case VarPropMaxSize: FMaxSize = StrToInt32(Text); return;
    case VarPropDisplayMode: FDisplayMode = Text; return;
    default: return;
  }
}

double TVarItem::GetDblVarProp(std::int32_t Ident) const {
  switch (Ident) {
    case VarPropScale: return GetScale();
    case VarPropOffset: return GetOffset();
    case VarPropMaxSize: return FMaxSize;
    default: return 0;
  }
}

void TVarItem::SetDblVarProp(std::int32_t Ident, double Value) {
  TUpdateBracket<TServiceProvider> bracket(&FOwner->Provider());
  if (Ident == VarPropScale) FScale = Value;
  if (Ident == VarPropOffset) FOffset = Value;
  // Rounded, as the length is a whole number.
  if (Ident == VarPropMaxSize) FMaxSize = static_cast<std::int32_t>(RoundToInt64(Value));
}

std::int32_t TVarItem::GetIntVarProp(std::int32_t Ident) const {
  switch (Ident) {
    // The integer view rounds, so a scale of 2.6 is told as 3.
    case VarPropScale: return static_cast<std::int32_t>(RoundToInt64(FScale));
    case VarPropOffset: return static_cast<std::int32_t>(RoundToInt64(FOffset));
    case VarPropMaxSize: return FMaxSize;
    default: return 0;
  }
}

void TVarItem::SetIntVarProp(std::int32_t Ident, std::int32_t Value) {
  TUpdateBracket<TServiceProvider> bracket(&FOwner->Provider());
  if (Ident == VarPropScale) FScale = Value;
  if (Ident == VarPropOffset) FOffset = Value;
  if (Ident == VarPropMaxSize) FMaxSize = Value;
}

bool TVarItem::CanRead(std::uint8_t Mask) const {
  // One shared bit is enough on each side, and it need not be the same bit: mask 3 passes with
  // permission 1 on the variable and 2 on the section. A variable without a section cannot be
  // read.
  return (Mask & FPermission) != 0 && FParent && (Mask & FParent->FPermission) != 0;
}

// Worked out from the type's text on each call, so it follows FVarType at once; an unknown text
// gives 0.
int TVarItem::GetVarType() const { return StrToVarType(FVarType); }

int TVarItem::GetDataSize() const {
  // A text reports its greatest length, kept to one byte, and not the bytes now in the cache,
  // which may be fewer. Other types report the cache's length.
  return GetVarType() == VarTypeString ? (FMaxSize & 0xFF) : static_cast<int>(FData.size());
}

}  // namespace vt
