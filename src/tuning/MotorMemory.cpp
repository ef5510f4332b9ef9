// The motor memory's entries; see MotorMemory.h.
#include "tuning/MotorMemory.h"

#include <cstring>
#include <stdexcept>

#include "devices/Device.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/Parameter.h"
#include "platform/NumberText.h"
#include "runtime/coding/Conversions.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

constexpr std::int32_t EmptyUPID = 0xFFFF;

// Goes by the exact class name, so an integer parameter of another class counts as not signed and
// its value is not sign-extended.
int SignedBytesOf(const TParameter& Parameter) {
  if (!Parameter.IsInteger()) return 0;
  const char* name = Parameter.ClassName();
  if (std::strcmp(name, "TSInt16Parameter") == 0) return 2;
  if (std::strcmp(name, "TSInt32Parameter") == 0) return 4;
  if (std::strcmp(name, "TSInt8Parameter") == 0) return 1;
  return 0;
}

// Looks the services up once and keeps plain pointers it does not own, so it must not be used
// after they are gone. Without a device or a service the lookups return nothing.
class TDeviceMotorNames final : public TMotorMemoryNames {
 public:
  explicit TDeviceMotorNames(const TDevice* Device)
      : FParameters(Device ? Device->Sibling<TParameterService>("ParameterService") : nullptr),
        FVariables(Device ? Device->Sibling<TVariableService>("VariableService") : nullptr) {
    const auto* units = Device ? Device->Sibling<TUnitService>("UnitService") : nullptr;
    FSystem = units ? units->GetUnitSystem() : usSI;
  }

  std::optional<TMotParInfo> Parameter(std::int32_t UPID) const override {
    TParameter* p = FParameters ? FParameters->FindParameter(UPID) : nullptr;
    if (!p) return std::nullopt;
    TMotParInfo info;
    info.Caption = p->Caption();
    info.IsString = p->IsString();
    // The size matters only for texts, where StartString derives the number of entries from it.
    info.MaxSize = p->IsString() ? p->GetSize() : 0;
    info.SignedBytes = SignedBytesOf(*p);
    TUnitStr unit;
    p->GetUnit(info.Factor, unit, FSystem);
    info.Unit = unit.str();
    return info;
  }

  std::optional<TMotVarInfo> Variable(std::int32_t DeviceUPID) const override {
    const TVarItem* v = FVariables ? FVariables->FindVarWithDeviceUPID(DeviceUPID) : nullptr;
    if (!v) return std::nullopt;
    return TMotVarInfo{v->GetStrVarProp(VarPropCaption), v->GetVarType(), v->MaxSize()};
  }

 private:
  TParameterService* FParameters;
  TVariableService* FVariables;
  TUnitSystem FSystem = usSI;
};

// The start must lie within the answer, or substr throws; DecodeEntry checks the length before it
// calls this.
std::uint32_t Bytes(std::string_view Answer, int From, int Count) {
  return static_cast<std::uint32_t>(DataToValue(Answer.substr(static_cast<std::size_t>(From)), Count));
}

// Pads with zeros in front but never cuts, so a value with more digits comes out longer than
// asked.
AnsiString Hex(std::uint32_t Value, int Digits) {
  AnsiString text = UIntToHex(Value);
  return AnsiString(text.size() < static_cast<std::size_t>(Digits) ? Digits - text.size() : 0, '0') + text;
}

AnsiString Scaled(std::int32_t Data, const TMotParInfo& Info) {
  return FloatToStr(Data * Info.Factor) + " " + Info.Unit;
}

}  // namespace

std::unique_ptr<TMotorMemoryNames> DeviceMotorNames(const TDevice* Device) {
  return std::make_unique<TDeviceMotorNames>(Device);
}

AnsiString WriteBackHolding(std::size_t Written, std::size_t Total, bool Perhaps) {
  // With nothing confirmed but one answer lost, the motor may already hold a new entry, so the
  // sentence about kept entries would be wrong.
  if (Written == 0 && !Perhaps) return " The motor keeps its entries.";
  return " The motor now holds part of the new entries (" + std::to_string(Written) + " of " + std::to_string(Total) +
         " written" + (Perhaps ? ", perhaps one more" : "") +
         ", its old ones after them): write the data blocks again.";
}

// A short answer throws; bytes after the eighth are ignored. For example 39 30 00 00 64 00 05 04
// gives data 12345, hex text 00003039, UPID 100, flags 05 and size 4.
TMotParameter DecodeEntry(std::string_view Answer) {
  if (Answer.size() < MotorEntrySize)
    throw std::runtime_error("a motor memory entry has 8 bytes, the answer " + std::to_string(Answer.size()));
  TMotParameter e;
  const std::uint32_t data = Bytes(Answer, 0, 4);
  e.FData = static_cast<std::int32_t>(data);
  e.FDataHex = Hex(data, 8);
  e.FUPID = static_cast<std::int32_t>(Bytes(Answer, 4, 2));
  e.FFlags = Hex(Bytes(Answer, 6, 1), 2);
  e.FSize = static_cast<std::int32_t>(Bytes(Answer, 7, 1));
  return e;
}

// Answers must come in order, because the entry is appended while its address is taken from
// Counter.
void TMotorMemoryBlocks::EvalInfo(int Counter, std::string_view Answer, const TMotorMemoryNames& Names) {
  TMotParameter e = DecodeEntry(Answer);
  e.FVirtAddr = Counter - 1;
  if (e.FUPID == 0 || e.FUPID == EmptyUPID)
    e.FName = "-";
  else if (const auto p = Names.Parameter(e.FUPID))
    e.FName = p->Caption;
  else
    e.FName = "unknown";
  InfoBlockList.push_back(std::move(e));
}

// A text takes one entry for every four characters, rounded up: a MaxSize of 10 gives (10 + 3) / 4
// = 3 entries. The counter starts at 1 because this entry is already the first piece.
bool TMotorMemoryBlocks::StartString(TMotParameter& Entry, const AnsiString& Caption, std::int32_t MaxSize) {
  FStringLength = (MaxSize + 3) / 4;
  FStringName = Caption;
  FStringletCounter = 1;
  Entry.FName = FStringName + "(1)";
  return true;
}

// A UPID the drive describes wins over a running text. Otherwise the entry continues the text, or
// starts one when the UPID just below it is that of a text. With a text at UPID 200 of 10
// characters, entry 201 becomes piece (1), the next two unnamed entries (2) and (3), and the one
// after that is looked up anew.
bool TMotorMemoryBlocks::NameConfig(TMotParameter& Entry, bool Device, const TMotorMemoryNames& Names,
                                    std::optional<TMotParInfo>& Named) {
  Named = Names.Parameter(Entry.FUPID);
  if (Named) {
    Entry.FName = Named->Caption;
    // In the device block a described entry ends the running text; in the production block the
    // text can go on after it.
    if (Device) FStringLength = 0;
    return false;
  }
  if (FStringletCounter < FStringLength) {
    ++FStringletCounter;
    Entry.FName = FStringName + "(" + std::to_string(FStringletCounter) + ")";
    return true;
  }
  FStringLength = 0;
  Entry.FName = "-";
  // A parameter found here decides alone: if it is no text, the variables are not asked.
  if (const auto p = Names.Parameter(Entry.FUPID - 1)) return p->IsString && StartString(Entry, p->Caption, p->MaxSize);
  if (Device) return false;
  if (const auto v = Names.Variable(Entry.FUPID - 1))
    return v->VarType == MotVarTypeString && StartString(Entry, v->Caption, v->MaxSize);
  return false;
}

// Needs the answers in order from 1, since the text state carries over from entry to entry.
// Counter 1 gets address 32, just after the info block; Counter 33 is the first device entry, at
// address 64.
void TMotorMemoryBlocks::EvalConfig(int Counter, std::string_view Answer, const TMotorMemoryNames& Names) {
  TMotParameter e = DecodeEntry(Answer);
  e.FVirtAddr = Counter + MotorInfoEntries - 1;
  const bool device = Counter > MotorProdEntries;
  std::optional<TMotParInfo> named;
  if (NameConfig(e, device, Names, named)) {
    e.FStringData = AnsiString(Answer.substr(0, 4));
    e.FStringFlag = true;
  }
  if (named) {
    // Only the device block's entries of signed classes are sign-extended.
    const int signedBytes = device ? named->SignedBytes : 0;
    // Low bytes FFFEh become -2 in the device block but stay 65534 in the production block.
    // Four-byte values need no step, as FData is already signed 32-bit. FDataHex keeps the bytes
    // as read, and the write-back uses that.
    if (signedBytes == 2) e.FData = static_cast<std::int16_t>(e.FData & 0xFFFF);
    if (signedBytes == 1) e.FData = static_cast<std::int8_t>(e.FData & 0xFF);
    e.FScaleData = Scaled(e.FData, *named);
  }
  (device ? DeviceBlockList : ProdBlockList).push_back(std::move(e));
}

void TMotorMemoryBlocks::ClearConfig() {
  ProdBlockList.clear();
  DeviceBlockList.clear();
  // Without this reset, a text cut off in the last read would claim the first unnamed entries of
  // the next one.
  FStringletCounter = FStringLength = 0;
  FStringName.clear();
}

void TMotorMemoryBlocks::Clear() {
  InfoBlockList.clear();
  ClearConfig();
}

// The count is the data value of one fixed info entry, so it needs an info read that got at least
// that far.
std::optional<std::int32_t> TMotorMemoryBlocks::ConfigCount() const {
  if (InfoBlockList.size() <= MotorConfigCountIndex) return std::nullopt;
  return InfoBlockList[MotorConfigCountIndex].FData;
}

AnsiString TMotorMemoryBlocks::ConfigCountRefusal() const {
  const auto count = ConfigCount();
  if (count && *count >= MotorConfigMin && *count <= MotorConfigMax) return {};
  return "The info data block names " + (count ? std::to_string(*count) : std::string("no")) +
         " configuration entries; a motor holds " + std::to_string(MotorConfigMin) + " to " +
         std::to_string(MotorConfigMax) + ".";
}

AnsiString TMotorMemoryBlocks::WriteBackRefusal() const {
  if (InfoBlockList.size() != MotorInfoEntries || ProdBlockList.size() != MotorProdEntries)
    return "The data blocks are written only with 32 info and 32 production entries; these lists hold " +
           std::to_string(InfoBlockList.size()) + " and " + std::to_string(ProdBlockList.size()) + ".";
  if (AnsiString refusal = ConfigCountRefusal(); !refusal.empty()) return refusal;
  // The count exists here, because ConfigCountRefusal returns an empty text only when there is one
  // in range. A count of 40 would ask for 8 device entries.
  const std::int32_t count = *ConfigCount();
  if (DeviceBlockList.size() == static_cast<std::size_t>(count - MotorProdEntries)) return {};
  return "The info data block names " + std::to_string(count) + " configuration entries, so " +
         std::to_string(count - MotorProdEntries) + " device entries; the device list holds " +
         std::to_string(DeviceBlockList.size()) + ".";
}

// Runs through the three lists as one sequence: with 32 info and 32 production entries, N = 70 is
// device entry 6. An N past the end throws from at().
const TMotParameter& TMotorMemoryBlocks::WriteEntry(std::size_t N) const {
  if (N < InfoBlockList.size()) return InfoBlockList[N];
  N -= InfoBlockList.size();
  if (N < ProdBlockList.size()) return ProdBlockList[N];
  return DeviceBlockList.at(N - ProdBlockList.size());
}

// The reverse of DecodeEntry, built as hex text with the low byte first: 00003039 goes out as 39
// 30 00 00. It takes FDataHex, not FData, so sign extension never reaches the motor. Of UPID and
// size only the low two bytes and the low byte are sent.
std::string DataforWriteBlock(const TMotParameter& Entry) {
  AnsiString h = Entry.FDataHex;
  if (h.size() < 8) h.insert(0, 8 - h.size(), '0');
  AnsiString text;
  for (int i = 3; i >= 0; --i) text += h.substr(static_cast<std::size_t>(2 * i), 2) + " ";
  const AnsiString u = Hex(static_cast<std::uint32_t>(Entry.FUPID), 8);
  text += u.substr(6, 2) + " " + u.substr(4, 2) + " ";
  const AnsiString flags = Entry.FFlags == "-" ? "0" : Entry.FFlags;
  text += AnsiString(flags.size() < 2 ? 2 - flags.size() : 0, '0') + flags + " ";
  text += Hex(static_cast<std::uint32_t>(Entry.FSize), 8).substr(6, 2);
  return BufToStr(text);
}

std::vector<TMotGridRow> MotorBlockRows(const TMotParameterList& List, bool Info) {
  std::vector<TMotGridRow> rows{{"VirtAddr", "UPID", "Name", "Data", "DataHex", "Flags", "Size"}};
  for (const TMotParameter& e : List) {
    AnsiString data = std::to_string(e.FData);
    // A piece of a text comes before a scaled value, and the plain number is what remains when
    // neither applies.
    if (!Info && e.FStringFlag)
      data = e.FStringData.substr(0, e.FStringData.find('\0'));  // a text ends at its zero
    else if (!Info && !e.FScaleData.empty() && e.FScaleData != " ")
      data = e.FScaleData;
    rows.push_back({std::to_string(e.FVirtAddr), std::to_string(e.FUPID), e.FName, data, e.FDataHex, e.FFlags,
                    std::to_string(e.FSize)});
  }
  return rows;
}

std::optional<std::uint32_t> MotorMemoryAddress(TMotorTransfer Transfer, std::uint8_t Protocol) {
  // Only the upper four bits choose the addresses: 0x53 and 0x5F give the same ones, and below 5
  // or above 0xA there are none.
  const int nibble = Protocol >> 4;
  if (nibble < 5 || nibble > 0xA) return std::nullopt;
  const bool old = nibble == 5;
  const bool safety = nibble == 7 || nibble == 9;  // drives that define no write-back base
  switch (Transfer) {
    case mtInfo: return old ? 0x0040E000u : 0xA600E000u;
    // The configuration starts 0x20 above the info block, the same 32 places that EvalConfig adds
    // to its virtual addresses.
    case mtConfig: return old ? 0x0040E020u : 0xA600E020u;
    case mtTable: return old ? 0x00D84000u : 0x80810000u;
    case mtWrite:
      if (safety) return std::nullopt;
      return old ? 0x00406000u : 0xA6006000u;
  }
  return std::nullopt;
}

}  // namespace vt
