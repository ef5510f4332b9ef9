// See ProjectFiles.h.
#include "shell/projects/ProjectFiles.h"

#include <QTimer>

#include <algorithm>

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/services/ModuleService.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/PathResolver.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Arrays.h"
#include "sl/values/Scalars.h"

namespace vt {

// Reads and builds project containers, lists the drives' interfaces by name, and writes the
// project's file name into the drives. A container is a dictionary with an "Info" part, whose
// "Type" marks it as a project, and an "Items" array with one configuration per drive. The name
// writing runs asynchronously: each finished write calls Next for the following drive.
TRef<TSLDictionary> ReadProjectFile(const AnsiString& FileName) {
  if (!FileExists(AnsiToWide(FileName))) throw Exception("File with name " + FileName + " doesn't exist!");
  try {
    return TheStorageManager().ReadDictionary(FileName);
  } catch (const std::exception&) {
    throw Exception("File corrupted!");
  }
}

bool IsProjectContainer(const TSLDictionary& Top) {
  // A missing "Info" or "Type", or one of another kind, makes this an ordinary file and not an
  // error.
  const auto* info = As<TSLDictionary>(Top.FindObjectAnsi("Info"));
  const auto* type = info ? As<TSLString>(info->FindObjectAnsi("Type")) : nullptr;
  return type && type->StringValue() == AnsiToWide(ProjectType);
}

TIntNameList ProjectInterfaceKeys(const std::vector<TDevice*>& Devices) {
  TIntNameList list;
  for (TDevice* device : Devices) {
    const auto* modules = device->Sibling<TModuleService>("ModuleService");
    for (int i = 0; modules && i < modules->GetInterfaceCount(); ++i) {
      TDataInterface* interface = modules->GetInterface(i);
      const AnsiString key = device->GetDeviceLabel() + interface->Caption();
      // The first interface with a given key wins. Label "A" and caption "Motor" give "AMotor"; a
      // later interface with the same joined name is left out.
      if (std::none_of(list.begin(), list.end(), [&](const TIntNameEntry& Entry) { return Entry.Name == key; }))
        list.push_back({key, interface});
    }
  }
  return list;
}

TRef<TSLDictionary> BuildProjectContainer(const std::vector<TDevice*>& Devices) {
  auto container = MakeRef<TSLDictionary>();
  auto info = MakeRef<TSLDictionary>();
  // The mark that IsProjectContainer looks for; both use ProjectType and must stay in step.
  info->SetStrWithName(u"Type", AnsiToWide(ProjectType));
  container->SetObjWithName(u"Info", info.get());
  auto items = MakeRef<TSLArray>();
  container->SetObjWithName(u"Items", items.get());
  for (const TDevice* device : Devices) {
    TSLDictionary* config = device->DataDict();
    const auto* saved = config ? As<TSLArray>(config->FindObjectAnsi("Items")) : nullptr;
    // A drive without saved items is left out, but for the others the whole configuration is
    // added, not just its items. With no such drive the container is still a valid project with an
    // empty list.
    if (saved && saved->GetCount() > 0) items->AddObject(config);
  }
  return container;
}

// ---- The file name in the drives ----

void TProjectNameWrite::Start(std::vector<AnsiString> DeviceNames, AnsiString FileNameOnly) {
  FDeviceNames = std::move(DeviceNames);
  FFileNameOnly = std::move(FileNameOnly);
  FDeviceIndex = 0;
  Next();
}

// Handles one drive per call. For two drives, the first call moves the index to 1 and the second
// to 2; the third finds 2 >= 2 and ends the chain. A drive that is not found ends it early.
void TProjectNameWrite::Next() {
  if (FDeviceIndex >= FDeviceNames.size()) return;
  const bool first = FDeviceIndex == 0;
  const AnsiString& name = FDeviceNames[FDeviceIndex++];
  TDeviceManager* manager = DeviceManager();
  const std::u16string notFound = first ? u"Error: Device not found." : u"Error: Device not found";
  if (!manager || !manager->DeviceExists(name)) return ShowMessage(notFound);
  // Captures this, so the object must live until the running write has reported back.
  const auto written = [this, notFound](bool DriveGone) {
    if (!DriveGone) return Next();
    // Logged out under the write, while its service is being freed: the message waits
    // for the event loop.
    QTimer::singleShot(0, [notFound] { ShowMessage(notFound); });
  };
  // If the write cannot start, only drives after the first give a message.
  if (!FWrite.Start(*manager->GetDevice(name), ProjectFileUPID, FFileNameOnly, written) && !first)
    ShowMessage(u"Error: ParameterService not found");
}

}  // namespace vt
