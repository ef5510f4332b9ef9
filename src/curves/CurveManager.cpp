// The curve manager; see CurveManager.h.
#include "curves/CurveManager.h"

#include <algorithm>
#include <exception>

#include "curves/CurveLimits.h"
#include "curves/ObjectLoaderManager.h"
#include "curves/SetpointWizards.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Scalars.h"

namespace vt {

// Keeps the setpoint wizards, the curve types, the curve information and the open value grids for
// the whole process. CreateCurveManager fills it: wizards first, then the curve types from the
// same dictionary, then the curve information. Queries by position go through TypeAt, while
// queries by ID scan all records. Types and wizards are joined by name: a record names its manual
// wizard and lists the wizards valid for it. TheCurveManager raises while this pointer is empty.
std::unique_ptr<TCurveManager> CurveManager;

namespace {

// Runs Step; a failure is shown and the start goes on.
template <class F>
void Shown(F&& Step) {
  // Only exceptions derived from std::exception are shown; others pass on to the caller.
  try {
    Step();
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

}  // namespace

void TCurveManager::RegisterCurveType(const AnsiString& FileName) {
  if (const TRef<TSLDictionary> types = ReadDictionaryShown(FileName)) RegisterCurveType(*types);
}

void TCurveManager::RegisterCurveType(const TSLDictionary& Types) {
  // The assignment comes last, so a lookup or cast that raises leaves the previous array in place.
  Shown([&] { CurveTypeArray = TRef<TSLArray>(CheckedCast<TSLArray>(Types.GetObjWithName(u"CurveTypeArray"))); });
}

void TCurveManager::Init(const AnsiString& FileName) {
  // After a failed read FCurveInfo keeps its old value; if that is null, GetActualVersion raises
  // later.
  Shown([&] { FCurveInfo = TheStorageManager().ReadDictionary(FileName); });
}

void TCurveManager::RegisterCurveWizard(std::unique_ptr<TCurveWizard> Wizard) {
  // Tested before the wizard joins the list, because GetWizardWithName returns the first match and
  // could never reach a second wizard of the same name.
  if (GetWizardWithName(Wizard->FWizardName))
    throw Exception("TCurveManager.RegisterCurveWizard: curve wizard already registered");
  CurveWizardList.push_back(std::move(Wizard));
}

TCurveWizard* TCurveManager::GetWizard(int Index) const {
  // The vector's own index operator checks nothing, so the bounds must be tested here.
  if (Index < 0 || Index >= GetWizardCount()) throw Exception("TCurveManager.GetWizard: Index out of bound.");
  return CurveWizardList[Index].get();
}

TCurveWizard* TCurveManager::GetWizardWithName(const AnsiString& Name) const {
  for (const auto& wizard : CurveWizardList)
    if (UpperCaseAnsi(wizard->FWizardName) == UpperCaseAnsi(Name)) return wizard.get();
  return nullptr;
}

TCurveWizard* TCurveManager::GetWizardOfType(std::int32_t WizardType) const {
  // Type codes, unlike names, are not checked for duplicates at registration; the earliest
  // registered wizard wins.
  for (const auto& wizard : CurveWizardList)
    if (wizard->FWizardType == WizardType) return wizard.get();
  return nullptr;
}

AnsiString TCurveManager::GetWizardCaption(std::int32_t WizardType) const {
  AnsiString caption = "Unknown";
  for (const auto& wizard : CurveWizardList) {
    if (wizard->FWizardType != WizardType) continue;
    caption = wizard->FWizardCaption;
    // A file wizard's caption is only a fallback: if the first match has "FromFile..." and a later
    // one of the same type has "Manual", the search goes on and returns "Manual". Without a later
    // match, "FromFile..." stays.
    if (caption != FromFileCaption) break;
  }
  return caption;
}

// Compares the exact spelling, unlike GetWizardWithName: a listed "sinpostime" does not admit
// "SinPosTime", though the name lookup would find that wizard.
bool TCurveManager::WizardValidForCurve(const AnsiString& WizardName, int TypeIndex) const {
  const auto* wizards = CheckedCast<TSLArray>(TypeAt(TypeIndex).GetObjWithName(u"Wizards"));
  for (int i = 0; i < wizards->GetCount(); ++i)
    if (WideToAnsi(CheckedCast<TSLString>(wizards->GetObjAtIndex(i))->StringValue()) == WizardName) return true;
  return false;
}

// ---- Curve types ----

const TSLDictionary& TCurveManager::TypeAt(int Index) const {
  // The loops over GetCurveTypeCount never get here without types, as the count is then 0; only
  // direct queries by index raise.
  if (!CurveTypeArray) throw Exception("TCurveManager: no curve types were read");
  return *CheckedCast<TSLDictionary>(CurveTypeArray->GetObjAtIndex(Index));
}

AnsiString TCurveManager::TextAt(int Index, const char16_t* Key) const {
  return WideToAnsi(TypeAt(Index).GetStrWithName(Key));
}

std::int32_t TCurveManager::IntAt(int Index, const char16_t* Key) const {
  return CheckedIntWithName<std::int32_t>(TypeAt(Index), Key);
}

std::int32_t TCurveManager::ManualWizardTypeOf(const TSLDictionary& Type) const {
  const AnsiString name = WideToAnsi(Type.GetStrWithName(u"ManualWizard"));
  const TCurveWizard* wizard = GetWizardWithName(name);
  // Raised with the name from the record, so that a misspelt "ManualWizard" entry can be found in
  // the types file.
  if (!wizard) throw Exception("TCurveManager: no curve wizard is registered as '" + name + "'");
  return wizard->FWizardType;
}

std::int32_t TCurveManager::GetManualWizardTypeOfCurveAtIndex(int Index) const {
  return ManualWizardTypeOf(TypeAt(Index));
}

// Does not stop at a match, which is how the callers end up with the last record: if two records
// of ID 5 have the captions "A" and "B", each call overwrites the result and "B" remains.
void TCurveManager::ForEachTypeWithID(std::int32_t ID, const std::function<void(const TSLDictionary&)>& Take) const {
  for (int i = 0; i < GetCurveTypeCount(); ++i)
    if (IntAt(i, u"ID") == ID) Take(TypeAt(i));
}

AnsiString TCurveManager::GetCurveTypeCaption(std::int32_t ID) const {
  AnsiString caption = "Unknown";
  ForEachTypeWithID(ID, [&](const TSLDictionary& Type) { caption = WideToAnsi(Type.GetStrWithName(u"Caption")); });
  return caption;
}

AnsiString TCurveManager::GetCurveXDimCaption(std::int32_t ID) const {
  AnsiString caption;
  ForEachTypeWithID(ID, [&](const TSLDictionary& Type) { caption = WideToAnsi(Type.GetStrWithName(u"XDimCaption")); });
  return caption;
}

AnsiString TCurveManager::GetCurveYDimCaption(std::int32_t ID) const {
  AnsiString caption;
  ForEachTypeWithID(ID, [&](const TSLDictionary& Type) { caption = WideToAnsi(Type.GetStrWithName(u"YDimCaption")); });
  return caption;
}

std::int32_t TCurveManager::GetManualWizardTypeOfCurve(std::int32_t ID) const {
  std::int32_t type = 0;
  // The wizard is looked up for each matching record, so an unregistered name raises even in a
  // record that a later one would override.
  ForEachTypeWithID(ID, [&](const TSLDictionary& Type) { type = ManualWizardTypeOf(Type); });
  return type;
}

std::int32_t TCurveManager::GetDataTypeSizeOfCurve(std::int32_t ID) const {
  std::int32_t size = 0;
  ForEachTypeWithID(ID, [&](const TSLDictionary& Type) {
    size = CheckedIntWithName<std::int32_t>(Type, u"DataTypeSize");
  });
  return size;
}

// Stops at the first match, so with duplicate IDs this index can point to another record than the
// one whose caption GetCurveTypeCaption returns.
int TCurveManager::GetIndexOfCurveType(std::int32_t ID) const {
  for (int i = 0; i < GetCurveTypeCount(); ++i)
    if (IntAt(i, u"ID") == ID) return i;
  return -1;
}

std::int64_t TCurveManager::GetActualVersion() const {
  if (!FCurveInfo) throw Exception("TCurveManager: no curve information was read");
  return FCurveInfo->GetIntWithName(u"ActualVersion");
}

// ---- Value grids ----

TCurveDataView* TCurveManager::GetCurveDataView(const TCurve& Curve, const std::function<TCurveDataView*()>& Create) {
  // A curve is recognised by its address, not by ID or content, so two equal curves get a grid
  // each.
  for (TCurveDataView* view : FCurveDataViews)
    if (view->ShownCurve() == &Curve) return view;
  // If Create raises, nothing has been added to the list.
  FCurveDataViews.push_back(Create());
  return FCurveDataViews.back();
}

// Takes the pointer out without deleting the grid. It must happen before the grid is gone, or the
// next GetCurveDataView would call ShownCurve on a dead object.
void TCurveManager::RemoveCurveDataView(const TCurveDataView* View) { std::erase(FCurveDataViews, View); }

TCurveManager& TheCurveManager() {
  if (!CurveManager) throw Exception("TCurveManager: the program has no curve manager");
  return *CurveManager;
}

std::unique_ptr<TCurveManager> CreateCurveManager(const AnsiString& CurveTypesFile, const AnsiString& CurveInfoFile) {
  auto manager = std::make_unique<TCurveManager>();
  // One reading serves the wizards and the curve types; a file that cannot be read is
  // shown once.
  const TRef<TSLDictionary> types = ReadDictionaryShown(CurveTypesFile);
  // W appears in no parameter and cannot be deduced, hence the explicit operator() calls below.
  const auto add = [&]<class W>(const char* Name) {
    // types may be null after a failed read; the wizards are registered all the same. A duplicate
    // name raises out of this function, since nothing here catches it.
    manager->RegisterCurveWizard(std::make_unique<W>(types.get(), Name));
  };
  // The order counts: where wizards share a type code, GetWizardOfType returns the one registered
  // first.
  add.operator()<TSineWizard>("SinPosTime");
  add.operator()<TPToPWizard>("VAPosTime");
  add.operator()<TMinJerkWizard>("MinJerkPosTime");
  add.operator()<TLimitJerkWizard>("LimitJerkPosTime");
  add.operator()<TStandstillWizard>("StandstillPosTime");
  add.operator()<TManualWizard>("FromFileTime");
  add.operator()<TManualWizard>("ManualTime");
  add.operator()<TSinPosIncWizard>("SinPosInc");
  add.operator()<TMinJerkPosIncWizard>("MinJerkPosInc");
  add.operator()<TStandstillPosIncWizard>("StandstillPosInc");
  add.operator()<TVALengthPosIncWizard>("VALengthPosInc");
  add.operator()<TConvSyncPosIncWizard>("ConvSyncPosInc");
  add.operator()<TManualWizard>("FromFileInc");
  add.operator()<TManualPosIncWizard>("ManualInc");
  // Without a dictionary the curve types stay empty and GetCurveTypeCount gives 0.
  if (types) manager->RegisterCurveType(*types);
  manager->Init(CurveInfoFile);
  return manager;
}

}  // namespace vt
