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

}  // namespace

TRef<TSLDictionary> WorkspaceEntry(const TDevice& Device) {
  auto entry = MakeRef<TSLDictionary>();
  const WideString port = Device.GetStrVar(u"PortName");
  const AnsiString kind = UpperCaseAnsi(WideToAnsi(port));
  entry->SetStrWithName(u"PortName", port);
  if (kind == "ETH") entry->SetIntWithName(u"IPAddress", Device.DeviceIP);
  if (kind == "ETH_V6") entry->SetStrWithName(u"IPAddressv6", Device.DeviceIPv6);
  if (kind == "ETH" || kind == "ETH_V6" || kind == "CAN") entry->SetIntWithName(u"DevMACID", Device.DeviceMACID);
  if (kind == "ETH" || kind == "ETH_V6") entry->SetIntWithName(u"UDPPort", Device.DevicePort);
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

TRef<TSLArray> ReadWorkspaceDevices(const WideString& FileName) {
  const TRef<TSLStorageObject> file(TheStorageManager().GetObject(WideToAnsi(FileName), saRead));
  const auto* data = As<TSLDictionary>(file->GetData());
  auto* devices = data ? As<TSLArray>(data->FindObjectAnsi("Devices")) : nullptr;
  if (!devices || !As<TSLDictionary>(data->FindObjectAnsi("Info"))) throw Exception("File corrupted!");
  return TRef<TSLArray>(devices);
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

}  // namespace

void ApplyWorkspaceEntry(TDevice& Device, const TSLDictionary& Entry) {
  const WideString port = Entry.GetStrWithName(u"PortName");
  const AnsiString kind = UpperCaseAnsi(WideToAnsi(port));
  LostList().Remove(WideToAnsi(port));
  Device.SetStrVar(u"PortName", port);
  Device.SetStrVar(u"DeviceType", u"Online");
  Device.SetStrVar(u"DefaultCommander", WideString());
  Device.SetStrVar(u"UserName", Entry.GetStrWithName(u"UserName"));
  Device.SetStrVar(u"Password", Entry.GetStrWithName(u"Password"));
  Device.InterfaceType = kind == "ETH" || kind == "ETH_V6" ? ifEthernet : ifRS232;
  if (kind == "ETH") {
    // Held as a signed 32-bit number: an address from 128.0.0.0 up may be written either way.
    Device.DeviceIP = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(IntInRange(Entry, u"IPAddress", INT32_MIN, UINT32_MAX)));
    Device.EthVersion = 4;
  } else if (kind == "ETH_V6") {
    Device.DeviceIPv6 = Entry.GetStrWithName(u"IPAddressv6");
    Device.EthVersion = 6;
  }
  if (Device.InterfaceType == ifEthernet)
    Device.DeviceMACID = static_cast<std::int32_t>(IntInRange(Entry, u"DevMACID", INT32_MIN, INT32_MAX));
  Device.DevicePort = Device.InterfaceType == ifEthernet ? UdpPortOf(Entry) : DriveDefaultUdpPort;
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
