// The drive object loader's catalogue: which script reads an object directory, reads,
// converts and writes objects of each type and version, and which object version the
// program expects of each type. Loaded once at start-up; the loaders (ObjectLoader.h)
// look their scripts up here.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/TextConversion.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Dictionary.h"

namespace vt {

class TObjectLoader;

class TObjLoaderManager {
 public:
  // Keeps the dictionary of the storage object FileName as the catalogue; a missing or
  // unreadable object raises the storage manager's error.
  void Initialize(const AnsiString& FileName);
  // The same as the dictionary handed to the converters of "MTInputs" and "MTStates".
  void ImportMTCmdsInfo(const AnsiString& FileName);
  TSLDictionary* GetObjLdrInfo() const { return ObjLdrInfo.get(); }
  TSLDictionary* GetMTCmdsInfo() const { return MTCmdsInfo.get(); }

  std::unique_ptr<TObjectLoader> CreateObjectLoader();

  // The scripts of the catalogue's entries, opened for reading; nil where no entry
  // matches. A missing catalogue key raises the dictionary's missing-name error.
  TRef<TSLStorageObject> GetDirVerReader(bool Debug) const;
  // The first "DirReader" entry of that directory version.
  TRef<TSLStorageObject> GetDirReader(std::int64_t Version, bool Debug) const;
  // The last entry of the type (exact) whose "Ver" lists the version.
  TRef<TSLStorageObject> GetRawLoader(const AnsiString& ObjType, std::int64_t ObjVer, bool Debug) const;
  TRef<TSLStorageObject> GetRawStlConv(const AnsiString& ObjType, std::int64_t ObjVer, bool Debug) const;
  // The first "ObjWriters" entry of the type.
  TRef<TSLStorageObject> GetObjWriters(const AnsiString& ObjType, bool Debug) const;
  // The version the program expects of the type from Source ("FILE"); -1 for none.
  std::int64_t GetActualVer(const AnsiString& ObjType, const AnsiString& Source) const;

 private:
  const TSLDictionary& Catalogue() const;
  TRef<TSLStorageObject> TypedEntry(const char16_t* Key, const AnsiString& ObjType, std::int64_t ObjVer,
                                    bool Debug) const;

  TRef<TSLDictionary> ObjLdrInfo;
  TRef<TSLDictionary> MTCmdsInfo;
};

// Made by the start-up, lives until the process ends.
extern std::unique_ptr<TObjLoaderManager> ObjLoaderManager;

// The data of the storage object Name as a dictionary, retained; a failure is shown as a
// message and gives nil.
TRef<TSLDictionary> ReadDictionaryShown(const AnsiString& Name);

}  // namespace vt
