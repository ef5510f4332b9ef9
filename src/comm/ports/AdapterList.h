// The computer's network adapters with their IPv4 addresses, masks and broadcast
// addresses, for the choice of the interface an Ethernet scan goes out on. Built anew at
// every call; CardList keeps serving the request executors.
#pragma once

#include <vector>

#include "platform/TextConversion.h"

namespace vt {

struct TAdapterInfo {
  AnsiString Name;         // the adapter's description (its interface name here)
  AnsiString IpAddress;    // dotted IPv4
  AnsiString SubnetMask;   // dotted IPv4
  AnsiString BroadcastIP;  // (address and mask) + not mask
  AnsiString Caption;      // Name + " - " + IpAddress
};
using TAdapterInfoList = std::vector<TAdapterInfo>;

// One address entry of an adapter as the system gives it.
struct TAdapterAddress {
  AnsiString Name;
  AnsiString IpAddress;
  AnsiString SubnetMask;
};

// List is cleared, then gets one entry per IPv4 address of every adapter; ErrStr stays
// empty on success, else "GetAdapterInfo error: " + the system's error number.
void Get_AdaptersInfo(AnsiString& ErrStr, TAdapterInfoList& List);
// The entries of the given addresses: 0.0.0.0 (and any address text starting with "0")
// is skipped, as is an entry whose address or mask is no IPv4 text.
TAdapterInfoList AdapterEntries(const std::vector<TAdapterAddress>& Addresses);

}  // namespace vt
