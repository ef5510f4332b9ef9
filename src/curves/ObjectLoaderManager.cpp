// The object loader's catalogue; see ObjectLoaderManager.h.
#include "curves/ObjectLoaderManager.h"

#include <exception>

#include "curves/ObjectLoader.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "sl/values/Arrays.h"
#include "sl/values/Scalars.h"

namespace vt {

// Script lookups walk one nested dictionary read from storage: a section is fetched by key, its
// entries are compared with the wanted type or version, and the script named by the match is
// opened. Initialize has to run before the lookups, as they reach the dictionary through
// Catalogue, which raises without it. Where a lookup scans entries and finds none, it returns an
// empty reference, which the loader turns into its own error. The motion-command dictionary is
// kept apart and may be absent.
std::unique_ptr<TObjLoaderManager> ObjLoaderManager;

namespace {

// The reference points into the array and is valid only as long as the array keeps that entry.
const TSLDictionary& DictAt(const TSLArray& Array, int Index) {
  return *CheckedCast<TSLDictionary>(Array.GetObjAtIndex(Index));
}

const TSLArray& ArrayOf(const TSLDictionary& Dict, const char16_t* Key) {
  return *CheckedCast<TSLArray>(Dict.GetObjWithName(Key));
}

AnsiString Text(const TSLDictionary& Dict, const char16_t* Key) { return WideToAnsi(Dict.GetStrWithName(Key)); }

TRef<TSLStorageObject> Open(const AnsiString& Name, bool Debug) {
  return TRef<TSLStorageObject>(TheStorageManager().GetObject(Name, saRead, Debug));
}

// An empty list matches no version; [1, 2, 4] matches 2 but not 3.
bool ListsVersion(const TSLArray& Versions, std::int64_t Version) {
  for (int i = 0; i < Versions.GetCount(); ++i)
    if (CheckedCast<TSLLongint>(Versions.GetObjAtIndex(i))->GetLongintValue() == Version) return true;
  return false;
}

}  // namespace

TRef<TSLDictionary> ReadDictionaryShown(const AnsiString& Name) {
  try {
    // Only exceptions derived from std::exception become a message; others pass through to the
    // caller.
    return TheStorageManager().ReadDictionary(Name);
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
    return {};
  }
}

void TObjLoaderManager::Initialize(const AnsiString& FileName) {
  // The member is assigned only after a successful read, so a failed reload leaves the previous
  // catalogue in use.
  ObjLdrInfo = TheStorageManager().ReadDictionary(FileName);
}

void TObjLoaderManager::ImportMTCmdsInfo(const AnsiString& FileName) {
  MTCmdsInfo = TheStorageManager().ReadDictionary(FileName);
}

// The loader keeps a plain pointer to this manager, which must therefore outlive it.
std::unique_ptr<TObjectLoader> TObjLoaderManager::CreateObjectLoader() { return std::make_unique<TObjectLoader>(this); }

const TSLDictionary& TObjLoaderManager::Catalogue() const {
  if (!ObjLdrInfo) throw Exception("TObjLoaderManager: no catalogue loaded");
  return *ObjLdrInfo;
}

TRef<TSLStorageObject> TObjLoaderManager::GetDirVerReader(bool Debug) const {
  // This section is a single entry without a version, because it is needed to find the directory
  // version in the first place.
  const auto& entry = *CheckedCast<TSLDictionary>(Catalogue().GetObjWithName(u"DirVerReader"));
  return Open(Text(entry, u"Name"), Debug);
}

TRef<TSLStorageObject> TObjLoaderManager::GetDirReader(std::int64_t Version, bool Debug) const {
  const TSLArray& entries = ArrayOf(Catalogue(), u"DirReader");
  // The search stops at the first match, so a later entry for the same version has no effect.
  for (int i = 0; i < entries.GetCount(); ++i)
    if (DictAt(entries, i).GetIntWithName(u"Ver") == Version) return Open(Text(DictAt(entries, i), u"Name"), Debug);
  return {};
}

TRef<TSLStorageObject> TObjLoaderManager::TypedEntry(const char16_t* Key, const AnsiString& ObjType,
                                                     std::int64_t ObjVer, bool Debug) const {
  const TSLArray& entries = ArrayOf(Catalogue(), Key);
  // The loop does not stop at a match, so a later entry overrides an earlier one. If one entry of
  // a type lists [1, 2] and a later one [2, 3], version 2 takes the later script and version 1 the
  // earlier.
  const TSLDictionary* found = nullptr;
  for (int i = 0; i < entries.GetCount(); ++i) {
    const TSLDictionary& entry = DictAt(entries, i);
    // Both names are tested before they are read, since reading a missing one raises; entries
    // lacking either are skipped.
    if (entry.NameExists(u"Ver") && entry.NameExists(u"Type") && Text(entry, u"Type") == ObjType &&
        ListsVersion(ArrayOf(entry, u"Ver"), ObjVer))
      found = &entry;
  }
  // Only the final match is opened, not each candidate passed on the way.
  return found ? Open(Text(*found, u"Name"), Debug) : TRef<TSLStorageObject>();
}

TRef<TSLStorageObject> TObjLoaderManager::GetRawLoader(const AnsiString& ObjType, std::int64_t ObjVer,
                                                       bool Debug) const {
  return TypedEntry(u"RawLoader", ObjType, ObjVer, Debug);
}

TRef<TSLStorageObject> TObjLoaderManager::GetRawStlConv(const AnsiString& ObjType, std::int64_t ObjVer,
                                                        bool Debug) const {
  return TypedEntry(u"RawStlConv", ObjType, ObjVer, Debug);
}

TRef<TSLStorageObject> TObjLoaderManager::GetObjWriters(const AnsiString& ObjType, bool Debug) const {
  const TSLArray& entries = ArrayOf(Catalogue(), u"ObjWriters");
  // Writers are chosen by type alone, and their key is "ObjType", where the versioned sections use
  // "Type".
  for (int i = 0; i < entries.GetCount(); ++i)
    if (Text(DictAt(entries, i), u"ObjType") == ObjType) return Open(Text(DictAt(entries, i), u"Name"), Debug);
  return {};
}

std::int64_t TObjLoaderManager::GetActualVer(const AnsiString& ObjType, const AnsiString& Source) const {
  // This section is a dictionary of sources, each holding an array of type and version pairs.
  const auto& versions = *CheckedCast<TSLDictionary>(Catalogue().GetObjWithName(u"ActualVersion"));
  const WideString source = AnsiToWide(Source);
  // Testing first makes an unknown source answer -1, as an unknown type does, where fetching it
  // would raise.
  if (!versions.NameExists(source)) return -1;
  const TSLArray& entries = ArrayOf(versions, source.c_str());
  for (int i = 0; i < entries.GetCount(); ++i)
    if (Text(DictAt(entries, i), u"Type") == ObjType) return DictAt(entries, i).GetIntWithName(u"Ver");
  return -1;
}

}  // namespace vt
