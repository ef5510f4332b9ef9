// The device manager; see DeviceManager.h.
#include "devices/DeviceManager.h"

#include <algorithm>

#include "devices/DeviceLimits.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "ui/ImageList.h"

namespace vt {

namespace {

// Creates and keeps the devices, answers look-ups by name and index, and holds the process-wide
// trigger and relogin flags. A device is built from a named profile, put into the list, and later
// taken out of the list and the project tree before it is freed. Service classes sit in a separate
// map as factories, stored under their upper-cased names. Changes that windows must hear of run
// inside an update bracket on the provider. One global instance is created and freed by the free
// functions at the end.
std::unique_ptr<TDeviceManager> GDeviceManager;

}  // namespace

TDeviceManager::TDeviceManager(TSLDictionary* AProfDict)
    : FProfDict(AProfDict), FDevManProvider(this, "Device Manager"), FModelManager(std::make_unique<TImageList>()) {
  TModelItem* root = FModelManager.Root();
  root->SetCaption("Project");
  root->SetImageIndex(ProjectImage);
  root->UserType = AllUsers;
}

// The devices go before the provider and the tree they use, each out of the list before
// it is freed: the holders its end tells may look the others up.
TDeviceManager::~TDeviceManager() {
  while (!DeviceList.empty()) {
    // The device is freed at the end of the loop body, after the erase, so a look-up made during
    // its destruction no longer finds it. Devices go in creation order.
    const std::unique_ptr<TDevice> gone = std::move(DeviceList.front());
    DeviceList.erase(DeviceList.begin());
  }
}

void TDeviceManager::RegisterServiceClass(const AnsiString& AName, TDeviceServiceClass AClass) {
  // emplace leaves an existing entry as it is: after "Scope", registering "SCOPE" raises and the
  // first factory stays in use.
  if (!ServiceClassList.emplace(UpperCaseAnsi(AName), std::move(AClass)).second)
    throw Exception(Format("%s.RegisterDeviceService: service with name '%s' already registered", ClassName(), AName));
}

const TDeviceServiceClass& TDeviceManager::GetServiceClass(const AnsiString& AName) const {
  const auto it = ServiceClassList.find(UpperCaseAnsi(AName));
  if (it == ServiceClassList.end())
    throw Exception(Format("%s.GetServiceClass: a service with name '%s' ist not registered", ClassName(), AName));
  // The reference stays valid when further classes are registered, since a map insert does not
  // move its entries.
  return it->second;
}

TDevice* TDeviceManager::CreateDevice(const AnsiString& AName, const AnsiString& AProfile) {
  // Cleared before the checks below, so an attempt that raises also ends the pending relogin.
  FReloginFlag = false;
  if (FindDevice(AName))
    throw Exception(Format("%s.CreateDevice: device with name '%s' already exists", ClassName(), AName));
  if (!FProfDict || !FProfDict->NameExists(u"Profiles"))
    throw Exception(Format("%s.CreateDevice: no device profiles defined in registry", ClassName()));
  auto* profiles = CheckedCast<TSLDictionary>(FProfDict->GetObjWithName(u"Profiles"));
  TSLObject* profile = profiles->FindObjectAnsi(AProfile);
  if (!profile) throw Exception(Format("%s.CreateDevice: profile with name '%s' doesn't exist", ClassName(), AProfile));
  // Until the list takes it over, the local pointer owns the device, so an exception from
  // SetProfileName frees it again.
  auto device = std::make_unique<TDevice>(this, AName, CheckedCast<TSLDictionary>(profile));
  device->SetProfileName(AProfile);
  DeviceList.push_back(std::move(device));
  // The caller gets a pointer it does not own; it stays valid while the list grows, because only
  // the owning pointers move.
  return DeviceList.back().get();
}

void TDeviceManager::DestroyDevice(TDevice* ADevice) {
  const auto it = std::find_if(DeviceList.begin(), DeviceList.end(), [&](const auto& d) { return d.get() == ADevice; });
  if (it != DeviceList.end()) {
    // The bracket closes at the end of this block, when the device is already freed and
    // UpdateRequest is set.
    TUpdateBracket bracket(&FDevManProvider);
    // Out of the list first: a service freed with it may look devices up.
    std::unique_ptr<TDevice> gone = std::move(*it);
    DeviceList.erase(it);
    RemoveNode(gone->Model());
    HandOverModuleGroup(*gone);
    gone.reset();
    UpdateRequest = true;
  }
  // Outside the block above, so a pending relogin is marked even when ADevice was not in the list.
  if (FReloginFlag) {
    FDestroyedFlag = true;
    FDestroyedFlagCounter = 0;
    FReloginFlag = false;
  }
}

// A device's node hangs below the root or below a module group node; an emptied group
// goes too, another one shows the state of the devices left.
void TDeviceManager::RemoveNode(TModelItem* ANode) {
  TModelItem* root = FModelManager.Root();
  TModelItem* parent = ANode->Parent();
  if (!parent) return;
  if (parent == root) return root->RemoveChild(ANode);
  // Nodes are expected one or two levels below the root; one that hangs deeper is left where it
  // is.
  if (parent->Parent() != root) return;
  parent->RemoveChild(ANode);
  if (parent->GetChildCount() == 0)
    root->RemoveChild(parent);
  else
    parent->EvaluateImage();
}

// Runs after RemoveNode, so the departing device's own node is no longer among the children
// searched. The first child that carries a device takes the group; without one nothing is handed
// over.
void TDeviceManager::HandOverModuleGroup(TDevice& Gone) {
  TModelItem* group = Gone.ModulItem();
  for (int i = 0; i < group->GetChildCount(); ++i)
    if (TDevice* heir = group->GetChild(i)->Data().As<TDevice>()) return Gone.HandModulItemTo(*heir);
}

// Passes the caption the device already has, so that the rule for offline captions is applied to
// it; DeviceType must be dtOffline by then.
void TDeviceManager::ChangeToOffline(TDevice* ADevice) { SetDeviceCaption(ADevice->Name(), ADevice->Caption()); }

void TDeviceManager::SetDeviceCaption(const AnsiString& DeviceName, const AnsiString& DeviceCaption) {
  TUpdateBracket bracket(&FDevManProvider);
  TDevice* device = FindDevice(DeviceName);
  if (!device)
    throw Exception(Format("%s.ChangeDeviceName: device with name '%s' not found", ClassName(), DeviceName));
  AnsiString caption = DeviceCaption;
  // The caption grows while the list is walked: with "Drive" and then "Drive(1)" on other offline
  // devices, "Drive" becomes "Drive(1)" and then "Drive(1)(1)".
  if (device->DeviceType() == dtOffline)
    for (const auto& other : DeviceList)
      if (other.get() != device && other->DeviceType() == dtOffline && other->Caption() == caption) caption += "(1)";
  device->SetCaption(caption);
  device->Model()->SetCaption(device->GetModelCaption());
}

bool TDeviceManager::ServiceExists(const AnsiString& ADeviceName, const AnsiString& AServiceName) const {
  const TDevice* device = FindDevice(ADeviceName);
  return device && device->ServiceExists(AServiceName);
}

bool TDeviceManager::GetDeviceOnlineExists() const {
  return std::any_of(DeviceList.begin(), DeviceList.end(), [](const auto& d) { return d->DeviceType() == dtOnline; });
}

void TDeviceManager::SetGlobalSyncTrig(std::int32_t High, std::int32_t Low) {
  // The first pair wins: after (0, 5), a call with (0, 9) changes nothing until (0, 0) has cleared
  // the trigger. Negative halves keep their bits, so -1 is stored as 4294967295.
  if (High == 0 && Low == 0) {
    FGlobalSyncTriggerLow = FGlobalSyncTriggerHigh = 0;
  } else if (FGlobalSyncTriggerLow == 0 && FGlobalSyncTriggerHigh == 0) {
    FGlobalSyncTriggerLow = static_cast<std::uint32_t>(Low);
    FGlobalSyncTriggerHigh = static_cast<std::uint32_t>(High);
  }
}

TDevice* TDeviceManager::FindDevice(const AnsiString& AName) const {
  const auto it =
      std::find_if(DeviceList.begin(), DeviceList.end(), [&](const auto& d) { return SameTextAnsi(d->Name(), AName); });
  return it == DeviceList.end() ? nullptr : it->get();
}

TDevice* TDeviceManager::GetDevice(const AnsiString& ADeviceName) const {
  TDevice* device = FindDevice(ADeviceName);
  if (!device) throw Exception(Format("%s.GetDevice: device with name '%s' not found", ClassName(), ADeviceName));
  return device;
}

TDevice* TDeviceManager::GetDeviceAtIndex(int Index) const {
  if (Index < 0 || Index >= GetDeviceCount())
    throw Exception(Format("%s.GetDeviceAtIndex: index out of bounds", ClassName()));
  return DeviceList[Index].get();
}

bool TDeviceManager::DeviceExists(const AnsiString& ADeviceName) const { return FindDevice(ADeviceName) != nullptr; }

TDeviceService* TDeviceManager::GetService(const AnsiString& ADeviceName, const AnsiString& AServiceName) const {
  return GetDevice(ADeviceName)->GetService(AServiceName);
}

TDeviceManager* DeviceManager() { return GDeviceManager.get(); }

void CreateDeviceManager(TSLDictionary* AProfDict) {
  if (GDeviceManager) throw Exception("CreateDeviceManager: device manager already exists");
  // DeviceManager() still returns null while the constructor runs, as the pointer is stored
  // afterwards.
  GDeviceManager = std::make_unique<TDeviceManager>(AProfDict);
}

// reset clears the pointer before it deletes the object, so DeviceManager() returns null to code
// that runs during the destruction.
void FreeDeviceManager() { GDeviceManager.reset(); }

}  // namespace vt
