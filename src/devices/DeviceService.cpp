// The device service base; see DeviceService.h.
#include "devices/DeviceService.h"

#include <algorithm>

#include "devices/Device.h"

namespace vt {

// Gives device services their common state: caption, status, inspector properties, permission
// checks and a list of clients. Two kinds of news leave a service by separate ways: a status
// change goes to the one status callback, a data change to the clients through NotifyClients. The
// service owns its clients until one releases itself, which takes it off the list and then deletes
// it.
void SetupPropertyList(TPropertyList& AList, const AnsiString& AObjType, TGetString AGetName,
                       const TSLDictionary* AProfDict) {
  AList.FObjType = AObjType;
  // Ident 2 is the number GetStrVarProp answers with the caption; the two must stay equal.
  AList.Add<TStringProperty>("Name")->Setup(std::move(AGetName), nullptr, 2);
  if (!AProfDict || !AProfDict->NameExists(u"HelpTextDict")) return;
  const auto* texts = CheckedCast<TSLDictionary>(AProfDict->GetObjWithName(u"HelpTextDict"));
  for (int i = 0; i < texts->GetCount(); ++i) {
    const WideString language = texts->GetNameAtIndex(i);
    const AnsiString text = WideToAnsi(texts->GetStrWithName(language));
    if (!text.empty()) AList.AddInfoStringListItem(WideToAnsi(language), text);
  }
}

TDeviceService::TDeviceService(TDevice* AOwner, TSLDictionary* AProfDict) : FOwner(AOwner), FProfDict(AProfDict) {
  if (AProfDict && AProfDict->NameExists(u"Caption")) FCaption = WideToAnsi(AProfDict->GetStrWithName(u"Caption"));
  // No callback can be set yet, so this stores the status without telling anyone.
  SetServiceStatus(dsStopped);
  SetupPropertyList(
      FPropList, "Service", [this](TPropertyObject Obj, std::int32_t Id) { return GetStrVarProp(Obj, Id); }, AProfDict);
}

AnsiString TDeviceService::GetStrVarProp(TPropertyObject AObj, std::int32_t AIdent) const {
  return AIdent == 2 ? FCaption : AnsiString();
}

TDeviceService::~TDeviceService() {
  // Each client's owner is cleared before it is freed.
  for (auto& client : FClientList) client->FOwner = nullptr;
  // A descendant's destructor has already run here, so listeners must not use its part of the
  // object. The clients still exist but have no owner, which makes their Release do nothing.
  TFreedNotice<TDeviceService>::Tell(this);
}

AnsiString TDeviceService::GetStrVar(const AnsiString& VarName) {
  AnsiString value;
  bool found = false;
  // The descendant is asked first and can therefore override the names below.
  DoGetStrVar(VarName, value, found);
  if (found) return value;
  if (VarName == "ServiceStatus") {
    static const char* const names[] = {"Stopped", "Starting", "Started", "Stopping", "Error"};
    // The names follow the order of the enum. States after dsError, such as dsDisabled, read as
    // "Unknown".
    return FServiceStatus <= dsError ? names[FServiceStatus] : "Unknown";
  }
  if (VarName == "ServiceName") return FName;
  if (VarName == "DeviceName") return FOwner ? FOwner->Name() : AnsiString();
  return {};
}

void TDeviceService::SetServiceStatus(TDeviceServiceStatus NewStatus) {
  FServiceStatus = NewStatus;
  if (FOnServiceStatusChange) FOnServiceStatusChange(this, NewStatus);
}

TDeviceServiceClient* TDeviceService::CreateServiceClient() {
  FClientList.push_back(std::make_unique<TDeviceServiceClient>(this));
  return FClientList.back().get();
}

void TDeviceService::ReleaseClient(TDeviceServiceClient* Client) {
  const auto it =
      std::find_if(FClientList.begin(), FClientList.end(), [&](const auto& c) { return c.get() == Client; });
  if (it == FClientList.end()) return;
  // Ownership passes to the caller, here TDeviceServiceClient::Release; without this the erase
  // would delete the client a first time.
  it->release();  // the client frees itself
  FClientList.erase(it);
}

void TDeviceService::NotifyClients() {
  // By index: a notified client may release itself.
  for (std::size_t i = 0; i < FClientList.size(); ++i) FClientList[i]->Notify();
}

// Needs an owner, unlike GetStrVar and DeviceGoing, which accept a null one.
bool TDeviceService::GetHasReadPermission() const { return FOwner->GetUserPermission() >= FMinReadPermission; }

bool TDeviceService::GetHasWritePermission() const { return FOwner->GetUserPermission() >= FMinWritePermission; }

void TDeviceServiceClient::Release() {
  if (!FOwner) return;
  FOwner->ReleaseClient(this);
  // Must stay the last statement, since no member may be touched after it.
  delete this;
}

void TDeviceServiceClient::Notify() {
  if (OnNotify) OnNotify(FOwner);
}

bool TDeviceService::DeviceGoing() const {
  return FOwner && FOwner->Going();
}

}  // namespace vt
