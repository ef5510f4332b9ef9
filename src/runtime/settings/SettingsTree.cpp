// Settings trees; see SettingsTree.h.
#include "runtime/settings/SettingsTree.h"

#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Scalars.h"

namespace vt {

// Holds settings as trees of nested dictionaries, addressed by paths whose parts are separated by
// backslashes. The typed getters and setters go through GetObject, AddObject and RemoveObject,
// which all end in KeyAccess, the one place that walks a path. Loading a file replaces the whole
// tree and records whether that worked, and WriteToFile relies on this record. The global
// registries start out null and must be created before use.
std::unique_ptr<TProgramRegistry> ProgramRegistry;
std::unique_ptr<TProgramRegistry> CompanyRegistry;
std::unique_ptr<TProgramRegistry> ViewConfigRegistry;
std::unique_ptr<TProgramRegistry> LoginConfigRegistry;
std::unique_ptr<TProgramRegistry> InstallConfigRegistry;
std::unique_ptr<TProgramRegistry> CANDriverConfigRegistry;
std::unique_ptr<TProgramRegistry> OscilloscopeSettingsRegistry;

TProgramRegistry::TProgramRegistry() : FRegData(MakeRef<TSLDictionary>()) {}

// Goes through ReplaceData so that cycles in the last tree are cut too.
TProgramRegistry::~TProgramRegistry() { ReplaceData(nullptr); }

void TProgramRegistry::ReplaceData(TRef<TSLDictionary> Data) {
  // A text whose values refer to each other in a cycle would never be freed otherwise.
  CutCyclesBelow(FRegData.get());
  FRegData = std::move(Data);
}

// Walks all parts of Path but the last and applies Mode to the last one. For "A\B\C" it steps into
// A, then B, and works on C there. Obj is written by amGet, read by amAdd and left alone by
// amRemove. Only amAdd creates missing dictionaries on the way; the other modes raise.
void TProgramRegistry::KeyAccess(std::string_view Path, TAccessMode Mode, TSLObject*& Obj) {
  TSLDictionary* current = FRegData.get();
  std::string_view rest = Path;
  for (std::size_t sep = rest.find('\\'); sep != std::string_view::npos; sep = rest.find('\\')) {
    const WideString name = AnsiToWide(rest.substr(0, sep));
    if (TSLObject* entry = current->FindObject(name)) {
      current = CheckedCast<TSLDictionary>(entry);
    } else if (Mode == amAdd) {
      auto created = MakeRef<TSLDictionary>();
      current->AddObject(name, created.get());
      // The local reference ends with this branch, so from here on the new dictionary lives
      // through its parent's hold on it.
      current = created.get();
    } else {
      throw Exception(Format("%s: key %s not found", ClassName(), Path));
    }
    rest.remove_prefix(sep + 1);
  }
  const WideString last = AnsiToWide(rest);
  switch (Mode) {
    case amGet:
      Obj = current->GetObjWithName(last);
      break;
    case amAdd:
      current->AddObject(last, Obj);
      break;
    case amRemove:
      current->RemoveObject(last);
      break;
  }
}

void TProgramRegistry::ReadFromFile(const AnsiString& FileName) {
  ReplaceData(MakeRef<TSLDictionary>());
  // Set before the file is touched, so that it stays set if GetObject or GetData raises, or the
  // file holds something other than a dictionary.
  FReadFailed = true;
  const TRef<TSLStorageObject> object(StorageManager->GetObject(FileName));
  if (auto* dict = dynamic_cast<TSLDictionary*>(object->GetData())) {
    ReplaceData(TRef<TSLDictionary>(dict));
    FReadFailed = false;
  }
}

void TProgramRegistry::WriteToFile(const AnsiString& FileName) {
  // After a failed read the tree is empty, and writing it would replace the user's file with
  // nothing.
  if (FReadFailed) {
    LogWarning(Format("%s.WriteToFile: '%s' was not read, so it is not written", ClassName(), AnsiToUtf8(FileName)));
    return;
  }
  const TRef<TSLStorageObject> object(StorageManager->CreateObject(FileName));
  object->SetData(FRegData.get());
  object->Write();
}

TSLObject* TProgramRegistry::GetObject(std::string_view Path) {
  TSLObject* obj = nullptr;
  KeyAccess(Path, amGet, obj);
  return obj;
}

void TProgramRegistry::AddObject(std::string_view Path, TSLObject* Obj) { KeyAccess(Path, amAdd, Obj); }

void TProgramRegistry::RemoveObject(std::string_view Path) {
  TSLObject* none = nullptr;
  KeyAccess(Path, amRemove, none);
}

void TProgramRegistry::AddIntKey(std::string_view Path, std::int64_t Value) {
  AddObject(Path, MakeRef<TSLLongint>(Value).get());
}

void TProgramRegistry::AddStrKey(std::string_view Path, const AnsiString& Value) {
  AddObject(Path, MakeRef<TSLString>(AnsiToWide(Value)).get());
}

std::int64_t TProgramRegistry::GetIntKey(std::string_view Path) {
  return CheckedCast<TSLLongint>(GetObject(Path))->GetLongintValue();
}

AnsiString TProgramRegistry::GetStrKey(std::string_view Path) {
  return WideToAnsi(CheckedCast<TSLString>(GetObject(Path))->StringValue());
}

// Changes the existing value object in place, so the key must already exist as an integer and
// whoever else holds that object sees the new number.
void TProgramRegistry::SetIntKey(std::string_view Path, std::int64_t Value) {
  CheckedCast<TSLLongint>(GetObject(Path))->SetLongintValue(Value);
}

void TProgramRegistry::SetStrKey(std::string_view Path, const AnsiString& Value) {
  CheckedCast<TSLString>(GetObject(Path))->SetStringValue(AnsiToWide(Value));
}

// The list is cleared first, so a key that is no dictionary gives an empty list rather than the
// caller's old entries.
void TProgramRegistry::GetKeyNames(std::string_view Path, std::vector<AnsiString>& AStrings) {
  AStrings.clear();
  if (auto* dict = dynamic_cast<TSLDictionary*>(GetObject(Path)))
    for (int i = 0; i < dict->GetCount(); ++i) AStrings.push_back(WideToAnsi(dict->GetNameAtIndex(i)));
}

// Null when the value is of another type, where GetIntKey and GetStrKey use a checked cast
// instead.
TSLDictionary* TProgramRegistry::GetDictKey(std::string_view Path) {
  return dynamic_cast<TSLDictionary*>(GetObject(Path));
}

// Dict must not be null. The removal raises when a parent key is missing, so unlike AddObject this
// does not create the path. The tree keeps the copy, and later changes to Dict itself do not
// replace it.
void TProgramRegistry::SetDictKey(std::string_view Path, TSLDictionary* Dict) {
  // Copied before the key goes: Dict may be the very value being replaced.
  TRef<TSLDictionary> copy(Dict->CopyDictionary());
  RemoveObject(Path);
  AddObject(Path, copy.get());
}

}  // namespace vt
