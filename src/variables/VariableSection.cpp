// Variable sections; see VariableSection.h.
#include "variables/VariableSection.h"

#include <algorithm>

#include "devices/Device.h"
#include "devices/ModelTree.h"
#include "platform/Exceptions.h"
#include "variables/VariableItem.h"
#include "variables/VariableLimits.h"
#include "variables/VariableManager.h"
#include "variables/VariableService.h"

namespace vt {

TDirItem::TDirItem(TVariableService* AOwner, const AnsiString& AName, const AnsiString& ACaption,
                   std::uint8_t APermission, bool AUserDefined)
    : FUserDefined(AUserDefined), FCaption(ACaption), FPermission(APermission), FName(AName), FOwner(AOwner) {
  FModel = AOwner->Device()->Model()->Owner()->NewItem(TModelData(this));
  FModel->SetCaption(ACaption);
  FModel->SetImageIndex(VariableSectionImage);
}

TDirItem::~TDirItem() {
  FVarList.clear();
  FDirList.clear();
  // Released also without a parent: the node must not outlive the section it names.
  if (TModelItem* parent = FModel->Parent()) parent->RemoveChild(FModel);
  FModel->Release();
}

TVarItem* TDirItem::CreateVar(const AnsiString& AName, const AnsiString& ACaption, const AnsiString& ATypeName,
                              int AIndex, std::uint8_t ASourceType) {
  TUpdateBracket<TServiceProvider> bracket(&FOwner->Provider());
  std::unique_ptr<TVarItem> item = VariableManager()->GetVariableClass(ATypeName)(FOwner, this, ASourceType);
  item->FCaption = ACaption;
  item->FName = AName;
  item->FVarType = ATypeName;
  TVarItem* result = item.get();
  const auto at = AIndex < 0 ? FVarList.end() : FVarList.begin() + std::min<std::ptrdiff_t>(AIndex + 1, GetCount());
  FVarList.insert(at, std::move(item));
  return result;
}

TVarItem* TDirItem::FindVarWithDeviceUpid(std::int32_t UPID) const {
  for (const auto& item : FVarList)
    if (item->FDeviceUPID == UPID) return item.get();
  return nullptr;
}

TVarItem* TDirItem::FindVar(const AnsiString& AName) const {
  for (const auto& item : FVarList)
    if (item->GetVarName() == AName) return item.get();
  return nullptr;
}

TVarItem* TDirItem::GetVarItem(int Index) const {
  if (Index < 0 || Index >= GetCount()) throw Exception(AnsiString(ClassName()) + ".GetVarItem: index out of bounds");
  return FVarList[static_cast<std::size_t>(Index)].get();
}

TDirItem* TDirItem::GetDirItem(int Index) const {
  if (Index < 0 || Index >= GetDirCount())
    throw Exception(AnsiString(ClassName()) + ".GetDirItem: index out of bounds");
  return FDirList[static_cast<std::size_t>(Index)].get();
}

void TDirItem::AddDir(std::unique_ptr<TDirItem> ADir) {
  if (!ADir) return;
  ADir->FParent = this;
  FModel->AddChild(ADir->FModel);
  FDirList.push_back(std::move(ADir));
}

}  // namespace vt
