// The control panel's and the command table's managers; see ControlPanelManagers.h.
#include "controlpanel/ControlPanelManagers.h"

#include "parameters/values/ValueCoding.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "sl/values/Arrays.h"
#include "sl/values/Scalars.h"

namespace vt {

// Turns motion command values into text and little-endian bytes and back, and names the drive's
// main states. The conversions keep no state in the manager: the raw-data readers all go through
// LittleEndian, which guards the string's bounds, and then narrow the result to get the sign
// right. CreateMotionCmdParRawDataStr works the other way and packs values into one byte string.
// The command table manager fills one dictionary with an entry's default fields when it is built.
std::unique_ptr<TControlPanelManager> ControlPanelManager;

namespace {

// The index is the state number, so the null at 7 must stay: it keeps "Operation Enabled" at 8 and
// the later names in step.
const char* const MainStateNames[] = {"Not Ready to Switch On",
                                      "Switch On Disabled",
                                      "Ready to Switch On",
                                      "Setup Error",
                                      "Error",
                                      "HW Tests",
                                      "Ready to Operate",
                                      nullptr,
                                      "Operation Enabled",
                                      "Homing",
                                      "Clearance Check",
                                      "Going To Initial Position",
                                      "Aborting",
                                      "Freezing",
                                      "Quick Stop(Error Behavior)",
                                      "Going To Position",
                                      "Jogging +",
                                      "Jogging -",
                                      "Linearization",
                                      "Phase Search",
                                      "Special Mode"};

// Bytes past the string's end read as 0, so a short string never reads outside itself.
std::uint64_t LittleEndian(const std::string& Raw, int Pos, int Bytes) {
  std::string bytes(static_cast<std::size_t>(Bytes), '\0');
  // Pos counts from 1: Pos 3 with two bytes takes Raw[2] and Raw[3]. If Raw ends after three
  // bytes, the second stays 0, and a Pos below 1 gives zeros too.
  for (int i = 0; i < Bytes; ++i)
    if (const int at = Pos - 1 + i; at >= 0 && at < static_cast<int>(Raw.size())) bytes[i] = Raw[at];
  std::uint64_t value = 0;
  DecodeLittleEndian(bytes, Bytes, value);
  return value;
}

}  // namespace

AnsiString TControlPanelManager::GetOpStateString(std::int32_t StateWord) const {
  // 0x0803 gives state 8, "Operation Enabled"; 0x0700 gives 7, which has no name and comes out as
  // "7".
  const std::uint32_t state = (static_cast<std::uint32_t>(StateWord) >> 8) & 0xFFFF;
  const bool named = state < std::size(MainStateNames) && MainStateNames[state];
  return named ? AnsiString(MainStateNames[state]) : IntToStr(state);
}

AnsiString TControlPanelManager::GetHexString(TParType Type, std::int64_t Value) const {
  const int digits = 2 * ParTypeSize(Type);
  // A negative value prints with all 64 bits, so -2 of a two-byte type is cut to its last four
  // digits. The cut must come before the padding, or the unsigned count of zeros would wrap.
  AnsiString text = Format("%x", static_cast<std::uint64_t>(Value));
  if (static_cast<int>(text.size()) > digits) text.erase(0, text.size() - digits);
  text.insert(0, digits - text.size(), '0');
  return text + "h";
}

std::int64_t TControlPanelManager::DecStrToInt64(TParType, const AnsiString& Text) const { return StrToInt64(Text); }

std::int64_t TControlPanelManager::HexStrToInt64(TParType Type, const AnsiString& Text) const {
  const auto value = static_cast<std::uint64_t>(StrToInt64(Text));
  switch (Type) {
    // Narrowing to the type's width first makes its top bit the sign: "$FFFF" is -1 as SInt16 but
    // 65535 as Uint16.
    case SInt32: return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    case SInt16: return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    case UInt32:
    case Uint16: return static_cast<std::int64_t>(value);
    default: return 0;
  }
}

std::string TControlPanelManager::CreateMotionCmdParRawDataStr(const std::vector<TMotionCmdParValue>& Values,
                                                               int ALength) const {
  std::string raw(static_cast<std::size_t>(std::max(ALength, 0)), '\0');
  if (Values.empty()) return raw;
  // Offsets count from the first value, so the list must begin with the lowest one. With a first
  // offset of 4, a value at offset 8 lands at byte 4.
  const std::int32_t first = Values.front().FMotionCmdPar->FByteOffset;
  for (const TMotionCmdParValue& value : Values) {
    const int size = ParTypeSize(value.FMotionCmdPar->FParType);
    const int at = value.FMotionCmdPar->FByteOffset - first;
    // A value outside the length would write past the string: it is left out.
    if (size == 0 || at < 0 || at + size > ALength) continue;
    raw.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(size),
                EncodeLittleEndian(static_cast<std::uint64_t>(value.FActInt64Value), size));
  }
  return raw;
}

std::int64_t TControlPanelManager::RawDataStrToSInt16Val(const std::string& Raw, int Pos) const {
  // The cast restores the sign: bytes FE FF read as -2 here and as 65534 in the unsigned reader.
  return static_cast<std::int16_t>(LittleEndian(Raw, Pos, 2));
}
std::int64_t TControlPanelManager::RawDataStrToUInt16Val(const std::string& Raw, int Pos) const {
  return static_cast<std::int64_t>(LittleEndian(Raw, Pos, 2));
}
std::int64_t TControlPanelManager::RawDataStrToSInt32Val(const std::string& Raw, int Pos) const {
  return static_cast<std::int32_t>(LittleEndian(Raw, Pos, 4));
}
std::int64_t TControlPanelManager::RawDataStrToUInt32Val(const std::string& Raw, int Pos) const {
  return static_cast<std::int64_t>(LittleEndian(Raw, Pos, 4));
}
std::unique_ptr<TCommandTableManager> CommandTableManager;

// The dictionary exists before the body runs, and the raw pointer that GetTableEntryRecDef hands
// out is good only while the manager lives.
TCommandTableManager::TCommandTableManager() : FTableEntryRecDef(MakeRef<TSLDictionary>()) {
  TSLDictionary& def = *FTableEntryRecDef;
  def.SetBoolWithName(u"EntryDefined", false);
  def.SetIntWithName(u"EntryVersionID", -1);
  def.SetStrWithName(u"Name", u"");
  def.SetIntWithName(u"MotionCmdMasterID", -1);
  def.SetIntWithName(u"MotionCmdSubID", -1);
  def.SetObjWithName(u"MotionCmdParArray", MakeRef<TSLArray>().get());
  def.SetIntWithName(u"NextSeqCmdID", -1);
}

}  // namespace vt
