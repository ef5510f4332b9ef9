// Base units and display units of the units file; see UnitManager.h.
#include "parameters/units/UnitManager.h"

#include <cmath>

#include "parameters/units/DeviceUnit.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/diagnostics/DebugLog.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Arrays.h"

namespace vt {

// Builds a two-level catalogue from a storage file: base units by name, each with the display
// units that convert to and from it. Initialize guards the load, LoadBaseUnits walks the records,
// and the constructors of the two unit classes read their own fields. Lookups then hand out
// pointers and references into these containers, which stay owned by the manager.
TDisplayUnit::TDisplayUnit(const TSLNamedCollection& Record, const AnsiString& FileName, const WideString& BaseName)
    : FName(Record.GetStrWithName(u"Name")),
      FOffset(Record.GetFloatWithName(u"Offset")),
      FScale(Record.GetFloatWithName(u"Scale")),
      FUnitSystem(Record.GetStrWithName(u"UnitSystem")) {
  if (std::isfinite(FScale) && FScale != 0) return;
  LogWarning(Format("%s: the Scale %s of display unit %s of base unit %s is no factor; 1 is used",
                    AnsiToUtf8(FileName), FloatToStr(FScale), FName, BaseName));
  // Replaced only after the warning, so that the log shows the value the file holds.
  FScale = 1;
}

double TDisplayUnit::BaseToSelf(double Value) const {
  // With scale 0.001 and offset 0, a base value of 0.25 gives 0.25 ÷ 0.001 = 250. A quotient too
  // large for a double raises as well.
  return UnitQuotient(Value - FOffset, FScale, {ClassName(), "BaseToSelf", FName});
}

TBaseUnit::TBaseUnit(const TSLNamedCollection& Record, const AnsiString& FileName)
    : FName(Record.GetStrWithName(u"Name")), FCaption(Record.GetStrWithName(u"Caption")) {
  const TSLArray* units = CheckedCast<TSLArray>(Record.GetObjWithName(u"DisplayUnits"));
  for (int i = 0; i < units->GetCount(); ++i)
    FDisplayUnits.emplace_back(*CheckedCast<TSLNamedCollection>(units->GetObjAtIndex(i)), FileName, FName);
}

const TDisplayUnit& TBaseUnit::GetUnitAtIndex(int Index) const {
  // Tested while the index is still signed: the cast below would turn -1 into a huge position.
  if (Index < 0 || Index >= GetCount()) throw Exception(Format("List index out of bounds (%d)", Index));
  return FDisplayUnits[static_cast<std::size_t>(Index)];
}

const TDisplayUnit* TBaseUnit::GetUnitWithName(std::u16string_view Name) const {
  for (const TDisplayUnit& unit : FDisplayUnits)
    if (SameTextWide(unit.Name(), Name)) return &unit;
  return nullptr;
}

void TUnitManager::Initialize(const AnsiString& FileName) {
  try {
    LoadBaseUnits(FileName);
  } catch (const std::exception& e) {
    ShowMessage(AnsiToWide(FileName) + u": " + Utf8ToWide(e.what()));
  }
}

void TUnitManager::LoadBaseUnits(const AnsiString& FileName) {
  auto object = TRef<TSLStorageObject>(TheStorageManager().GetObject(FileName));
  const TSLDictionary* dict = CheckedCast<TSLDictionary>(object->GetData());
  if (!dict->NameExists(u"BaseUnitsArr")) return;
  const TSLArray* baseUnits = CheckedCast<TSLArray>(dict->GetObjWithName(u"BaseUnitsArr"));
  for (int i = 0; i < baseUnits->GetCount(); ++i) {
    const TSLNamedCollection& record = *CheckedCast<TSLNamedCollection>(baseUnits->GetObjAtIndex(i));
    const WideString name = record.GetStrWithName(u"Name");
    // The name is tested before the record is built, so a duplicate is not parsed further and its
    // display units log no warnings. A record that raises while being built never enters the map.
    if (!FBaseUnitsList.contains(name)) FBaseUnitsList.emplace(name, TBaseUnit(record, FileName));
  }
}

const TBaseUnit* TUnitManager::GetBaseUnitWithName(std::u16string_view Name) const {
  const auto it = FBaseUnitsList.find(Name);
  return it != FBaseUnitsList.end() ? &it->second : nullptr;
}

}  // namespace vt
