// The object loader's catalogue; see ObjectLoaderManager.h.
#include "curves/ObjectLoaderManager.h"

#include <exception>

#include "platform/Dialogs.h"
#include "sl/storage/StorageManager.h"

namespace vt {

std::unique_ptr<TObjLoaderManager> ObjLoaderManager;

TRef<TSLDictionary> ReadDictionaryObject(const AnsiString& Name) {
  const TRef<TSLStorageObject> object(TheStorageManager().GetObject(Name, saRead));
  return TRef<TSLDictionary>(CheckedCast<TSLDictionary>(object->GetData()));
}

TRef<TSLDictionary> ReadDictionaryShown(const AnsiString& Name) {
  try {
    return ReadDictionaryObject(Name);
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
    return {};
  }
}

void TObjLoaderManager::Initialize(const AnsiString& FileName) { ObjLdrInfo = ReadDictionaryObject(FileName); }

}  // namespace vt
