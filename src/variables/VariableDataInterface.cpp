// The data interface "Variables"; see VariableDataInterface.h.
#include "variables/VariableDataInterface.h"

#include <functional>

#include "devices/ModelTree.h"
#include "platform/Exceptions.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/tasks/ExecuteControls.h"
#include "runtime/tasks/Services.h"
#include "sl/values/Arrays.h"
#include "sl/values/CheckedInt.h"
#include "variables/VariableItem.h"
#include "variables/VariableLimits.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// Saves the variable sections as data items and loads them back, finding a section by its caption,
// which is also the item's name. Execute receives each command; a load clears the prepared names
// at dcBegin, checks each item's name at dcPrepareImport and stores values at dcPutData. An import
// takes two steps: the first requests a client of the provider and waits, and ExecuteSetData,
// called with that client, lets the control continue. The second step then loads the records and
// gives the client back. TemporaryClient and WaitingExecCtrl carry the state between the two
// steps.
constexpr char16_t VariablesType[] = u"Variables";
constexpr std::uint16_t VariablesVersion = 1;

// Searches depth first and stops at the first valid variable, so one read value at any depth is
// enough.
bool HoldsReadVariable(const TDirItem& Dir) {
  for (int i = 0; i < Dir.GetCount(); ++i)
    if (Dir.GetVarItem(i)->GetValid()) return true;
  for (int i = 0; i < Dir.GetDirCount(); ++i)
    if (HoldsReadVariable(*Dir.GetDirItem(i))) return true;
  return false;
}

// The record of a variable as a configuration keeps it, named by its caption.
void AddRecord(TSLArray& Array, const TVarItem& Item) {
  // ImportRecords takes the caption of a user's variable from this "Name" key, so it has to be
  // written beside the record's own keys.
  TRef<TSLDictionary> record = Item.GetConfig();
  record->SetStrWithName(u"Name", AnsiToWide(Item.FCaption));
  Array.AddObject(record.get());
}

// Leaves out Dir's own variables, which the caller asks for first. Each section is asked before
// the ones below it, and the first match ends the search.
TVarItem* FindBelow(const TDirItem& Dir, std::int32_t UPID) {
  for (int i = 0; i < Dir.GetDirCount(); ++i) {
    const TDirItem& sub = *Dir.GetDirItem(i);
    if (TVarItem* item = sub.FindVarWithDeviceUpid(UPID)) return item;
    if (TVarItem* item = FindBelow(sub, UPID)) return item;
  }
  return nullptr;
}

}  // namespace

AnsiString TVariableDataInterface::GetTypeName(int AIndex) const {
  if (AIndex != 0) throw Exception("index out of bounds");
  return WideToAnsi(VariablesType);
}

std::vector<TDirItem*> TVariableDataInterface::ExportableSections() const {
  std::vector<TDirItem*> sections;
  for (int i = 0; i < FOwner->DirCount(); ++i) {
    TDirItem* dir = FOwner->GetDirItem(i);
    // A section read below its top counts too: its values are what a read-all saves.
    const bool keep = dir->FUserDefined ? dir->GetCount() > 0
                                        : (dir->FPermission & FOwner->GetPermissionRead()) && HoldsReadVariable(*dir);
    if (keep) sections.push_back(dir);
  }
  return sections;
}

int TVariableDataInterface::GetDataCount() const { return static_cast<int>(ExportableSections().size()); }

void TVariableDataInterface::GetDataInfo(int AIndex, TDataItem* ADataItem) {
  // The list is built anew on each call, so an index counts only while the set of sections stays
  // as it was.
  const std::vector<TDirItem*> sections = ExportableSections();
  if (AIndex < 0 || AIndex >= static_cast<int>(sections.size())) throw Exception("index out of bounds");
  ADataItem->SetTypeName(VariablesType);
  ADataItem->SetVersion(VariablesVersion);
  // Export and ImportRecords look the section up by this name.
  ADataItem->SetDataName(AnsiToWide(sections[static_cast<std::size_t>(AIndex)]->FCaption));
  ADataItem->SetDataPath(VariablesType);
}

void TVariableDataInterface::Execute(TExecuteControl* ExecCtrl) {
  auto* item = static_cast<TDataItem*>(ExecCtrl->Data());
  switch (ExecCtrl->Command()) {
    // Export and Import set the status themselves, so they return past the SetStatus(0) below;
    // reaching it would end their first step as finished.
    case dcGetData: return Export(*ExecCtrl, *item);
    case dcPutData: return Import(*ExecCtrl, *item);
    case dcPrepareImport: PrepareImport(*item); break;
    case dcBegin:
      // One load says once that it cut a string.
      ApplicationState().ConfigTooLongString = false;
      FPreparedNames.clear();
      break;
    case dcEnd: FPreparedNames.clear(); break;
    default: break;
  }
  ExecCtrl->SetStatus(0);
}

// Only checks; ImportRecords makes the section later. The set of names has to be emptied at
// dcBegin, or names from an earlier load would count as duplicates.
void TVariableDataInterface::PrepareImport(const TDataItem& Item) {
  const AnsiString name = WideToAnsi(Item.GetDataName());
  // A second item of one name would load into the first's section.
  if (!FPreparedNames.insert(name).second) FOwner->RaiseDirExists(name);
  // The user's section an item makes must be one that can be made.
  if (!FOwner->FindDirWithCaption(name)) FOwner->CheckNewDir(name, name, true);
}

// Dir's own variables are not added; Export stores them itself before the call. With sections A
// (holding A1) and B below Dir, the order is A, A1, B.
void TVariableDataInterface::AddAllVarsToArray(TSLArray& Array, const TDirItem& Dir) const {
  for (int i = 0; i < Dir.GetDirCount(); ++i) {
    const TDirItem& sub = *Dir.GetDirItem(i);
    for (int k = 0; k < sub.GetCount(); ++k)
      if (sub.GetVarItem(k)->GetValid()) AddRecord(Array, *sub.GetVarItem(k));
    AddAllVarsToArray(Array, sub);
  }
}

void TVariableDataInterface::Export(TExecuteControl& Control, TDataItem& Item) const {
  // The first call only moves the status from 0 to 1; the records are written in the second.
  if (Control.Status() == 0) return Control.SetStatus(1);
  TRef<TSLArray> items = MakeRef<TSLArray>();
  Item.DataDict()->SetObjWithName(u"Items", items.get());
  // A section deleted since the items were listed is kept empty.
  if (const TDirItem* dir = FOwner->FindDirWithCaption(WideToAnsi(Item.GetDataName()))) {
    for (int i = 0; i < dir->GetCount(); ++i)
      if (dir->FUserDefined || dir->GetVarItem(i)->GetValid()) AddRecord(*items, *dir->GetVarItem(i));
    // Below the top only valid variables are stored, even in a user's section, whose own variables
    // are stored unread too.
    AddAllVarsToArray(*items, *dir);
  }
  Control.SetStatus(0);
}

void TVariableDataInterface::Import(TExecuteControl& Control, TDataItem& Item) {
  if (Control.Status() == 0) {
    // The step that loads waits until the service's provider is held for it.
    TemporaryClient = FOwner->Provider().RequestClient([this](TServiceClient* Client) { ExecuteSetData(Client); });
    // ExecuteSetData continues this control; while the pointer is null it gives its client back at
    // once.
    WaitingExecCtrl = &Control;
    Control.Wait(this);
    return Control.SetStatus(1);
  }
  // The destructor runs after a normal load and when a record raises, so in both cases the client
  // is released and the status returns to 0.
  struct TRelease {
    TVariableDataInterface& Self;
    TExecuteControl& Control;
    ~TRelease() {
      if (Self.TemporaryClient) std::exchange(Self.TemporaryClient, nullptr)->Release();
      Self.WaitingExecCtrl = nullptr;
      Control.SetStatus(0);
    }
  } release{*this, Control};
  ImportRecords(Item);
}

void TVariableDataInterface::ImportRecords(TDataItem& Item) {
  // Encloses the whole load, around the brackets that SetDataCache opens for single variables.
  TUpdateBracket<TServiceProvider> bracket(&FOwner->Provider());
  const AnsiString name = WideToAnsi(Item.GetDataName());
  TDirItem* dir = FOwner->FindDirWithCaption(name);
  // A user's section is emptied so that its old variables do not stay beside the loaded ones. A
  // drive's section keeps its variables and only takes values.
  if (!dir)
    dir = FOwner->CreateDir(name, name, UserSectionPermission, true, 1);
  else if (dir->FUserDefined)
    dir->Clear();
  const auto* records = CheckedCast<TSLArray>(Item.DataDict()->GetObjWithName(u"Items"));
  for (int i = 0; i < records->GetCount(); ++i) {
    const auto& record = *CheckedCast<TSLNamedCollection>(records->GetObjAtIndex(i));
    // WriteAddressing gives a memory variable an "Address" and no "UPID", so its record keeps the
    // template's -1. That is how a memory variable is told from a drive variable below.
    const auto upid = CheckedIntWithName<std::int32_t>(record, u"UPID");
    if (dir->FUserDefined) {
      const AnsiString caption = WideToAnsi(record.GetStrWithName(u"Name"));
      const AnsiString type = WideToAnsi(record.GetStrWithName(u"VarType"));
      dir->CreateVar(caption, caption, type, -1, upid == -1 ? vstMemory : vstDrive)->SetConfig(record);
      continue;
    }
    // Matches the device UPID, the one WriteAddressing stores. A record whose UPID is found
    // neither here nor below is passed over.
    TVarItem* item = dir->FindVarWithDeviceUpid(upid);
    if (!item) item = FindBelow(*dir, upid);
    if (item && record.NameExists(u"Data")) item->SetDataCache(WideToAnsi(record.GetStrWithName(u"Data")));
  }
}

void TVariableDataInterface::ExecuteSetData(TServiceClient* Client) {
  // With no import waiting any more, the client goes straight back and the provider is not held.
  if (!WaitingExecCtrl) return Client->Release();
  WaitingExecCtrl->Continue(this);
  // The service stays the import's until its step has run.
  Client->Wait(csNoTimeout);
}

}  // namespace vt
