// One drive that answered an Ethernet scan, as the scan fills it and the scan list shows
// and edits it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/TextConversion.h"

namespace vt {

// LoginState values.
enum : std::uint8_t { lsReady = 0, lsLoggedInHere = 1, lsLoggedInElsewhere = 2 };
// DeviceState bits; a state of 0 shows nothing.
inline constexpr std::uint16_t DeviceStateRunning = 0x0001;
inline constexpr std::uint16_t DeviceStateOperationError = 0x2000;

struct TETHDeviceInfo {
  std::uint32_t IPAddress = 0;  // first dotted number in the most significant byte
  AnsiString IPAddress_v6;
  int IPVersion = 4;
  std::uint64_t MACID = 0;
  int ProtocolVersion = 0;
  std::uint16_t Group = 0;
  AnsiString DeviceName;
  AnsiString ReleaseInfo;
  bool LoginReq = false;
  std::uint8_t LoginState = lsReady;
  std::uint16_t DeviceState = 0;
  std::uint16_t DeviceType = 0;
  AnsiString DeviceTypeStr;
  AnsiString UserID = "USER";
  AnsiString Password;
  bool Checked = false;
  bool NewAfterScanAgain = false;
};

// The found drives keyed by address text (IPv4 padded to three digits a part, IPv6 as
// received); the scan owns the objects.
using TETHDeviceList = std::vector<std::pair<AnsiString, TETHDeviceInfo*>>;

}  // namespace vt
