// The object registry; see ObjectRegistry.h.
#include "runtime/objects/ObjectRegistry.h"

#include "platform/Exceptions.h"
#include "platform/Format.h"

namespace vt {

// Only an equal version passes: with 3 registered, asking for 2 or 4 raises alike. The revision
// plays no part.
void TObjectRegistryItem::CheckVersion(std::int32_t AVersion) const {
  if (AVersion != FVersion)
    throw Exception(Format("CheckVersion: requestet version (%d) doesn't match available version (%d) for object "
                           "'%s' of type '%s'",
                           AVersion, FVersion, FName, FType));
}

// A linear search by exact name; null tells the callers that the name is free or unknown.
TObjectRegistryItem* TObjectRegistryManager::Find(std::string_view AName) const {
  for (const auto& item : FObjectList)
    if (item->ObjectName() == AName) return item.get();
  return nullptr;
}

void TObjectRegistryManager::RegisterObject(void* Obj, const std::string& AName, const std::string& AType,
                                            std::int32_t AVer, std::int32_t ARev) {
  // Checked before anything is added, so a refused name leaves the list as it was and Find's first
  // match is the only one.
  if (Find(AName))
    throw Exception(Format("%s:RegisterObject: object with name '%s' already registered", ClassName(), AName));
  FObjectList.push_back(std::make_unique<TObjectRegistryItem>(Obj, AName, AType, AVer, ARev));
}

bool TObjectRegistryManager::ObjectExists(std::string_view AName) const { return Find(AName) != nullptr; }

// The reference stays good while more objects are registered: the list may move its pointers as it
// grows, but not the items they own.
TObjectRegistryItem& TObjectRegistryManager::GetObject(std::string_view AName) const {
  if (TObjectRegistryItem* item = Find(AName)) return *item;
  throw Exception(Format("%s.GetObject: object with name '%s' not registered", ClassName(), AName));
}

TObjectRegistryManager& ObjectRegistryManager() {
  // Made on the first call; as no destructor runs at exit, destructors of other statics can still
  // look objects up.
  static TObjectRegistryManager* manager = new TObjectRegistryManager();  // lives until the process ends
  return *manager;
}

}  // namespace vt
