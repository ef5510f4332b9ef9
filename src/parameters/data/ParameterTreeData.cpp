// Parameter data sets: collecting and reading a class, the dictionary form and files;
// see ParameterTreeData.h. Writing a set into a drive is in ParameterTreeWrite.cpp.
#include "parameters/data/ParameterTreeData.h"

#include "devices/Device.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/ChoiceParameters.h"
#include "parameters/values/IntegerParameterBase.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/objects/AskOutsideStep.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Arrays.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// Null in every case but an integer parameter that itself holds a UPID, and also for a null
// Service. Callers can therefore ask before any service is set, and then leave the text as it is.
TGenericIntParameter* UPIDValued(TParameterService* Service, std::int32_t UPID) {
  auto* node = Service ? dynamic_cast<TGenericIntParameter*>(Service->FindParameter(UPID)) : nullptr;
  return node && node->IsUPID() ? node : nullptr;
}

// Null when the device has no such sibling, so both lookups below test it before use. Service
// itself must not be null here.
const TVariableUPIDs* Variables(TParameterService* Service) {
  return Service->Device()->Sibling<TVariableUPIDs>("VariableService");
}

// The device UPID in Data as the master UPID it names; Data unchanged when nothing has it.
AnsiString MasterUPIDText(TParameterService* Service, const AnsiString& Data) {
  // A text that is no whole number, such as "***", passes through unchanged.
  const auto device = TryParseWhole<std::int32_t>(Data);
  if (!device) return Data;
  // Parameters are asked before variables, so a device UPID known to both is stored as the
  // parameter's.
  if (const TParameter* node = Service->FindParameterWithDeviceUPID(*device))
    return std::to_string(node->MasterUPID());
  std::int32_t master = 0;
  if (const auto* variables = Variables(Service); variables && variables->MasterOfDeviceUPID(*device, master))
    return std::to_string(master);
  return Data;
}

// The master UPID in Data as the device UPID it names; false when nothing has it. 0
// points at nothing and stays so.
bool DeviceUPIDText(TParameterService* Service, const AnsiString& Data, AnsiString& Text) {
  // Text stays untouched on this return. On the last one it already holds the master number, so a
  // caller must go by the result and not by Text.
  const auto master = TryParseWhole<std::int32_t>(Data);
  if (!master) return false;
  Text = std::to_string(*master);
  // Answered before any lookup, so a stored "0" never counts as unresolved.
  if (*master == 0) return true;
  if (const TParameter* node = Service->FindParameter(*master)) {
    Text = std::to_string(node->UPID());
    return true;
  }
  std::int32_t device = 0;
  if (const auto* variables = Variables(Service); variables && variables->DeviceOfMasterUPID(*master, device)) {
    Text = std::to_string(device);
    return true;
  }
  return false;
}

AnsiString Text(const TValueRec& Value) { return Value.ValueStr.str(); }

// A record with the keys in their order and their empty values. Made for each record:
// the shared set outlives the SL objects' pools, so it keeps none of its own.
TRef<TSLDictionary> NewRecord() {
  auto record = MakeRef<TSLDictionary>();
  // WriteToDict sets the same eight keys again; setting them here first fixes their order and
  // gives each one a value.
  record->SetIntWithName(u"Attribute", 0);
  for (const char16_t* key : {u"Caption", u"Data", u"Default", u"Max", u"Min"}) record->SetStrWithName(key, u"");
  record->SetIntWithName(u"UPID", 0);
  record->SetIntWithName(u"UUID", -1);
  return record;
}

}  // namespace

// Constructed on the first call and shared by every caller, so work begun for one service keeps
// the others out until the state is ready again.
TParameterTreeData& ParameterTreeData() {
  static TParameterTreeData set;
  return set;
}

// The client drives the set: each OnExecute runs one step of Work, and OnNotify ends the wait that
// UpdateParameters begins.
TParameterTreeData::TParameterTreeData() {
  FServiceClient.OnExecute = [this](TServiceClient*) { Work(); };
  FServiceClient.OnNotify = [this](void*) { ServiceClientNotify(); };
}

TParameterTreeData::~TParameterTreeData() {
  FDataList.clear();
  FServiceClient.Disconnect();
}

// FParameterService and FFailure survive this. GetData relies on the first, since it names the
// service before clearing; the second is emptied when the next read takes its values.
void TParameterTreeData::Clear() {
  if (FState != stReady) throw Exception(Format("%s.Clear: is not allowed in this state", ClassName()));
  while (!FDataList.empty()) FDataList.pop_back();
  FUnwritten.clear();
  FTreeName.clear();
  FUnitSystem.reset();
}

// Disconnecting and dropping RespProc come first, so no step or response can follow. The state
// must be ready before Clear, which raises in any other.
void TParameterTreeData::Abandon(const TParameterService* Service) {
  if (FParameterService != Service) return;
  FServiceClient.Disconnect();
  RespProc = nullptr;
  FParameterService = nullptr;
  FUserFlag = false;
  FState = stReady;
  WorkStep = 0;
  Clear();
}

TParameterDataItem& TParameterTreeData::AddParameter(std::int32_t UPID, const AnsiString& TreeName) {
  if (FDataList.empty())
    FTreeName = TreeName;
  else if (TreeName != FTreeName)
    throw Exception("Parameter ......");
  // Each item has its own allocation, so the returned reference stays good while more entries are
  // added, and ends with Clear. A UPID given twice makes two entries.
  FDataList.push_back(std::make_unique<TParameterDataItem>());
  FDataList.back()->FUPID = UPID;
  return *FDataList.back();
}

// ---- Reading a class from a drive ----

void TParameterTreeData::Start(TParameterService* Service, TState State, TParameterTreeDataResponse Response) {
  // State, step and response are all in place before Request, because Work decides by them once
  // the client gets its turn.
  FServiceClient.Connect(&Service->Provider());
  FState = State;
  WorkStep = 0;
  RespProc = std::move(Response);
  FServiceClient.Request();
}

void TParameterTreeData::GetData(TParameterService* Service, TParameter* Root, TParameterTreeDataResponse Response) {
  if (FState != stReady) throw Exception(Format("%s.GetData: wrong state", ClassName()));
  FParameterService = Service;
  // Cleared ahead of Collect, since AddParameter would refuse entries of another tree while old
  // ones remain.
  Clear();
  Collect(Root);
  Start(Service, stGet, std::move(Response));
}

// Takes the entries as they stand and clears none, so the set has to be filled beforehand, by
// GetData or ReadFromDict.
void TParameterTreeData::PutData(TParameterService* Service, TParameterTreeDataResponse Response) {
  if (FState != stReady) throw Exception(Format("%s.GetData: wrong state", ClassName()));
  FParameterService = Service;
  Start(Service, stPut, std::move(Response));
}

void TParameterTreeData::Collect(TParameter* Root) {
  // Told once the walk has ended: a log-out while a box is open would free the tree.
  std::vector<std::u16string> invalid;
  Root->ForEach(
      [this, &invalid](TParameter* Node, bool&) {
        // FFFFh itself is left out, so FFFEh is the highest UPID collected.
        if (Node->MasterUPID() >= MaxEntryUPID || Node->IsChild()) return;
        // Only the safety service reads safety parameters: unread, one holds no value of the
        // module's, which a later load would write into the module.
        if (!Node->GetValid() && Node->IsSafetyParameter()) return;
        // Reported, yet still made an entry: UpdateParameters requests its value afterwards. UPID
        // 2048 is told as "0x0800".
        if (!Node->GetValid())
          invalid.push_back(
              AnsiToWide("Parameter with UPID: 0x" + Format("%4.4x", Node->MasterUPID()) + " is invalid"));
        AddParameter(Node->MasterUPID(), Node->GetTree()).FCaption = Node->GetPath();
      },
      false);
  TellOutsideStep(FParameterService, std::move(invalid));
}

// A read takes three calls: step 0 requests the values, step 1 turns them into texts and sets
// stReady, and the third lets the client go and runs the response. A write goes the same way, with
// WriteParameters in step 0 and the failures collected in step 1.
void TParameterTreeData::Work() {
  switch (FState) {
    case stGet:
      if (WorkStep == 0)
        UpdateParameters();
      else
        ReadParameterData();
      break;
    case stPut:
      if (WorkStep == 0) {
        FUnwritten.clear();
        FWriting = WriteParameters();
        // Moves on even when nothing was sent; FWriting then keeps the service's failures, which
        // belong to some other list, out of FUnwritten.
        WorkStep = 1;
      } else {
        // Taken as the list ends: the service's next list starts its own.
        if (FWriting) FUnwritten = FParameterService->FailedParameters();
        FState = stReady;
      }
      break;
    case stReady: {
      // The client is let go first: the response may start the next read at once.
      TParameterTreeDataResponse response = std::move(RespProc);
      // A moved-from std::function has no specified content, so it is emptied explicitly. The
      // local copy keeps the running response alive when that response calls GetData and RespProc
      // is assigned anew.
      RespProc = nullptr;
      FServiceClient.Disconnect();
      WorkStep = 0;
      if (response) response(this);
      break;
    }
    default:
      break;
  }
}

// Continues only when this client is the provider's current one and the provider is waiting for
// it; other notifications are ignored, as are those without a provider.
void TParameterTreeData::ServiceClientNotify() {
  const TServiceProvider* provider = FServiceClient.Provider();
  if (provider && provider->CurrentClient() == &FServiceClient && provider->Status() == psWaitClient)
    FServiceClient.Continue();
}

void TParameterTreeData::UpdateParameters() {
  try {
    FParameterService->PrepareUpdate(&FServiceClient);
    // Only parameters without a valid value are requested, the rest keep the value they hold. A
    // UPID the service no longer finds is passed over.
    for (const auto& entry : FDataList)
      if (TParameter* node = FParameterService->FindParameter(entry->FUPID); node && !node->GetValid())
        node->Update(&FServiceClient);
    // The end may be told within ExecuteUpdate: the wait comes first.
    FServiceClient.Wait(csNoTimeout);
    FParameterService->ExecuteUpdate(&FServiceClient);
  } catch (const std::exception& e) {
    throw Exception(e.what());
  }
  WorkStep = 1;
}

void TParameterTreeData::ReadParameterData() {
  FFailure.clear();
  for (const auto& entry : FDataList) {
    TParameter* node = FParameterService->FindParameter(entry->FUPID);
    // Such an entry keeps its initial empty texts and does not count as a failure; only an
    // exception from a getter does.
    if (!node || !node->GetValid()) continue;
    try {
      const AnsiString mode = node->IsUInt64() || node->IsSInt64() ? "HEX" : "SCALED";
      TValueRec value;
      // For a safety parameter the new value is taken, and FDefault stays empty.
      if (node->IsSafetyParameter()) {
        node->GetScaledNewValue(value, usSI, mode);
        entry->FData = Text(value);
      } else {
        node->GetScaledValue(value, usSI, mode);
        entry->FData = Text(value);
        node->GetDefaultStr(value, usSI, mode);
        entry->FDefault = Text(value);
      }
      // Other kinds of parameter keep empty limits and a UUID of -1.
      if (auto* integer = dynamic_cast<TGenericIntParameter*>(node)) {
        integer->GetMinValueStr(value, usSI, mode);
        entry->FMin = Text(value);
        integer->GetMaxValueStr(value, usSI, mode);
        entry->FMax = Text(value);
        entry->FUUID = integer->UUID();
      }
      entry->FAttribute = node->AddrUsage();
    } catch (const std::exception& e) {
      // A set with a value missing is no snapshot of the class: the whole save fails.
      FFailure = Format("Parameter '%s' (UPID %4.4Xh) could not be saved: %s", node->GetPath(), entry->FUPID,
                        AnsiString(e.what()));
      ShowMessage(AnsiToWide(FFailure));
      // Entries after the failing one are not read and keep their empty texts.
      break;
    }
  }
  // Reached after a failure too, so the response runs either way and has to look at Failure() to
  // tell the two apart.
  FState = stReady;
}

// ---- The dictionary form and files ----

void TParameterTreeData::WriteToDict(TSLDictionary* ADict) const {
  auto array = MakeRef<TSLArray>();
  for (const auto& entry : FDataList) {
    if (entry->FUPID > MaxEntryUPID) continue;
    const TRef<TSLDictionary> record = NewRecord();
    // Device UPIDs can differ between drives, so the stored number is the master one. If master
    // 2048 has device UPID 300, "300" is stored as "2048", and ReadRecord turns it into the
    // destination's own number. FData itself is not changed.
    const AnsiString data =
        UPIDValued(FParameterService, entry->FUPID) ? MasterUPIDText(FParameterService, entry->FData) : entry->FData;
    record->SetIntWithName(u"Attribute", entry->FAttribute);
    record->SetStrWithName(u"Caption", AnsiToWide(entry->FCaption));
    record->SetStrWithName(u"Data", AnsiToWide(data));
    record->SetStrWithName(u"Default", AnsiToWide(entry->FDefault));
    record->SetStrWithName(u"Max", AnsiToWide(entry->FMax));
    record->SetStrWithName(u"Min", AnsiToWide(entry->FMin));
    record->SetIntWithName(u"UPID", entry->FUPID);
    record->SetIntWithName(u"UUID", entry->FUUID);
    array->AddObject(record.get());
  }
  auto set = MakeRef<TSLDictionary>();
  set->SetObjWithName(u"DataArray", array.get());
  set->SetStrWithName(u"TreeName", AnsiToWide(FTreeName));
  // A set stored earlier under this key is removed first, so saving twice into one dictionary
  // leaves just the latest.
  if (ADict->NameExists(u"ParameterTreeData")) ADict->RemoveObject(u"ParameterTreeData");
  ADict->SetObjWithName(u"ParameterTreeData", set.get());
}

// Service is the destination: its parameters decide which entries are UPID-valued and which device
// numbers they get. The set must be ready, or Clear raises.
void TParameterTreeData::ReadFromDict(TParameterService* Service, const TSLDictionary* ADict) {
  FParameterService = Service;
  const auto& set = *CheckedCast<TSLDictionary>(ADict->GetObjWithName(u"ParameterTreeData"));
  const AnsiString tree = WideToAnsi(set.GetStrWithName(u"TreeName"));
  const auto& array = *CheckedCast<TSLArray>(set.GetObjWithName(u"DataArray"));
  // Comes after the lookups above, so an exception there leaves the old entries in place. One from
  // a record below leaves the set partly filled.
  Clear();
  for (int i = 0; i < array.GetCount(); ++i) {
    try {
      ReadRecord(*CheckedCast<TSLDictionary>(array.GetObjAtIndex(i)), tree);
    } catch (const std::exception& e) {
      // Counted from 1: a failure at index 2 reads "entry 3: ...".
      throw Exception(Format("entry %d: %s", i + 1, AnsiString(e.what())));
    }
  }
}

void TParameterTreeData::ReadRecord(const TSLDictionary& Record, const AnsiString& Tree) {
  // Appended before its texts are read, so a record that raises leaves its unfinished item as the
  // last entry.
  TParameterDataItem& entry = AddParameter(CheckedIntWithName<std::int32_t>(Record, u"UPID"), Tree);
  entry.FCaption = WideToAnsi(Record.GetStrWithName(u"Caption"));
  entry.FData = WideToAnsi(Record.GetStrWithName(u"Data"));
  // "***": the source had no value to read, which the write passes over; it names no UPID.
  if (UPIDValued(FParameterService, entry.FUPID) && entry.FData != "***") {
    if (!TryParseWhole<std::int32_t>(entry.FData)) throw EConvertError("'" + entry.FData + "' is not a number");
    AnsiString device;
    // With master 2048 at device UPID 300 in the destination, "2048" becomes "300". If nothing
    // there has it, the data becomes "0" and the flag is set, which tells it from a stored "0",
    // whose flag stays false.
    entry.FUnresolvedUPID = !DeviceUPIDText(FParameterService, entry.FData, device);
    entry.FData = entry.FUnresolvedUPID ? "0" : device;
  }
  entry.FDefault = WideToAnsi(Record.GetStrWithName(u"Default"));
  entry.FMin = WideToAnsi(Record.GetStrWithName(u"Min"));
  entry.FMax = WideToAnsi(Record.GetStrWithName(u"Max"));
  entry.FAttribute = CheckedIntWithName<std::int32_t>(Record, u"Attribute");
  entry.FUUID = CheckedIntWithName<std::int32_t>(Record, u"UUID");
  // Data that does not parse as a 16-bit number, "***" for one, leaves FUnitSystem unset, as Clear
  // made it.
  if (const auto system = TryParseWhole<std::uint16_t>(entry.FData); system && entry.FUPID == UnitSystemUPID)
    FUnitSystem = *system;
}

void TParameterTreeData::SaveToFile(const AnsiString& FileName) const {
  auto dict = MakeRef<TSLDictionary>();
  WriteToDict(dict.get());
  const TRef<TSLStorageObject> file(TheStorageManager().CreateObject(FileName));
  file->SetData(dict.get());
  file->Write();
}

void TParameterTreeData::LoadFromFile(const AnsiString& FileName, TParameterService* Service) {
  const TRef<TSLStorageObject> file(TheStorageManager().GetObject(FileName));
  // The items receive converted copies of the texts, so the set needs neither the file object nor
  // its dictionary afterwards.
  ReadFromDict(Service, CheckedCast<TSLDictionary>(file->GetData()));
}

// Needs a service, set by GetData, PutData or ReadFromDict; after Abandon there is none until one
// of them runs again.
bool TParameterTreeData::DeviceOffline() const { return FParameterService->Device()->DeviceType() == dtOffline; }

}  // namespace vt
