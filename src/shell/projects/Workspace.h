// Workspace files (".vws"): how to log in to a set of drives again. For each online
// drive its port, its address on the network (with its UDP port) and the user name and password it was
// logged in with (in plain text), in the device manager's order; and the time string of
// proposed file names. GUI thread only.
#pragma once

#include <vector>

#include "platform/TextConversion.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"
#include "sl/values/RefCounting.h"

class QDateTime;
class QLocale;

namespace vt {

class TDevice;

// The workspace of Devices: {"Info" {"Type" "Vorlix Workspace" "Version" 1} "Devices"
// [...]}, one entry for each online device, the others left out.
TRef<TSLDictionary> WorkspaceData(const std::vector<TDevice*>& Devices);
// One device's entry; which address entries it has depends on its port name ("ETH",
// "ETH_v6", "CAN", any other: serial), compared without regard to case.
TRef<TSLDictionary> WorkspaceEntry(const TDevice& Device);
// Writes the workspace of Devices through the storage manager; OpenSaveWorkspaceDir
// becomes the file's folder. The storage manager's errors pass through.
void WriteWorkspace(const WideString& FileName, const std::vector<TDevice*>& Devices);
// The "Devices" of a workspace file; raises the storage manager's error, or
// "File corrupted!" when it is no dictionary with an "Info" dictionary and a "Devices"
// array, or when an entry is one ApplyWorkspaceEntry would refuse: a file logs in whole or
// not at all.
TRef<TSLArray> ReadWorkspaceDevices(const WideString& FileName);
// Gives Device the link and login of a workspace entry: its port name, user name and
// password, and by the port name in upper case an IPv4 ("ETH") or IPv6 ("ETH_V6") link to
// the entry's "UDPPort" (the drives' default port when the entry names none), else a
// serial one. Raises when an entry the port needs is missing or of another kind, and
// "File corrupted!" when an address, MAC id or UDP port is out of its range or the entry
// has a name its port does not have.
void ApplyWorkspaceEntry(TDevice& Device, const TSLDictionary& Entry);

// Date and time in the locale's short date and long time, fit for a file name: every
// "." and blank become "_", ":" is dropped and "/" becomes "_".
AnsiString GetTimeString();
AnsiString TimeString(const QDateTime& When, const QLocale& Locale);

}  // namespace vt
