// Workspace files; see Workspace.h.
#include "shell/projects/Workspace.h"

#include <QDateTime>
#include <QLocale>

#include <cstdint>
#include <filesystem>

#include "comm/CommLimits.h"
#include "comm/SharedLinkState.h"
#include "devices/Device.h"
#include "platform/Exceptions.h"
#include "platform/PathResolver.h"
#include "runtime/files/ProgramFolders.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

const char* const WorkspaceType = "Vorlix Workspace";
const std::int64_t WorkspaceVersion = 1;

// The folder of FileName ("\" or "/" separators) with its separator, as the program's
// folders are held.
WideString FolderOf(const WideString& FileName) {
  const std::filesystem::path folder = ResolvePath(FileName).parent_path();
  return folder.empty() ? WideString() : PathToWide(folder) + u"/";
}

// The address entries of a port's entry, by the port name compared without regard to case.
struct TAddressEntries {
  bool IPv4, IPv6, MACID, UdpPort;
};

TAddressEntries AddressEntriesOf(const WideString& Port) {
  const AnsiString kind = UpperCaseAnsi(WideToAnsi(Port));
  const bool ethernet = kind == "ETH" || kind == "ETH_V6";
  return {kind == "ETH", kind == "ETH_V6", ethernet || kind == "CAN", ethernet};
}

}  // namespace

TRef<TSLDictionary> WorkspaceEntry(const TDevice& Device) {
  auto entry = MakeRef<TSLDictionary>();
  const WideString port = Device.GetStrVar(u"PortName");
  const TAddressEntries has = AddressEntriesOf(port);
  entry->SetStrWithName(u"PortName", port);
  if (has.IPv4) entry->SetIntWithName(u"IPAddress", Device.DeviceIP);
  if (has.IPv6) entry->SetStrWithName(u"IPAddressv6", Device.DeviceIPv6);
  if (has.MACID) entry->SetIntWithName(u"DevMACID", Device.DeviceMACID);
  if (has.UdpPort) entry->SetIntWithName(u"UDPPort", Device.DevicePort);
  entry->SetStrWithName(u"UserName", Device.GetStrVar(u"UserName"));
  entry->SetStrWithName(u"Password", Device.GetStrVar(u"Password"));
  return entry;
}

TRef<TSLDictionary> WorkspaceData(const std::vector<TDevice*>& Devices) {
  auto data = MakeRef<TSLDictionary>();
  auto info = MakeRef<TSLDictionary>();
  info->SetStrWithName(u"Type", Utf8ToWide(WorkspaceType));
  info->SetIntWithName(u"Version", WorkspaceVersion);
  data->SetObjWithName(u"Info", info.get());
  auto devices = MakeRef<TSLArray>();
  for (const TDevice* device : Devices)
    if (device->DeviceType() == dtOnline) devices->AddObject(WorkspaceEntry(*device).get());
  data->SetObjWithName(u"Devices", devices.get());
  return data;
}

void WriteWorkspace(const WideString& FileName, const std::vector<TDevice*>& Devices) {
  const TRef<TSLDictionary> data = WorkspaceData(Devices);
  OpenSaveWorkspaceDir = FolderOf(FileName);
  const TRef<TSLStorageObject> file(TheStorageManager().CreateObject(WideToAnsi(FileName)));
  file->SetData(data.get());
  file->Write();
}

namespace {

// The integer entry Name of Entry, refused as a corrupted file outside First..Last.
std::int64_t IntInRange(const TSLDictionary& Entry, const char16_t* Name, std::int64_t First, std::int64_t Last) {
  const std::int64_t value = Entry.GetIntWithName(Name);
  if (value < First || value > Last) throw Exception("File corrupted!");
  return value;
}

// The drive's UDP port: files written before the port was kept name none, and their
// drives answered on the default port.
std::uint32_t UdpPortOf(const TSLDictionary& Entry) {
  if (!Entry.FindObjectAnsi("UDPPort")) return DriveDefaultUdpPort;
  return static_cast<std::uint32_t>(IntInRange(Entry, u"UDPPort", 1, 0xFFFF));
}

// What an entry tells; the address entries its port has not are left at their defaults.
struct TWorkspaceLogin {
  WideString Port, UserName, Password, IPv6;
  TAddressEntries Has{};
  std::int32_t IP = 0, MACID = 0;
  std::uint32_t UdpPort = DriveDefaultUdpPort;
};

// An entry whose name is damaged would be passed over (a missing UDP port reads as the
// default one): only the entries its port has are taken.
void CheckEntryNames(const TSLDictionary& Entry, const TAddressEntries& Has) {
  for (int i = 0; i < Entry.GetCount(); ++i) {
    const WideString name = Entry.GetNameAtIndex(i);
    const bool known = name == u"PortName" || name == u"UserName" || name == u"Password" ||
                       (Has.IPv4 && name == u"IPAddress") || (Has.IPv6 && name == u"IPAddressv6") ||
                       (Has.MACID && name == u"DevMACID") || (Has.UdpPort && name == u"UDPPort");
    if (!known) throw Exception("File corrupted!");
  }
}

TWorkspaceLogin ReadLogin(const TSLDictionary& Entry) {
  TWorkspaceLogin login;
  login.Port = Entry.GetStrWithName(u"PortName");
  login.Has = AddressEntriesOf(login.Port);
  CheckEntryNames(Entry, login.Has);
  login.UserName = Entry.GetStrWithName(u"UserName");
  login.Password = Entry.GetStrWithName(u"Password");
  // Held as a signed 32-bit number: an address from 128.0.0.0 up may be written either way.
  if (login.Has.IPv4)
    login.IP = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(IntInRange(Entry, u"IPAddress", INT32_MIN, UINT32_MAX)));
  if (login.Has.IPv6) login.IPv6 = Entry.GetStrWithName(u"IPAddressv6");
  if (login.Has.MACID) login.MACID = static_cast<std::int32_t>(IntInRange(Entry, u"DevMACID", INT32_MIN, INT32_MAX));
  if (login.Has.UdpPort) login.UdpPort = UdpPortOf(Entry);
  return login;
}

}  // namespace

TRef<TSLArray> ReadWorkspaceDevices(const WideString& FileName) {
  const TRef<TSLStorageObject> file(TheStorageManager().GetObject(WideToAnsi(FileName), saRead));
  const auto* data = As<TSLDictionary>(file->GetData());
  auto* devices = data ? As<TSLArray>(data->FindObjectAnsi("Devices")) : nullptr;
  if (!devices || !As<TSLDictionary>(data->FindObjectAnsi("Info"))) throw Exception("File corrupted!");
  // Every entry is read before the first login: a workspace logs in whole or not at all.
  try {
    for (int i = 0; i < devices->Count(); ++i) ReadLogin(*CheckedCast<TSLDictionary>(devices->ItemAt(i)));
  } catch (const std::exception&) {
    throw Exception("File corrupted!");
  }
  return TRef<TSLArray>(devices);
}

void ApplyWorkspaceEntry(TDevice& Device, const TSLDictionary& Entry) {
  const TWorkspaceLogin login = ReadLogin(Entry);
  LostList().Remove(WideToAnsi(login.Port));
  Device.SetStrVar(u"PortName", login.Port);
  Device.SetStrVar(u"DeviceType", u"Online");
  Device.SetStrVar(u"DefaultCommander", WideString());
  Device.SetStrVar(u"UserName", login.UserName);
  Device.SetStrVar(u"Password", login.Password);
  Device.InterfaceType = login.Has.UdpPort ? ifEthernet : ifRS232;
  if (login.Has.IPv4) {
    Device.DeviceIP = login.IP;
    Device.EthVersion = 4;
  } else if (login.Has.IPv6) {
    Device.DeviceIPv6 = login.IPv6;
    Device.EthVersion = 6;
  }
  if (Device.InterfaceType == ifEthernet) Device.DeviceMACID = login.MACID;
  Device.DevicePort = login.UdpPort;
}

AnsiString TimeString(const QDateTime& When, const QLocale& Locale) {
  // The long time without its time zone, which would only lengthen the name.
  QString time = Locale.timeFormat(QLocale::LongFormat).remove('t').trimmed();
  QString text = Locale.toString(When.date(), QLocale::ShortFormat) + ' ' + Locale.toString(When.time(), time);
  text.replace('.', '_').replace(' ', '_').remove(':').replace('/', '_');
  return QStringToAnsi(text);
}

AnsiString GetTimeString() { return TimeString(QDateTime::currentDateTime(), QLocale::system()); }

}  // namespace vt
