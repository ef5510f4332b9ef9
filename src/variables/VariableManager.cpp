// The registry of variable item classes; see VariableManager.h.
#include "variables/VariableManager.h"

#include <memory>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/settings/ListDisplayInfo.h"
#include "variables/BoolVariables.h"
#include "variables/EnumVariables.h"
#include "variables/FloatVariables.h"
#include "variables/IntegerVariables.h"
#include "variables/StringVariables.h"

namespace vt {

// Maps type names to the factories that make variable items, and keeps the variable list's display
// settings beside them. CreateVariableManager has to run before VariableManager gives anything but
// null; RegisterVariableClasses then fills the manager passed to it. Registering and looking up
// both upper-case the name, so letter case doesn't matter.
TVariableManager::TVariableManager() {
  for (int i = 0; i < VarDefaultWidthColumns; ++i) ColsWidth[static_cast<std::size_t>(i)] = VarDefaultColumnWidth;
}

void TVariableManager::Initialize(const TSLDictionary* Settings) {
  ReadListDisplayInfo(Settings, FShowDetails, ColsWidth);
}

void TVariableManager::RegisterVariableClass(TVariableClass AClass, const AnsiString& AName) {
  // try_emplace leaves an existing entry alone: "UINT16" after "UInt16" throws and the first
  // factory stays. The throw comes before the name is appended, so FClassNames gets no duplicate.
  if (!VariableClassList.try_emplace(UpperCaseAnsi(AName), std::move(AClass)).second)
    throw Exception(
        Format("%s.RegisterVariableClass: variable class with name %s already registered", ClassName(), AName));
  FClassNames.push_back(AName);
}

bool TVariableManager::VariableClassExists(const AnsiString& AName) const {
  return VariableClassList.contains(UpperCaseAnsi(AName));
}

// The reference points into the table, so it must not be used after the manager is freed.
const TVariableClass& TVariableManager::GetVariableClass(const AnsiString& AName) const {
  const auto it = VariableClassList.find(UpperCaseAnsi(AName));
  if (it == VariableClassList.end())
    throw Exception(Format("%s.GetVariableClass: variable class with name %s doesn't exist", ClassName(), AName));
  return it->second;
}

namespace {
std::unique_ptr<TVariableManager> TheVariableManager;
}

TVariableManager* VariableManager() { return TheVariableManager.get(); }

void CreateVariableManager() {
  // Replacing the manager here would leave pointers already taken from VariableManager dangling,
  // so a second call throws until FreeVariableManager has run.
  if (TheVariableManager) throw Exception("CreateVariableManager: variable manager already exists");
  TheVariableManager = std::make_unique<TVariableManager>();
}

void FreeVariableManager() { TheVariableManager.reset(); }

// A second run on the same manager throws at its first entry, "UInt8".
void RegisterVariableClasses(TVariableManager& Manager) {
  const std::pair<TVariableClass, const char*> classes[] = {
      {VariableClassOf<TUInt8VarItem>(), "UInt8"},
      {VariableClassOf<TSInt8VarItem>(), "SInt8"},
      {VariableClassOf<TUInt16VarItem>(), "UInt16"},
      {VariableClassOf<TSInt16VarItem>(), "SInt16"},
      {VariableClassOf<TUInt32VarItem>(), "UInt32"},
      {VariableClassOf<TSInt32VarItem>(), "SInt32"},
      {VariableClassOf<TUInt48VarItem>(), "UInt48"},
      {VariableClassOf<TSInt48VarItem>(), "SInt48"},
      {VariableClassOf<TUInt64VarItem>(), "UInt64"},
      {VariableClassOf<TSInt64VarItem>(), "SInt64"},
      {VariableClassOf<TBoolVarItem>(), "Bool"},
      {VariableClassOf<TBool16VarItem>(), "Bool16"},
      {VariableClassOf<TStringVarItem>(), "String"},
      {VariableClassOf<TFloat32VarItem>(), "FloatIEEE754"},
      {VariableClassOf<TDouble64VarItem>(), "DoubleIEEE754"},
      {VariableClassOf<TEnumDir32VarItem>(), "EnumDir32"},
      {VariableClassOf<TEnumDir16VarItem>(), "EnumDir16"},
      {VariableClassOf<TEnumDir8VarItem>(), "EnumDir8"}};
  for (const auto& [variableClass, name] : classes) Manager.RegisterVariableClass(variableClass, name);
}

}  // namespace vt
