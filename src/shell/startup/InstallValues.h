// The install settings a firmware-install script is handed and hands back: the drive's
// address, MAC id, port, user name and IPv6 address, kept in the section "InstallConfig"
// of the view settings. A script started from the Ethernet scan gets the scanned address
// once in place of the stored one. GUI thread only.
#pragma once

#include <cstdint>

#include "platform/TextConversion.h"

namespace vt {

class TSLDictionary;
class TSLObject;

// The one-time address of an install started from the Ethernet scan; 0 and empty: none.
struct TInstallOverride {
  std::uint32_t IPv4 = 0;
  WideString IPv6;
};

// Defines "InstIPAddress", "InstMACID" (integers), "InstPortName", "InstUserName" and
// "InstIPv6Address" (strings) in Context, in this order, from Section; a missing entry or
// one of another type is 0 or empty.
void AddInstallValues(TSLDictionary& Context, const TSLDictionary& Section, const TInstallOverride& Override = {});
// Stores each of the five entries Context holds in Section where it differs: integers by
// value, strings without regard to case. Whether any was stored.
bool TakeInstallValues(const TSLDictionary& Context, TSLDictionary& Section);
// Sets one setting of Section, in its place when it is there, else at the end.
void StoreInstallSetting(TSLDictionary& Section, const char* Name, TSLObject* Value);
// The view settings' install section, made when missing.
TSLDictionary& InstallSection();

}  // namespace vt
