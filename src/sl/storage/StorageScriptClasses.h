// The script classes "StorageObjectManager" and "ArchiveManager": object-style access
// of scripts to the storage manager and to archives. Each instance keeps the storage
// objects or archives it has opened in a list of its own, held with a reference, and
// hands out their positions in that list as the script's references to them.
#pragma once

#include "sl/interpreter/NativeScriptClass.h"
#include "sl/storage/Archive.h"

namespace vt {

// The native object of one StorageObjectManager instance.
struct TStorageObjectManagerScriptObject {
  TRef<TSLArray> StoObjArr = MakeRef<TSLArray>();
  // The storage object at a position (the array's index error for a bad one).
  TSLStorageObject* At(std::int32_t Index) const;
};

// The native object of one ArchiveManager instance.
struct TArchiveManagerScriptObject {
  TRef<TSLArray> ArcObjArr = MakeRef<TSLArray>();
  TSLArchive* At(std::int32_t Index) const;
};

class TStorageObjectManagerScriptClass : public TNativeScriptClass<TStorageObjectManagerScriptObject> {
 protected:
  const std::vector<TMethod>& Methods() const override;
};

class TArchiveManagerScriptClass : public TNativeScriptClass<TArchiveManagerScriptObject> {
 protected:
  const std::vector<TMethod>& Methods() const override;
};

}  // namespace vt
