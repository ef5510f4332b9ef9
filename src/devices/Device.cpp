// Devices: construction, services by name, string variables, the user and the clients;
// see Device.h. The life cycle is in DeviceLifeCycle.cpp, captions and help in
// DeviceInfo.cpp.
#include "devices/Device.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <utility>

#include "devices/DeviceLimits.h"
#include "devices/DeviceManager.h"
#include "devices/SiblingServices.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/FreedNotice.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/SettingsTree.h"
#include "sl/values/Arrays.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// Counts every device's changes of its services together: no two lists share a number.
std::uint64_t NextServicesRevision() {
  // Incremented before it is returned, so the first number given out is 1. The constructor,
  // CreateService and FreeServices each take a new one.
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

// Whether Text's upper-case form is Upper, of ASCII letters only; no other character
// becomes one in the device's 8-bit text either.
bool AsciiUpperIs(std::u16string_view Text, std::string_view Upper) {
  // With both ends given, equal compares the lengths too, so "USERS" does not match "USER".
  return std::equal(Text.begin(), Text.end(), Upper.begin(), Upper.end(), [](char16_t c, char upper) {
    // The range test must precede the cast: U+0155 cut down to 8 bits is 0x55, which would pass
    // for "U".
    return c < 0x80 && UpCaseAnsiChar(static_cast<char>(c)) == upper;
  });
}

}  // namespace

// A missing or unknown "DeviceType" leaves the type at dtUnknown. The callbacks set here capture
// this, which the deleted copy operations keep valid; the destructor frees the task and clears the
// node's callback before the members go.
TDevice::TDevice(TDeviceManager* AOwner, AnsiString AName, TSLDictionary* AProfDict)
    : FOwner(AOwner),
      FName(std::move(AName)),
      FProfDict(AProfDict),
      FVarDict(MakeRef<TSLDictionary>()),
      FServicesRevision(NextServicesRevision()) {
  if (AProfDict && AProfDict->NameExists(u"DeviceType")) {
    const WideString type = AProfDict->GetStrWithName(u"DeviceType");
    if (type == u"Online") FDeviceType = dtOnline;
    if (type == u"Offline") FDeviceType = dtOffline;
    if (type == u"Archive") FDeviceType = dtArchive;
  }
  TModelManager& model = FOwner->ModelManager();
  FModel = model.NewItem(TModelData(this));
  FModel->SetCaption(FName);
  FModel->SetImageIndex(DeviceImage);
  FModel->View = FOwner->DeviceInfoView;
  // This AName is the variable asked for and hides the constructor's parameter, which has already
  // been moved into FName.
  FModel->OnGetStrVar = [this](const AnsiString& AName, AnsiString& Value) { ModelGetStrVar(AName, Value); };
  FModulItem = model.NewItem();
  FModulItem->SetImageIndex(ModuleGroupImage);
  WorkTask = std::make_unique<TMxTask>("DeviceManager");
  WorkTask->OnExecute = [this](TMxTask* Sender) { Work(Sender); };
  WorkTask->Start();
  if (AProfDict && AProfDict->NameExists(u"DevVars")) {
    const auto* vars = CheckedCast<TSLDictionary>(AProfDict->GetObjWithName(u"DevVars"));
    for (int i = 0; i < vars->GetCount(); ++i)
      SetStrVar(vars->GetNameAtIndex(i), vars->GetStrWithName(vars->GetNameAtIndex(i)));
  }
  // Needs the type settled above. Only dtOnline gets the online title; archive and unknown devices
  // are shown as offline configurations.
  SetupPropertyList(
      FPropList, FDeviceType == dtOnline ? "Drive (Online)" : "Offline Drive Configuration",
      [this](TPropertyObject Obj, std::int32_t Id) { return GetStrVarProp(Obj, Id); }, AProfDict);
  LastBaudrateDev = ApplicationState().LastBaudrate;
}

// The order matters. Watchers are told while the services still stand, and FAlive expires before
// the task is freed, so that a running step can tell the device is gone. The services go before
// the tree nodes are released, and the node loses its callback first because it leads back here.
TDevice::~TDevice() {
  TFreedNotice<TDevice>::Tell(this);
  FState = dstDestroyed;
  FAlive.reset();
  // The completion callback of the task's own step may be what destroys the device.
  MxFreeTask(std::move(WorkTask));
  // An unbound client's Release returns at once, so a client that outlives the device never calls
  // into it.
  for (TDeviceClient* client : ClientList) client->FDevice = nullptr;
  FreeServices();
  FModel->OnGetStrVar = nullptr;
  FModel->Release();
  FModulItem->Release();
}

// ---- Services ----

const TDevice::TServiceEntry* TDevice::FindService(const AnsiString& AName) const {
  const auto it = std::find_if(ServiceList.begin(), ServiceList.end(),
                               [&](const TServiceEntry& e) { return SameTextAnsi(e.first, AName); });
  return it == ServiceList.end() ? nullptr : &*it;
}

TDeviceService* TDevice::FindServiceObject(const AnsiString& AName) const {
  const TServiceEntry* entry = FindService(AName);
  return entry ? entry->second.get() : nullptr;
}

void TDevice::CreateServices() {
  if (!FProfDict || !FProfDict->NameExists(u"Services")) return;
  // A "Services" value of the wrong type raises to the caller, while a bad entry inside the loop
  // is caught there and the remaining entries are still tried.
  const auto* services = As<TSLArray>(FProfDict->GetObjWithName(u"Services"));
  if (!services)
    throw Exception(Format("%s.CreateServices: the value of Devices\\Profiles\\%s\\Services in the program "
                           "settings has the wrong type (an array is due)",
                           ClassName(), FProfileName));
  for (int i = 0; i < services->GetCount(); ++i) {
    try {
      const auto* entry = CheckedCast<TSLDictionary>(services->GetObjAtIndex(i));
      const AnsiString name = WideToAnsi(entry->GetStrWithName(u"Name"));
      const AnsiString path = WideToAnsi(entry->GetStrWithName(u"Profile"));
      TSLDictionary* settings = ProgramRegistry ? ProgramRegistry->GetDictKey(path) : nullptr;
      if (!settings) throw Exception(Format("%s.CreateServices: no settings at '%s'", ClassName(), path));
      CreateService(name, settings);
    } catch (...) {
      LogError(CurrentExceptionText());
    }
  }
}

TDeviceService* TDevice::CreateService(const AnsiString& AName, TSLDictionary* ADict) {
  if (FindService(AName))
    throw Exception(
        Format("%s.CreateService: device '%s' has already a service with name '%s'", ClassName(), FName, AName));
  const AnsiString className = WideToAnsi(ADict->GetStrWithName(u"Name"));
  // Until it joins the list the service belongs to this pointer alone, so when Initialize raises
  // it is freed and the list and its revision stay as they were.
  std::unique_ptr<TDeviceService> service = FOwner->GetServiceClass(className)(this, ADict);
  service->FName = AName;
  // During this call the service cannot yet be found by name, and its status changes do not reach
  // the device, since the callback is set only below.
  service->Initialize();
  ServiceList.emplace_back(AName, std::move(service));
  FServicesRevision = NextServicesRevision();
  TDeviceService* created = ServiceList.back().second.get();
  created->FOnServiceStatusChange = [this](TDeviceService* Sender, TDeviceServiceStatus NewStatus) {
    ServiceStatusChange(Sender, NewStatus);
  };
  return created;
}

TDeviceService* TDevice::GetService(const AnsiString& AServiceName) const {
  TDeviceService* service = FindServiceObject(AServiceName);
  if (!service) throw Exception(Format("%s.GetService: service with name '%s' not found", ClassName(), AServiceName));
  return service;
}

bool TDevice::ServiceExists(const AnsiString& AServiceName) const { return FindService(AServiceName) != nullptr; }

void TDevice::FreeServices() {
  // Points into the list, so it is cleared before the service it names is freed.
  CurrentService = nullptr;
  // Each in index order; a service's destructor may still look its siblings up.
  for (auto& entry : ServiceList) entry.second.reset();
  // The entries stay until here, so the list does not change under a destructor that searches it.
  // A service already freed is then still known to ServiceExists, but Sibling gives null for it
  // and GetService raises.
  ServiceList.clear();
  FServicesRevision = NextServicesRevision();
}

// ---- String variables and the user ----

WideString TDevice::GetStrVar(std::u16string_view AName) const {
  // The dictionary is asked first, so a variable set under the name "DeviceName" hides the
  // computed one.
  if (TSLObject* value = FVarDict->FindObject(AName)) return CheckedCast<TSLString>(value)->StringValue();
  if (AName == u"DeviceName") return AnsiToWide(FName);
  if (AName == u"DeviceStatus") {
    static const char16_t* const names[] = {u"Stopped", u"Starting", u"Started", u"Stopping", u"Error"};
    // Indexed by the state's number, so the names must follow the order of TDeviceState up to
    // dstError; states beyond it read "Unknown".
    return FState <= dstError ? names[FState] : u"Unknown";
  }
  if (AName == u"DeviceType") {
    static const char16_t* const names[] = {u"Unknown", u"Online", u"Offline", u"Archive", u"Connection Lost"};
    // There is no range test here: a type added to TDeviceType needs its name at the same place in
    // this array.
    return names[FDeviceType];
  }
  return {};
}

void TDevice::SetStrVar(std::u16string_view AName, const WideString& Value) {
  const WideString name(AName);
  // The old value is removed before the new one is added, so a name holds one value, the last one
  // set.
  if (FVarDict->NameExists(name)) FVarDict->RemoveObject(name);
  FVarDict->AddObject(name, new TSLString(false, Value));
}

// Read in place: the commander's actions ask at every check.
std::int32_t TDevice::GetUserPermission() const {
  const TSLObject* value = FVarDict->FindObject(u"UserName");
  if (!value) return 0;
  const WideString& user = CheckedCast<TSLString>(value)->StringValue();
  constexpr std::pair<std::string_view, std::int32_t> levels[] = {
      {"GUEST", 1}, {"USER", 3}, {"SERVICE", 7}, {"DEVELOPER", 15}};
  // "Service" gives 7 and "Services" gives 0. Each level contains the bits of the levels below it.
  for (const auto& [name, level] : levels)
    if (AsciiUpperIs(user, name)) return level;
  return 0;
}

void TDevice::ModelGetStrVar(const AnsiString& AName, AnsiString& Value) const {
  Value = WideToAnsi(GetStrVar(AnsiToWide(AName)));
}

AnsiString TDevice::GetStrVarProp(TPropertyObject AObj, std::int32_t AIdent) const {
  return AIdent == 2 ? FCaption : AnsiString();
}

// Unlike GetUserPermission this compares exactly: "Developer" has level 15 there but is not a
// developer here.
bool TDevice::IsDeveloper() const { return GetStrVar(u"UserName") == u"DEVELOPER"; }

void TDevice::SetMultValueEnable() {
  // Both flags are cleared first, so each way out below, the exception of GetService included,
  // leaves batched reads off.
  FVarMultValue = false;
  FParMultValue = false;
  auto* talk = dynamic_cast<TTalkServiceLink*>(GetService("TalkService"));
  if (!talk || !ApplicationState().MultiReadActive) return;
  const std::uint8_t commandSet = talk->CommandSetVersion();
  // Protocol 0x60 with command set 1 allows batched variables only and needs 2 for parameters,
  // while 0x50 allows both from 1. Protocols not listed allow neither.
  switch (talk->ProtocolVersion()) {
    case 0x50:
      FVarMultValue = FParMultValue = commandSet >= 1;
      break;
    case 0x31:
    case 0x60:
    case 0x70:
    case 0x80:
    case 0x90:
    case 0xA0:
      FVarMultValue = commandSet >= 1;
      FParMultValue = commandSet >= 2;
      break;
    default:
      break;
  }
}

void TDevice::DestroyMultiRead() {
  // Does nothing when the device has no such service or the service lacks this interface.
  if (auto* variables = Sibling<TMultiValueReaderOwner>("VariableService")) variables->DestroyMultiRead();
}

// ---- Clients ----

std::unique_ptr<TDeviceClient> TDevice::GetDeviceClient() {
  // The constructor is private to TDevice, so make_unique could not call it.
  std::unique_ptr<TDeviceClient> client(new TDeviceClient(this));
  ClientList.push_back(client.get());
  return client;
}

void TDevice::ClientRequest(TDeviceClient* Client, TDeviceClientRequest Request) {
  // The client is recognised by its address in the list, not by its FDevice, which Release has
  // already cleared.
  const auto it = std::find(ClientList.begin(), ClientList.end(), Client);
  if (it == ClientList.end())
    throw Exception(Format("%s.ClientRequest: sender isn't client of this device", ClassName()));
  if (Request != crRelease) return;
  // The client may be freed after its release; the list must not keep it.
  ClientList.erase(it);
  // Set before the wake-up, so that the task finds the request when it runs.
  FClientReleaseRequest = true;
  WakeUp();
}

void TDeviceClient::Release() {
  if (!FDevice) return;
  TDevice* device = FDevice;
  // Unbound before the device is told, so a second Release, such as the destructor's, returns at
  // the first line.
  FDevice = nullptr;
  device->ClientRequest(this, crRelease);
}

}  // namespace vt
