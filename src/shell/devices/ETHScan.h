// The Ethernet scan's datagrams and the drives it found: the scan and blink requests, the
// reading of a drive's answer, and the main form's lists of the drives that answered the
// current request, those seen before (which keep the user's choices across scans) and
// the Ethernet devices logged in already, each keyed by address text. GUI thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "comm/login/ETHDeviceInfo.h"

namespace vt {

// 05, the group (low byte first; FFFF for all groups), 00.
std::string ScanRequest(bool AllGroups, int Group);
// 05 FF FF 01.
std::string BlinkRequest();
// An IPv6 sender's address in the one form IPv6 addresses are compared in; an IPv4 one
// with every part padded to three digits ("192.168.001.007").
AnsiString ScanAddressKey(const std::string& SenderIP);

enum class TScanReply {
  Listed,           // a new drive in the current list
  Repeated,         // the address answered already: listed once
  TooShort,         // not even the protocol version: ignored
  UnknownProtocol,  // byte 2 is not 80, 90 or A0: ignored
};

// A drive's answer into Info: the fields the datagram holds completely; the others keep
// their defaults. Data must hold the protocol version (3 bytes).
void ReadScanReply(std::string_view Data, TETHDeviceInfo& Info);

class TETHScanLists {
 public:
  // Before each request: the drives of the last one join those seen before (an address
  // seen again takes its latest drive), and the current and logged-in lists are emptied.
  void StartRequest();
  void AddLogged(const AnsiString& Key) { LoggedETHDevices.insert(Key); }
  // A datagram from SenderIP; a listed drive carries over the tick, login ID and
  // password of the drive seen before at its address.
  TScanReply TakeReply(const std::string& SenderIP, std::string_view Data);
  // The current drives, sorted by key; the lists keep owning them.
  TETHDeviceList Current() const;
  bool NothingFound() const { return ActNoLoggedETHDevices.empty() && LoggedETHDevices.empty(); }

  std::map<AnsiString, std::unique_ptr<TETHDeviceInfo>> ActNoLoggedETHDevices;
  std::map<AnsiString, std::unique_ptr<TETHDeviceInfo>> OldNoLoggedETHDevices;
  std::set<AnsiString> LoggedETHDevices;
};

}  // namespace vt
