// The module definition file writer and the extended parameters: the loaded file's
// dictionary with the user's values as its defaults, the selected choices' "OnSelect"
// values and the extended parameters, written to a file of the user definition folder;
// see MotorWizardManager.h.
#include <filesystem>
#include <system_error>
#include <utility>

#include "motorwizard/DefinitionFiles.h"
#include "motorwizard/MotorWizardManager.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/PathResolver.h"
#include "runtime/diagnostics/DebugLog.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

AnsiString NameOf(const TSLDictionary& Dict) { return WideToAnsi(Dict.GetStrWithName(u"Name")); }

// Names are compared without regard to case, in the same way as the manager's look-ups by name.
template <class T>
bool Listed(const std::vector<T*>& List, const AnsiString& Name) {
  for (const T* item : List)
    if (SameTextAnsi(item->FName, Name)) return true;
  return false;
}

// Sets Key of Dict to Value (held by the caller or new), in place of what it held.
void Put(TSLDictionary& Dict, const char16_t* Key, TSLObject* Value) {
  // The reference is taken before the old entry is deleted, so Value outlives the deletion even
  // when the dictionary held it under this very key.
  const TRef<TSLObject> held(Value);
  if (Dict.NameExists(Key)) Dict.DelObjWithName(Key);
  Dict.SetObjWithName(Key, held.get());
}

}  // namespace

// Collects plain pointers into the item lists, which keep the ownership; LoadDefinitionFile
// empties these lists before it destroys the items. Extended parameters are not collected, because
// ApplyChangesToDefinition writes them out as a whole.
void TMotWizManager::BuildModifiedList() {
  ModifiedWizParList.clear();
  ModifiedWizValList.clear();
  for (const auto& par : WizParList)
    if (par->RuleDiffersFromFile(UnitService())) ModifiedWizParList.push_back(par.get());
  for (const auto& value : WizValList)
    if (value->Modified()) ModifiedWizValList.push_back(value.get());
}

// The array members point into the dictionary, so they are fetched again from the copy. Otherwise
// the changes would go into the old arrays and be absent from the dictionary that is saved.
void TMotWizManager::DetachDefinition() {
  InADFDict = TRef<TSLDictionary>(InADFDict->CopyDictionary());
  InWizValArray = DefinitionArray(u"WizardValues");
  InWizParArray = DefinitionArray(u"MCParameters");
  if (InExtWizParArray) InExtWizParArray = DefinitionArray(u"ExtendedMCParameters");
}

// Expects lists fresh from BuildModifiedList. Values and parameters that are not listed keep the
// file's entry.
void TMotWizManager::ApplyChangesToDefinition() {
  // The items share the file's arrays: what they read stays as loaded.
  DetachDefinition();
  TSLDictionary& dict = *InADFDict;
  for (int i = 0; InWizValArray && i < InWizValArray->Count(); ++i) {
    auto& entry = *CheckedCast<TSLDictionary>(InWizValArray->GetObjAtIndex(i));
    if (!Listed(ModifiedWizValList, NameOf(entry))) continue;
    Put(entry, u"Value", GetWizValWithName(NameOf(entry))->ValueObject());
  }
  for (int i = 0; InWizParArray && i < InWizParArray->Count(); ++i) {
    auto& entry = *CheckedCast<TSLDictionary>(InWizParArray->GetObjAtIndex(i));
    const AnsiString name = NameOf(entry);
    TWizardParameter* par = GetWizParWithName(name);
    // BuildItems makes no item for an entry of unknown type. Such an entry passes into the new
    // file as it was loaded.
    if (!par) continue;
    if (Listed(ModifiedWizParList, name)) Put(entry, u"DefValue", par->RuleValueObject());
    // The chosen item's own assignments take the current values, so that choosing it
    // again gives the user's values back.
    auto* choice = dynamic_cast<TWizParEnum*>(par);
    // This part runs for each enumerated parameter, whether or not its own choice was modified,
    // because the targets of its assignments may have changed.
    if (!choice || !entry.NameExists(u"ENumDef")) continue;
    const auto& items = *CheckedCast<TSLArray>(entry.GetObjWithName(u"ENumDef"));
    for (int n = 0; n < items.Count(); ++n) {
      auto& item = *CheckedCast<TSLDictionary>(items.GetObjAtIndex(n));
      // Only the item chosen now is updated; the other items keep the file's assignments. If item
      // 3 is chosen and assigns 5 to a parameter that now stands at 4, the saved assignment of
      // item 3 says 4.
      if (item.GetIntWithName(u"Value") != choice->FRuleValue || !item.NameExists(u"OnSelect")) continue;
      const auto& onSelect = *CheckedCast<TSLArray>(item.GetObjWithName(u"OnSelect"));
      for (int a = 0; a < onSelect.Count(); ++a) {
        auto& assignment = *CheckedCast<TSLDictionary>(onSelect.GetObjAtIndex(a));
        if (const TWizardParameter* target = GetWizParWithName(NameOf(assignment)))
          Put(assignment, u"Value", target->RuleValueObject());
      }
    }
  }
  // A file without extended parameters does not gain an empty array. If the key exists, it is
  // replaced even by an empty list, so that removed parameters disappear from the file.
  if (ExtWizParList.empty() && !dict.NameExists(u"ExtendedMCParameters")) return;
  auto extended = MakeRef<TSLArray>();
  for (const auto& par : ExtWizParList) {
    auto entry = MakeRef<TSLDictionary>();
    entry->SetStrWithName(u"Name", AnsiToWide(par->FName));
    entry->SetIntWithName(u"TreeUPID", par->FTreeUPID);
    // On the next load BuildItems looks this word up among the registered classes and skips the
    // entry if there is no such class.
    entry->SetStrWithName(u"Type", AnsiToWide(par->TypeWord()));
    Put(*entry, u"DefValue", par->DefaultValueObject());
    extended->AddObject(entry.get());
  }
  Put(dict, u"ExtendedMCParameters", extended.get());
  InExtWizParArray = extended;
}

// The order matters: the file's own name is assigned first so that BuildModifiedList can see it as
// a change, and the changes are in the dictionary before it is handed to the storage object and
// written.
void TMotWizManager::SaveADFChangesTo(const WideString& FileName) {
  if (!InADFDict) throw Exception("No definition file is loaded");
  if (TWizardParameter* name = GetWizParWithName("MDF_Name")) {
    const TRef<TSLObject> text(new TSLString(false, DefinitionFileName(FileName)));
    name->AssignRuleValue(*text, false);
  }
  BuildModifiedList();
  ApplyChangesToDefinition();
  // The user definition folder is made by the first save.
  std::error_code ec;
  // The overload with an error code does not throw. A folder that already exists is no error, and
  // a failure here does not stop the save from being tried.
  std::filesystem::create_directories(ResolvePath(FolderOf(FileName)), ec);
  const TRef<TSLStorageObject> file(TheStorageManager().CreateObject(WideToAnsi(FileName)));
  file->SetData(InADFDict.get());
  file->Write();
}

void TMotWizManager::SaveADFChanges() {
  // FMDFFileExt carries its dot, so an extension of ".xyz" gives "MDF File(*.xyz)|*.xyz". An empty
  // path from the dialog ends the method with nothing changed.
  const WideString filter = u"MDF File(*" + FMDFFileExt + u")|*" + FMDFFileExt;
  const WideString path = ExecuteSaveDialog(filter, FMDFFileExt, CurrentFolders().UserDefinitions);
  if (path.empty()) return;
  SaveADFChangesTo(path);
}

// Adds a drive parameter to the extended list, starting at the drive's default. An unknown number
// or a type without a registered class leaves the list as it was.
void TMotWizManager::AddExtWizPar(std::int32_t AUPID) {
  TParameter* node = FParameterService ? FParameterService->FindParameter(AUPID) : nullptr;
  if (!node) return;
  // Integers are held by the "DOUBLE" class. Whatever is neither integer, string nor boolean is
  // tried as "ENUM" and dropped below if its default cannot be taken over.
  const char* type = node->IsInteger()   ? "DOUBLE"
                     : node->IsString()  ? "STRING"
                     : node->IsBoolean() ? "BOOLEAN"
                                         : "ENUM";
  const TWizParClass c = GetWizParClass(type);
  if (!c || !c->MakeParameter) return;
  std::unique_ptr<TWizardParameter> par(c->MakeParameter());
  par->FOwner = this;
  par->FName = node->Caption();
  par->FTreeUPID = AUPID;
  try {
    par->StartAtDriveDefault(*node);
  } catch (const EInvalidCast&) {
    return;  // floating-point and enumerated drive parameters are not offered
  }
  // BuildChangesList passes over items without this flag. Init's priming would set it, but that
  // does not run again for an item added here.
  par->FFoundInTree = true;
  ExtWizParList.push_back(std::move(par));
}

// An index outside the list is ignored. Erasing destroys the item, so pointers that
// BuildChangesList took to it are valid again only after that method has run anew.
void TMotWizManager::RemoveExtWizPar(int Index) {
  if (Index < 0 || Index >= GetExtWizParCount()) return;
  ExtWizParList.erase(ExtWizParList.begin() + Index);
}

}  // namespace vt
