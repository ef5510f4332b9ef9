// The variable service: start-up, the section tree and its look-ups; see
// VariableService.h.
#include "variables/VariableService.h"

#include <algorithm>
#include <array>

#include "devices/Device.h"
#include "devices/ModelTree.h"
#include "devices/SiblingServices.h"
#include "devices/services/ModuleService.h"
#include "parameters/ParameterService.h"
#include "parameters/UnitService.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/DebugLog.h"
#include "sl/values/Arrays.h"
#include "sl/values/Record.h"
#include "variables/VariableItem.h"
#include "variables/VariableLimits.h"
#include "variables/VariableManager.h"
#include "variables/VariableSection.h"

namespace vt {

namespace {

constexpr std::array<const char*, 4> RequiredServices = {"TalkService", "ModuleService", "UnitService",
                                                         "ParameterService"};

constexpr std::array<const char*, 5> SectionTypes = {"DIRECTORY", "CAPDIR", "RADIODIR16", "RADIODIR8",
                                                     "RADIODIRBIT"};

constexpr std::array<const char*, 17> VariableTypes = {
    "UINT8", "SINT8",        "UINT16",        "SINT16",   "UINT32",    "SINT32",    "UINT48", "SINT48", "UINT64",
    "SINT64", "BOOL", "FLOATIEEE754", "DOUBLEIEEE754", "ENUMDIR8", "ENUMDIR16", "ENUMDIR32", "STRING"};

template <std::size_t N>
bool OneOf(const AnsiString& Upper, const std::array<const char*, N>& Names) {
  return std::any_of(Names.begin(), Names.end(), [&](const char* Name) { return Upper == Name; });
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
  for (const TLevelMasks& m : masks)
    if (m.Level == Level) return m;
  return {Level, VarReadMaskGuest, VarWriteMaskGuest};
}

TVarItem* FindInSection(const TDirItem& Dir, std::int32_t UPID) {
  if (TVarItem* item = Dir.FindVarWithDeviceUpid(UPID)) return item;
  for (int i = 0; i < Dir.GetDirCount(); ++i)
    if (TVarItem* item = FindInSection(*Dir.GetDirItem(i), UPID)) return item;
  return nullptr;
}

}  // namespace

TVariableService::TVariableService(TDevice* AOwner, TSLDictionary* AProfDict)
    : TDeviceService(AOwner, AProfDict), FServiceProvider(this, "Variable Service") {
  FModel = AOwner->Model()->Owner()->NewItem(TModelData(static_cast<TDeviceService*>(this)));
  FModel->SetCaption(FCaption);
  FModel->SetImageIndex(VariableServiceImage);
  FModel->SetVisible(AProfDict && AProfDict->NameExists(u"Visible") && AProfDict->GetBoolWithName(u"Visible"));
  FOwner->Model()->AddChild(FModel);
  FMinWritePermission = VariableMinWriteLevel;
}

TVariableService::~TVariableService() {
  {
    TUpdateBracket<TServiceProvider> bracket(&FServiceProvider);
    ClearDirs();
  }
  if (TModelItem* parent = FModel->Parent()) parent->RemoveChild(FModel);
  FModel->Release();
}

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
  try {
    if (FOwner->GetService("ModuleService")->ServiceStatus() == dsStarted) {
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
    LoadVariableFromTrees();
    SetServiceStatus(dsStarted);
  } catch (const Exception& e) {
    SetServiceStatus(dsError);
    ShowMessage(Utf8ToWide(e.Message()));
  }
}

void TVariableService::ShutDown(bool& Wait) { SetServiceStatus(dsStopped); }

// ---- Building the tree ----

void TVariableService::LoadVariableFromTrees() {
  TModelUpdate treeBracket(FOwner->Model()->Owner());
  TUpdateBracket<TServiceProvider> bracket(&FServiceProvider);
  // A restarted service builds its tree afresh.
  ClearDirs();
  TDirItem* user = CreateDir(UserDefinedSection, UserDefinedSection, UserDefinedPermission, true, 1);
  user->FLevel = UserDefinedLevel;
  const auto* modules = FOwner->Sibling<TModuleService>("ModuleService");
  for (int i = 0; modules && i < modules->GetModuleCount(); ++i) {
    const TModuleItem* module = modules->GetModule(i);
    if (!module->Data() || !LoadVariables(*module->Data(), WideToAnsi(module->Name()))) break;
  }
}

bool TVariableService::LoadVariables(const TSLNamedCollection& Description, const AnsiString& TreeName) {
  if (!Description.NameExists(u"VariableArray")) return false;
  const auto* records = CheckedCast<TSLArray>(Description.GetObjWithName(u"VariableArray"));
  TUpdateBracket<TServiceProvider> bracket(&FServiceProvider);
  for (int i = 0; i < records->GetCount(); ++i)
    LoadVariableRecord(*CheckedCast<TSLRecord>(records->GetObjAtIndex(i)), TreeName);
  return true;
}

void TVariableService::LoadVariableRecord(const TSLRecord& Record, const AnsiString& TreeName) {
  const AnsiString caption = WideToAnsi(Record.GetStrWithName(u"Caption"));
  const auto upid = static_cast<std::int32_t>(Record.GetIntWithName(u"UPID"));
  const auto level = static_cast<std::int32_t>(Record.GetIntWithName(u"Level"));
  const auto appFlags =
      Record.NameExists(u"AppFlags") ? static_cast<std::int32_t>(Record.GetIntWithName(u"AppFlags")) : 0;
  const auto permission = static_cast<std::uint8_t>(Record.GetIntWithName(u"Permission"));
  const AnsiString typeName = WideToAnsi(Record.GetTypeName());
  const AnsiString upper = UpperCaseAnsi(typeName);
  if (OneOf(upper, SectionTypes)) {
    CreateDir(IntToStr(upid), caption, permission, false, level);
    return;
  }
  // A type whose item class the program lacks is passed over, so that the variables of
  // the other types stay usable.
  if (!OneOf(upper, VariableTypes) || !VariableManager()->VariableClassExists(typeName)) return;
  TVarItem* item = FLastDir->CreateVar(IntToStr(upid), caption, typeName, -1, vstDrive);
  item->SetConfig(Record);
  item->FAppFlags = appFlags;
  item->FTreeName = TreeName;
}

TDirItem* TVariableService::CreateDir(const AnsiString& AName, const AnsiString& ACaption, std::uint8_t APermission,
                                      bool AUserDefined, std::int32_t ALevel) {
  if (DirExists(AName))
    throw Exception(Format("%s.CreateDir: variable section with name '%s' allready exists", ClassName(), AName));
  TUpdateBracket<TServiceProvider> bracket(&FServiceProvider);
  auto dir = std::make_unique<TDirItem>(this, AName, ACaption, APermission, AUserDefined);
  dir->FLevel = ALevel;
  dir->Model()->SetVisible((GetPermissionRead() & APermission) != 0);
  TDirItem* parent = nullptr;
  if (FLastDir && ALevel > 1) {
    // Level n goes below the nearest earlier section of level n - 1: from the last
    // section, as many steps up as its depth exceeds n - 1.
    int depth = 1;
    for (const TDirItem* up = FLastDir->FParent; up; up = up->FParent) ++depth;
    parent = FLastDir;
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
  return result;
}

void TVariableService::ClearDirs() {
  FDirList.clear();
  FLastDir = nullptr;
}

// ---- Look-ups ----

TDirItem* TVariableService::FindDir(const AnsiString& AName) const {
  for (const auto& dir : FDirList) {
    if (dir->FName == AName) return dir.get();
    for (int i = 0; i < dir->GetDirCount(); ++i)
      if (dir->GetDirItem(i)->FName == AName) return dir->GetDirItem(i);
  }
  return nullptr;
}

TVarItem* TVariableService::FindVariable(const AnsiString& AName) const {
  for (const auto& dir : FDirList)
    if (TVarItem* item = dir->FindVar(AName)) return item;
  return nullptr;
}

TVarItem* TVariableService::FindVarWithDeviceUPID(std::int32_t UPID) const {
  for (const auto& dir : FDirList)
    if (TVarItem* item = FindInSection(*dir, UPID)) return item;
  return nullptr;
}

TDirItem* TVariableService::GetDirItem(int Index) const {
  if (Index < 0 || Index >= DirCount())
    throw Exception(Format("%s.GetDirItem: index (%d) out of bounds (%d)", ClassName(), Index, DirCount()));
  return FDirList[static_cast<std::size_t>(Index)].get();
}

std::uint8_t TVariableService::GetPermissionRead() const { return MasksOf(FOwner->GetUserPermission()).Read; }

std::uint8_t TVariableService::GetPermissionWrite() const { return MasksOf(FOwner->GetUserPermission()).Write; }

bool TVariableService::MasterOfDeviceUPID(std::int32_t DeviceUPID, std::int32_t& MasterUPID) const {
  const TVarItem* item = FindVarWithDeviceUPID(DeviceUPID);
  if (item) MasterUPID = item->FMasterUPID;
  return item != nullptr;
}

bool TVariableService::DeviceOfMasterUPID(std::int32_t MasterUPID, std::int32_t& DeviceUPID) const {
  const TVarItem* item = FindVariable(IntToStr(MasterUPID));
  if (item) DeviceUPID = item->FDeviceUPID;
  return item != nullptr;
}

const TUnitService* TVariableService::UnitService() const { return FOwner->Sibling<TUnitService>("UnitService"); }

const TParameterService* TVariableService::ParameterService() const {
  return FOwner->Sibling<TParameterService>("ParameterService");
}

}  // namespace vt
