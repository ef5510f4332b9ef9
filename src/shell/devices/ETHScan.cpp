// The Ethernet scan's datagrams and found drives; see ETHScan.h.
#include "shell/devices/ETHScan.h"

#include <algorithm>

#include "runtime/coding/Conversions.h"
#include "shell/ShellLimits.h"

namespace vt {

namespace {

// The answer's layout: offset and size of each field (little-endian numbers).
struct TField {
  // Offsets count from the start of the datagram. The fields below follow each other without gaps,
  // so changing one size moves all later offsets: the name at 5 with 32 bytes ends where the MAC
  // begins, at 37. A complete answer has 95 bytes.
  std::size_t Offset, Size;
};
constexpr TField ReplyLoginState{1, 1}, ReplyProtocol{2, 1}, ReplyGroup{3, 2}, ReplyName{5, 32}, ReplyMac{37, 6},
    ReplyRelease{43, 32}, ReplyState{75, 2}, ReplyType{77, 2}, ReplyTypeText{79, 16};
constexpr std::uint8_t ReplyLoggedElsewhere = 0xB3;
constexpr std::uint8_t KnownProtocols[] = {0x80, 0x90, 0xA0};

// A field counts only when its last byte is there: 80 bytes hold the type but not the type text,
// which needs 95.
bool Holds(std::string_view Data, TField Field) { return Data.size() >= Field.Offset + Field.Size; }

template <class T>
void ReadNumber(std::string_view Data, TField Field, T& Value) {
  if (!Holds(Data, Field)) return;
  std::uint64_t v = 0;
  // Runs from the last byte to the first, so the bytes 34 12 (hex) give 1234. The cast to an
  // unsigned byte keeps values from 80 (hex) upwards from being sign-extended over the higher
  // bits.
  for (std::size_t i = Field.Size; i-- > 0;) v = v << 8 | static_cast<std::uint8_t>(Data[Field.Offset + i]);
  Value = static_cast<T>(v);
}

// A text field ends at its first zero: the padding is not part of the name.
void ReadText(std::string_view Data, TField Field, AnsiString& Value) {
  if (!Holds(Data, Field)) return;
  const std::string_view text = Data.substr(Field.Offset, Field.Size);
  // Without a zero the search returns npos and the whole field is taken, so a name of the full 32
  // characters survives.
  Value = AnsiString(text.substr(0, text.find('\0')));
}

}  // namespace

std::string ScanRequest(bool AllGroups, int Group) {
  const int group = AllGroups ? AllScanGroups : Group;
  // Group 258 is 0102 in hex and goes out as the bytes 02 01.
  return {static_cast<char>(ScanCommand), static_cast<char>(group & 0xFF), static_cast<char>(group >> 8 & 0xFF),
          static_cast<char>(ScanKindScan)};
}

std::string BlinkRequest() {
  return {static_cast<char>(ScanCommand), static_cast<char>(0xFF), static_cast<char>(0xFF),
          static_cast<char>(ScanKindBlink)};
}

// One key per address, however it was written, is what lets the lists recognise a drive again. The
// padding also makes the text order of IPv4 keys their numeric order.
AnsiString ScanAddressKey(const std::string& SenderIP) {
  if (SenderIP.find(':') != std::string::npos) return ZidirirIPv6(SenderIP);
  return AdjustIntToIPStr(IPStrToInt(SenderIP));
}

void ReadScanReply(std::string_view Data, TETHDeviceInfo& Info) {
  ReadNumber(Data, ReplyProtocol, Info.ProtocolVersion);
  ReadNumber(Data, ReplyGroup, Info.Group);
  ReadText(Data, ReplyName, Info.DeviceName);
  ReadNumber(Data, ReplyMac, Info.MACID);
  ReadText(Data, ReplyRelease, Info.ReleaseInfo);
  ReadNumber(Data, ReplyState, Info.DeviceState);
  ReadNumber(Data, ReplyType, Info.DeviceType);
  ReadText(Data, ReplyTypeText, Info.DeviceTypeStr);
}

void TETHScanLists::StartRequest() {
  // Moving leaves null pointers behind in the current list, which is why it is cleared right
  // afterwards.
  for (auto& [key, device] : ActNoLoggedETHDevices) OldNoLoggedETHDevices[key] = std::move(device);
  ActNoLoggedETHDevices.clear();
  // AddLogged therefore has to be called after this and before the answers are taken, as TakeReply
  // consults this list for the login state.
  LoggedETHDevices.clear();
}

TScanReply TETHScanLists::TakeReply(const std::string& SenderIP, std::string_view Data) {
  // Passing this test also guarantees the login state byte, which is read below without a test of
  // its own.
  if (!Holds(Data, ReplyProtocol)) return TScanReply::TooShort;
  const auto protocol = static_cast<std::uint8_t>(Data[ReplyProtocol.Offset]);
  if (std::find(std::begin(KnownProtocols), std::end(KnownProtocols), protocol) == std::end(KnownProtocols))
    return TScanReply::UnknownProtocol;
  const AnsiString key = ScanAddressKey(SenderIP);
  // The first answer stands; a later one from the same address does not update it.
  if (ActNoLoggedETHDevices.count(key)) return TScanReply::Repeated;
  auto device = std::make_unique<TETHDeviceInfo>();
  if (SenderIP.find(':') != std::string::npos) {
    device->IPAddress_v6 = SenderIP;
    device->IPVersion = 6;
  } else {
    device->IPAddress = IPStrToInt(SenderIP);
    device->IPVersion = 4;
  }
  // The drive's own report of a login elsewhere takes precedence over the list of logged-in
  // devices.
  if (static_cast<std::uint8_t>(Data[ReplyLoginState.Offset]) == ReplyLoggedElsewhere)
    device->LoginState = lsLoggedInElsewhere;
  else
    device->LoginState = LoggedETHDevices.count(key) ? lsLoggedInHere : lsReady;
  ReadScanReply(Data, *device);
  // The choices are copied, so the old entry remains available if the drive misses a later scan.
  if (const auto old = OldNoLoggedETHDevices.find(key); old != OldNoLoggedETHDevices.end()) {
    device->Checked = old->second->Checked;
    device->UserID = old->second->UserID;
    device->Password = old->second->Password;
  }
  ActNoLoggedETHDevices[key] = std::move(device);
  return TScanReply::Listed;
}

TETHDeviceList TETHScanLists::Current() const {
  TETHDeviceList list;
  for (const auto& [key, device] : ActNoLoggedETHDevices) list.emplace_back(key, device.get());
  return list;
}

}  // namespace vt
