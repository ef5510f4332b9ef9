// The network adapters; see AdapterList.h.
#include "comm/ports/AdapterList.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cerrno>
#include <string>

#include "platform/Exceptions.h"
#include "runtime/coding/Conversions.h"

namespace vt {

namespace {

AnsiString AddressText(const sockaddr* Address) {
  char text[INET_ADDRSTRLEN] = {};
  if (!Address || Address->sa_family != AF_INET) return "0.0.0.0";
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(Address)->sin_addr, text, sizeof text);
  return text;
}

}  // namespace

TAdapterInfoList AdapterEntries(const std::vector<TAdapterAddress>& Addresses) {
  TAdapterInfoList list;
  for (const TAdapterAddress& a : Addresses) {
    if (a.IpAddress.empty() || a.IpAddress[0] == '0') continue;
    try {
      const std::uint32_t address = IPStrToInt(a.IpAddress);
      const std::uint32_t mask = IPStrToInt(a.SubnetMask);
      list.push_back({a.Name, a.IpAddress, a.SubnetMask, IntToIPStr((address & mask) + ~mask),
                      a.Name + " - " + a.IpAddress});
    } catch (const EConvertError&) {
      // An unreadable entry is left out; the adapter's other addresses still count.
    }
  }
  return list;
}

void Get_AdaptersInfo(AnsiString& ErrStr, TAdapterInfoList& List) {
  ErrStr.clear();
  List.clear();
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) {
    ErrStr = "GetAdapterInfo error: " + std::to_string(errno);
    return;
  }
  std::vector<TAdapterAddress> addresses;
  for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
    // The system lists one entry per address, and ifa_addr may be null for an interface without
    // one.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    addresses.push_back({i->ifa_name, AddressText(i->ifa_addr), AddressText(i->ifa_netmask)});
  }
  freeifaddrs(interfaces);
  List = AdapterEntries(addresses);
}

}  // namespace vt
