// The variable service: start-up, the section tree, its look-ups, searches and jobs; see
// VariableService.h. The passes are in VariableRequests.cpp.
#include "variables/VariableService.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkActor.h"
#include "devices/Device.h"
#include "devices/ModelTree.h"
#include "devices/services/ModuleService.h"
#include "devices/services/MultiValueReader.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/diagnostics/DebugLog.h"
#include "sl/values/Arrays.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Record.h"
#include "variables/EnumVariables.h"
#include "variables/VariableDataInterface.h"
#include "variables/VariableItem.h"
#include "variables/VariableLimits.h"
#include "variables/VariableManager.h"
#include "variables/VariableSection.h"

namespace vt {

namespace {

// While stopped, the service asks whether each of these exists; while starting, it waits until
// each has started.
constexpr std::array<const char*, 4> RequiredServices = {"TalkService", "ModuleService", "UnitService",
                                                         "ParameterService"};

constexpr std::array<const char*, 5> SectionTypes = {"DIRECTORY", "CAPDIR", "RADIODIR16", "RADIODIR8",
                                                     "RADIODIRBIT"};

// A record whose type is in none of these lists is skipped without a message.
constexpr std::array<const char*, 17> VariableTypes = {
    "UINT8", "SINT8",        "UINT16",        "SINT16",   "UINT32",    "SINT32",    "UINT48", "SINT48", "UINT64",
    "SINT64", "BOOL", "FLOATIEEE754", "DOUBLEIEEE754", "ENUMDIR8", "ENUMDIR16", "ENUMDIR32", "STRING"};

// The enumerations and their children by width: 8, 16, 32 bits.
constexpr std::array<const char*, 3> EnumDirTypes = {"ENUMDIR8", "ENUMDIR16", "ENUMDIR32"};
// The position is the width index shared with EnumDirTypes and FLastEnum: ENUMCHILD16 at 1 joins
// the ENUMDIR16 kept in FLastEnum[1].
constexpr std::array<const char*, 3> EnumChildTypes = {"ENUMCHILD8", "ENUMCHILD16", "ENUMCHILD32"};

template <std::size_t N>
int IndexIn(const AnsiString& Upper, const std::array<const char*, N>& Names) {
  for (std::size_t i = 0; i < N; ++i)
    if (Upper == Names[i]) return static_cast<int>(i);
  return -1;
}

struct TLevelMasks {
  std::int32_t Level;
  std::uint8_t Read, Write;
};

// The masks of a user level: USER 3, SERVICE 7, DEVELOPER 15; any other reads what
// everybody reads and writes nothing.
TLevelMasks MasksOf(std::int32_t Level) {
  constexpr TLevelMasks masks[] = {{3, VarReadMaskUser, VarWriteMaskUser},
                                   {7, VarReadMaskService, VarWriteMaskService},
                                   {15, VarReadMaskDeveloper, VarWriteMaskDeveloper}};
  // Levels match exactly and are not ranges: level 5 falls through to the guest masks, just as 0
  // does.
  for (const TLevelMasks& m : masks)
    if (m.Level == Level) return m;
  return {Level, VarReadMaskGuest, VarWriteMaskGuest};
}

// The search goes depth first: a section's own variables come before those of its subsections, and
// the first match ends it.
TVarItem* FindInSection(const TDirItem& Dir, std::int32_t UPID) {
  if (TVarItem* item = Dir.FindVarWithDeviceUpid(UPID)) return item;
  for (int i = 0; i < Dir.GetDirCount(); ++i)
    if (TVarItem* item = FindInSection(*Dir.GetDirItem(i), UPID)) return item;
  return nullptr;
}

void VisitFrom(TDirItem& Dir, const std::function<void(TDirItem&)>& Visit) {
  Visit(Dir);
  for (int i = 0; i < Dir.GetDirCount(); ++i) VisitFrom(*Dir.GetDirItem(i), Visit);
}

bool CaptionHolds(const TVarItem& Item, const AnsiString& UpperText) {
  return UpperCaseAnsi(Item.FCaption).find(UpperText) != AnsiString::npos;
}

TSaveAllRun* TheSaveAllRun = nullptr;

}  // namespace

void SetSaveAllRun(TSaveAllRun* Run) { TheSaveAllRun = Run; }
TSaveAllRun* SaveAllRun() { return TheSaveAllRun; }

TVariableService::TVariableService(TDevice* AOwner, TSLDictionary* AProfDict)
    : TDeviceService(AOwner, AProfDict), FServiceProvider(this, "Variable Service") {
  // The handlers are in place before the client is connected and the retry task started, so
  // neither finds one missing.
  FServiceProvider.OnUpdateDone = [this](TServiceProvider*) { ProviderUpdateDone(); };
  FServiceProvider.OnExecuteJob = [this](TServiceJob* Job, bool&) { ProviderExecuteJob(Job->InfoTag, Job->InfoStr); };
  FInternalClient.OnExecute = [this](TServiceClient*) { InternalClientExecute(); };
  FInternalClient.Connect(&FServiceProvider);
  FModel = AOwner->Model()->Owner()->NewItem(TModelData(static_cast<TDeviceService*>(this)));
  FModel->SetCaption(FCaption);
  FModel->SetImageIndex(VariableServiceImage);
  FModel->SetVisible(AProfDict && AProfDict->NameExists(u"Visible") && AProfDict->GetBoolWithName(u"Visible"));
  if (VariableManager()) FModel->View = VariableManager()->FDirModelView;
  FOwner->Model()->AddChild(FModel);
  FMinWritePermission = VariableMinWriteLevel;
  FDataInterface = std::make_unique<TVariableDataInterface>(this);
  FDataInterface->SetCaption("Variables");
  FDataInterface->SetImageIndex(FModel->ImageIndex());
  FReadMultValue = std::make_unique<TReadMultValue>(this, AOwner);
  FRetryTask = std::make_unique<TMxTask>("VariableService.RetryTask");
  FRetryTask->OnExecute = [this](TMxTask* Task) { RetryStep(Task); };
  FRetryTask->Start();
}

TVariableService::~TVariableService() {
  // The retry task goes first, because its step uses FInternalClient. The reader goes before the
  // sections: SectionFreed tests the pointer, so sections freed below find no reader to tell.
  FRetryTask.reset();
  FReadMultValue.reset();
  if (FActor) {
    // The handler captures this service; an answer arriving later must not call it.
    FActor->OnResponse = nullptr;
    // A busy actor still waits for its answer: it is freed here instead.
    if (TalkClient() && !FActor->IsBusy()) TalkClient()->PutActor(FActor);
  }
  {
    TUpdateBracket<TServiceProvider> bracket(&FServiceProvider);
    // The sections are freed while FModel is still held, since the destructor of each top section
    // takes its node out of it.
    ClearDirs();
  }
  if (TModelItem* parent = FModel->Parent()) parent->RemoveChild(FModel);
  FModel->Release();
}

// Starting takes several calls. The one made while stopped only checks that the needed services
// exist; those made while starting return until all of them have started, and then one builds the
// tree. In any other state a call does nothing.
void TVariableService::StartUp(bool& Wait) {
  if (FServiceStatus == dsStopped) {
    for (const char* name : RequiredServices)
      if (!FOwner->ServiceExists(name)) {
        LogError("couldn't start variable service: a required device service is missing");
        SetServiceStatus(dsError);
        return;
      }
    SetServiceStatus(dsStarting);
    return;
  }
  if (FServiceStatus != dsStarting) return;
  FShutDownRequest = false;
  try {
    if (FOwner->GetService("ModuleService")->ServiceStatus() == dsStarted) {
      // Whether the service is active is settled as soon as the module service has started, before
      // waiting for the others; a disabled service builds no tree.
      const auto* activity = FOwner->Sibling<TServiceActivity>("ModuleService");
      if (activity && !activity->IsServiceActive(FName, true)) {
        SetServiceStatus(dsDisabled);
        FModel->Hide();
        return;
      }
      if (!GetHasReadPermission() && !GetHasWritePermission()) FModel->Hide();
    }
    for (const char* name : RequiredServices)
      if (FOwner->GetService(name)->ServiceStatus() != dsStarted) return;
    if (auto* modules = FOwner->Sibling<TModuleService>("ModuleService")) {
      bool registered = false;
      // A restart comes through here again; the scan keeps the interface from being registered
      // twice.
      for (int i = 0; i < modules->GetInterfaceCount(); ++i)
        registered |= modules->GetInterface(i) == FDataInterface.get();
      if (!registered) modules->RegisterDataInterface(FDataInterface.get());
    }
    LoadVariableFromTrees();
    // This has to follow the loading, because UPIDReference looks for variables in the tree just
    // built.
    ReplaceMasterUPID();
    SetServiceStatus(dsStarted);
  } catch (const Exception& e) {
    SetServiceStatus(dsError);
    ShowMessage(Utf8ToWide(e.Message()));
  }
}

void TVariableService::ShutDown(bool& Wait) {
  if (FStatus != stReady) {
    // The pass's end stops the service.
    Wait = true;
    // InternalClientExecute sees the flag once the pass has ended and sets the stopped status
    // itself; StartUp clears a flag left over.
    FShutDownRequest = true;
    return;
  }
  Wait = false;
  SetServiceStatus(dsStopped);
}

// ---- Building the tree ----

void TVariableService::LoadVariableFromTrees() {
  TModelUpdate treeBracket(FOwner->Model()->Owner());
  TUpdateBracket<TServiceProvider> bracket(&FServiceProvider);
  // A restarted service builds its tree afresh.
  ClearDirs();
  // Making the user-defined section first sets FLastDir before any record is read, so a variable
  // ahead of every described section lands here. CreateDir gets level 1 to place it at the top;
  // its own level is set afterwards.
  TDirItem* user = CreateDir(UserDefinedSection, UserDefinedSection, UserDefinedPermission, true, 1);
  user->FLevel = UserDefinedLevel;
  const auto* modules = FOwner->Sibling<TModuleService>("ModuleService");
  for (int i = 0; modules && i < modules->GetModuleCount(); ++i) {
    const TModuleItem* module = modules->GetModule(i);
    // Modules are read in order up to the first one without data or without a "VariableArray";
    // those behind it are not looked at.
    if (!module->Data() || !LoadVariables(*module->Data(), WideToAnsi(module->Name()))) break;
  }
}

bool TVariableService::LoadVariables(const TSLNamedCollection& Description, const AnsiString& TreeName) {
  if (!Description.NameExists(u"VariableArray")) return false;
  const auto* records = CheckedCast<TSLArray>(Description.GetObjWithName(u"VariableArray"));
  TUpdateBracket<TServiceProvider> bracket(&FServiceProvider);
  // The order of the records matters: a variable joins the section made last, and a child the
  // enumeration of its width made last.
  for (int i = 0; i < records->GetCount(); ++i)
    LoadVariableRecord(*CheckedCast<TSLRecord>(records->GetObjAtIndex(i)), TreeName);
  return true;
}

void TVariableService::LoadVariableRecord(const TSLRecord& Record, const AnsiString& TreeName) {
  const AnsiString caption = WideToAnsi(Record.GetStrWithName(u"Caption"));
  const auto upid = CheckedIntWithName<std::int32_t>(Record, u"UPID");
  const auto level = CheckedIntWithName<std::int32_t>(Record, u"Level");
  const auto appFlags =
      Record.NameExists(u"AppFlags") ? CheckedBitsWithName<std::int32_t>(Record, u"AppFlags") : 0;
  const auto permission = CheckedIntWithName<std::uint8_t>(Record, u"Permission");
  const AnsiString typeName = WideToAnsi(Record.GetTypeName());
  const AnsiString upper = UpperCaseAnsi(typeName);
  if (IndexIn(upper, SectionTypes) >= 0) {
    TDirItem* dir = CreateDir(IntToStr(upid), caption, permission, false, level);
    dir->SetInfoStrings(Record);
    return;
  }
  if (const int width = IndexIn(upper, EnumChildTypes); width >= 0) {
    // A child joins the enumeration of its width made last, in whatever section or
    // module; before any it has nowhere to go.
    auto* enumeration = static_cast<TEnumDirVarItem*>(FLastEnum[width]);
    if (!enumeration) return;
    enumeration->AddChild(caption, CheckedIntWithName<std::int32_t>(Record, u"ChildValue"), permission);
    enumeration->FAppFlags = appFlags;
    return;
  }
  if (IndexIn(upper, VariableTypes) < 0) return;
  TVarItem* item = FLastDir->CreateVar(IntToStr(upid), caption, typeName, -1, vstDrive);
  item->SetConfig(Record);
  item->SetInfoStrings(Record);
  item->FAppFlags = appFlags;
  item->FTreeName = TreeName;
  // The slots must hold nothing but these classes: a later child record casts its slot to
  // TEnumDirVarItem without a test.
  if (const int width = IndexIn(upper, EnumDirTypes); width >= 0) FLastEnum[width] = item;
}

TDirItem* TVariableService::CreateDir(const AnsiString& AName, const AnsiString& ACaption, std::uint8_t APermission,
                                      bool AUserDefined, std::int32_t ALevel) {
  // The check runs before anything is made, so a clash raises with the tree and its nodes
  // unchanged.
  CheckNewDir(AName, ACaption, AUserDefined);
  TUpdateBracket<TServiceProvider> bracket(&FServiceProvider);
  auto dir = std::make_unique<TDirItem>(this, AName, ACaption, APermission, AUserDefined);
  dir->FLevel = ALevel;
  // One permission bit in common with the user's read mask is enough to show the node. A section
  // with a hidden node still exists and is still found by the look-ups.
  dir->Model()->SetVisible((GetPermissionRead() & APermission) != 0);
  if (VariableManager()) dir->Model()->View = VariableManager()->FVarModelView;
  TDirItem* parent = nullptr;
  if (FLastDir && ALevel > 1) {
    // Level n goes below the nearest earlier section of level n - 1: from the last
    // section, as many steps up as its depth exceeds n - 1.
    int depth = 1;
    // Depth counts from 1 at the top and follows the parents, not FLevel, which can differ from
    // the real nesting, as it may for the user-defined section.
    for (const TDirItem* up = FLastDir->FParent; up; up = up->FParent) ++depth;
    parent = FLastDir;
    // With the last section at depth 3, level 4 takes no step and goes below it, level 3 takes one
    // and becomes its sibling, level 2 takes two. Level 6 gives -2, so again no step: a skipped
    // level still nests just one deeper.
    for (int step = 0; step < depth - ALevel + 1 && parent; ++step) parent = parent->FParent;
  }
  TDirItem* result = dir.get();
  if (parent) {
    parent->AddDir(std::move(dir));
  } else {
    FModel->AddChild(result->Model());
    FDirList.push_back(std::move(dir));
  }
  FLastDir = result;
  AddChangeInfo(vciDirChange);
  return result;
}

void TVariableService::CheckNewDir(const AnsiString& AName, const AnsiString& ACaption, bool AUserDefined) const {
  const bool nameTaken = DirExists(AName);
  // The name has to be free for every new section, the caption only for a user-defined one. Where
  // both clash, the message gives the name.
  if (nameTaken || (AUserDefined && FindDirWithCaption(ACaption))) RaiseDirExists(nameTaken ? AName : ACaption);
}

void TVariableService::RaiseDirExists(const AnsiString& AName) const {
  throw Exception(Format("%s.CreateDir: variable section with name '%s' allready exists", ClassName(), AName));
}

void TVariableService::DeleteDir(const AnsiString& AName) {
  // Delete only marks the section, which is freed after the notification. An unknown name does
  // nothing.
  if (TDirItem* dir = FindDir(AName)) dir->Delete();
}

void TVariableService::ClearDirs() {
  FDirList.clear();
  // These pointers led into the sections just freed, so they must be reset together with the list.
  FLastDir = nullptr;
  FLastEnum[0] = FLastEnum[1] = FLastEnum[2] = nullptr;
  FSearchedVariable = nullptr;
}

void TVariableService::ReplaceMasterUPID() {
  const auto reference = [this](std::int32_t UPID) { return UPIDReference(UPID); };
  if (auto* parameters = FOwner->Sibling<TParameterService>("ParameterService"))
    parameters->ReplaceMasterUPID(reference);
  ForEachSection([&](TDirItem& Dir) {
    for (int i = 0; i < Dir.GetCount(); ++i)
      TParameterService::ReplaceMasterUPID(Dir.GetVarItem(i)->PropList(), reference);
  });
}

std::optional<AnsiString> TVariableService::UPIDReference(std::int32_t UPID) const {
  const auto* parameters = FOwner->Sibling<TParameterService>("ParameterService");
  // A parameter with this UPID takes precedence over a variable; with neither, the caller gets
  // nullopt.
  if (auto named = parameters ? parameters->UPIDReference(UPID) : std::nullopt) return named;
  if (const TVarItem* named = FindVariable(IntToStr(UPID)))
    return named->GetStrVarProp(VarPropUPID) + " (" + named->FCaption + ")";
  return std::nullopt;
}

// ---- Look-ups ----

TDirItem* TVariableService::FindDir(const AnsiString& AName) const {
  // The search reaches the top sections and their direct subsections; a section nested deeper is
  // not found.
  for (const auto& dir : FDirList) {
    if (dir->FName == AName) return dir.get();
    for (int i = 0; i < dir->GetDirCount(); ++i)
      if (dir->GetDirItem(i)->FName == AName) return dir->GetDirItem(i);
  }
  return nullptr;
}

TDirItem* TVariableService::FindDirWithCaption(const AnsiString& ACaption) const {
  for (const auto& dir : FDirList)
    if (dir->FCaption == ACaption) return dir.get();
  return nullptr;
}

TVarItem* TVariableService::FindVariable(const AnsiString& AName) const {
  // Only variables directly in top sections are searched, unlike in FindVarWithDeviceUPID, which
  // descends to every depth.
  for (const auto& dir : FDirList)
    if (TVarItem* item = dir->FindVar(AName)) return item;
  return nullptr;
}

TVarItem* TVariableService::FindVarWithDeviceUPID(std::int32_t UPID) const {
  for (const auto& dir : FDirList)
    if (TVarItem* item = FindInSection(*dir, UPID)) return item;
  return nullptr;
}

namespace {

// Where a search starts: the top section of AVar and AVar's place in its section (0
// where either is not found).
std::pair<int, int> SearchStart(const std::vector<std::unique_ptr<TDirItem>>& Dirs, const TVarItem* AVar) {
  int dir = 0, index = 0;
  for (int i = 0; i < static_cast<int>(Dirs.size()); ++i)
    if (Dirs[static_cast<std::size_t>(i)].get() == AVar->Parent()) dir = i;
  const TDirItem* section = AVar->Parent();
  for (int i = 0; section && i < section->GetCount(); ++i)
    if (section->GetVarItem(i) == AVar) index = i;
  return {dir, index};
}

}  // namespace

TVarItem* TVariableService::FindNextWithCaption(const TVarItem* AVar, const AnsiString& AText) const {
  const AnsiString text = UpperCaseAnsi(AText);
  // The search starts after from. AVar at place 4 of section 1 means place 5 onwards there, then
  // section 2 from 0; without AVar, -1 makes it begin at 0. It does not wrap round and does not
  // enter subsections.
  auto [dir, from] = AVar ? SearchStart(FDirList, AVar) : std::pair{0, -1};
  for (; dir < DirCount(); ++dir, from = -1) {
    const TDirItem& section = *FDirList[static_cast<std::size_t>(dir)];
    for (int i = from + 1; i < section.GetCount(); ++i)
      if (CaptionHolds(*section.GetVarItem(i), text)) return section.GetVarItem(i);
  }
  return nullptr;
}

TVarItem* TVariableService::FindPreviousWithCaption(const TVarItem* AVar, const AnsiString& AText) const {
  const AnsiString text = UpperCaseAnsi(AText);
  constexpr int FromLast = std::numeric_limits<int>::max();
  auto [dir, from] = AVar ? SearchStart(FDirList, AVar) : std::pair{DirCount() - 1, FromLast};
  for (; dir >= 0; --dir, from = FromLast) {
    const TDirItem& section = *FDirList[static_cast<std::size_t>(dir)];
    // The place in from is left out: 4 starts at 3. FromLast is cut to the section's count, so a
    // section of 6 starts at 5. With no sections and no AVar, dir begins at -1 and the loop does
    // not run.
    for (int i = std::min(from, section.GetCount()) - 1; i >= 0; --i)
      if (CaptionHolds(*section.GetVarItem(i), text)) return section.GetVarItem(i);
  }
  return nullptr;
}

void TVariableService::ForEachSection(const std::function<void(TDirItem&)>& Visit) const {
  // Visit must not add or remove top sections, as the loop holds iterators into FDirList.
  for (const auto& dir : FDirList) VisitFrom(*dir, Visit);
}

TDirItem* TVariableService::GetDirItem(int Index) const {
  if (Index < 0 || Index >= DirCount())
    throw Exception(Format("%s.GetDirItem: index (%d) out of bounds (%d)", ClassName(), Index, DirCount()));
  return FDirList[static_cast<std::size_t>(Index)].get();
}

std::uint8_t TVariableService::GetPermissionRead() const { return MasksOf(FOwner->GetUserPermission()).Read; }

std::uint8_t TVariableService::GetPermissionWrite() const { return MasksOf(FOwner->GetUserPermission()).Write; }

// ---- What a configuration save reads ----

bool TVariableService::RequestVariableRead(const AnsiString& Name) {
  TVarItem* item = FindVariable(Name);
  if (item) item->RequestRead();
  return item != nullptr;
}

AnsiString TVariableService::SectionOfVariable(const AnsiString& Name) const {
  const TVarItem* item = FindVariable(Name);
  return item ? item->Parent()->FCaption : AnsiString();
}

// ---- The multi-value reader ----

void TVariableService::SetWaitforDestroy() {
  if (FReadMultValue) FReadMultValue->SetWaitforDestroy();
}

// The other places in the service that use FReadMultValue test it for null, so the service goes on
// without a reader.
void TVariableService::DestroyMultiRead() { FReadMultValue.reset(); }

// ---- The provider ----

void TVariableService::ProviderUpdateDone() {
  // Clients are told first, while the marks and the deleted objects are still there to read.
  // Freeing, clearing the marks and resetting FChangeInfo follow; in another order clients would
  // miss a change or look for a section already freed.
  NotifyClients();
  bool freed = false;
  // Walking backwards lets erase run inside the loop: it returns the place behind the removed
  // section, and the next --it steps to the one before. Of three sections with the middle one
  // deleted, places 2, 1 and 0 are each looked at once.
  for (auto it = FDirList.end(); it != FDirList.begin();) {
    --it;
    if (!(*it)->CheckFlag(dfDeleted)) continue;
    it = FDirList.erase(it);
    freed = true;
  }
  for (const auto& dir : FDirList) dir->UpdateDone();
  // The nesting anchor may have gone with a section.
  if (freed) FLastDir = nullptr;
  FChangeInfo = 0;
}

void TVariableService::SectionFreed(const TDirItem* Dir) {
  if (FReadMultValue) FReadMultValue->Forget(Dir);
}

void TVariableService::ProviderExecuteJob(std::int32_t InfoTag, const AnsiString& InfoStr) {
  // The text is the section's name for a deletion and both name and caption for a creation, which
  // therefore raises when either is taken.
  if (InfoTag == 1)
    DeleteDir(InfoStr);
  else if (InfoTag == 2)
    CreateDir(InfoStr, InfoStr, UserSectionPermission, true, 1);
  else
    LogWarning("undefined job info tag in TVariableService.ProviderExecuteJob");
}

// ---- Look-ups for the parameters ----

bool TVariableService::MasterOfDeviceUPID(std::int32_t DeviceUPID, std::int32_t& MasterUPID) const {
  const TVarItem* item = FindVarWithDeviceUPID(DeviceUPID);
  // Without a match MasterUPID keeps the caller's value, so the result must be tested before it is
  // used.
  if (item) MasterUPID = item->FMasterUPID;
  return item != nullptr;
}

bool TVariableService::DeviceOfMasterUPID(std::int32_t MasterUPID, std::int32_t& DeviceUPID) const {
  // This goes by the name, the master UPID in decimal, and so covers top sections only;
  // MasterOfDeviceUPID searches every depth.
  const TVarItem* item = FindVariable(IntToStr(MasterUPID));
  if (item) DeviceUPID = item->FDeviceUPID;
  return item != nullptr;
}

const TUnitService* TVariableService::UnitService() const { return FOwner->Sibling<TUnitService>("UnitService"); }

const TParameterService* TVariableService::ParameterService() const {
  return FOwner->Sibling<TParameterService>("ParameterService");
}

const TBasicTalkService* TVariableService::TalkService() const {
  return FOwner->Sibling<TBasicTalkService>("TalkService");
}

}  // namespace vt
