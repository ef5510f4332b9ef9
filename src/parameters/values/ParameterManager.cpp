// The parameter class registry and the parameter client; see ParameterManager.h.
#include "parameters/values/ParameterManager.h"

#include <utility>

#include "parameters/values/BoolParameters.h"
#include "parameters/values/DirectoryParameters.h"
#include "parameters/values/EnumParameters.h"
#include "parameters/values/FloatParameters.h"
#include "parameters/values/IntegerParameters.h"
#include "parameters/values/RadioParameters.h"
#include "parameters/values/StringParameters.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/settings/ListDisplayInfo.h"
#include "ui/ImageList.h"

namespace vt {

// Keeps a registry from type names to the functions that build parameter nodes, and owns the
// program's one manager object that holds it. CreateParameterManager comes first, then the
// registration of the classes, and only then can a lookup by name succeed. Names are keyed in
// upper case, so lookups ignore letter case, while the registered spelling is kept beside the
// function for the way back from class to name. The same object carries list display settings:
// column widths start at a default and Initialize passes them on to be read from the settings.
TParameterManager::TParameterManager() { ColsWidth.fill(DefaultColumnWidth); }

TParameterManager::~TParameterManager() = default;

void TParameterManager::Initialize(const TSLDictionary* Settings) {
  ReadListDisplayInfo(Settings, FShowDetails, ColsWidth);
}

void TParameterManager::RegisterParameterClass(TParameterClass AClass, const AnsiString& AName) {
  // try_emplace leaves an existing entry alone, so a second "BOOL" after "Bool" throws and the
  // first class stays registered.
  if (!ParameterClassList.try_emplace(UpperCaseAnsi(AName), TRegisteredClass{AName, AClass}).second)
    throw Exception(
        Format("%s.RegisterParameterClass: parameter class with name %s already registered", ClassName(), AName));
}

bool TParameterManager::ParameterClassExists(const AnsiString& AName) const {
  return ParameterClassList.contains(UpperCaseAnsi(AName));
}

// An unknown name throws instead of giving null; ParameterClassExists tests a name without that
// risk.
TParameterClass TParameterManager::GetParameterClass(const AnsiString& AName) const {
  const auto it = ParameterClassList.find(UpperCaseAnsi(AName));
  if (it == ParameterClassList.end())
    throw Exception(Format("%s.GetParameterClass: parameter class with name %s doesn't exist", ClassName(), AName));
  return it->second.Class;
}

// Searches the whole map, comparing function addresses; a class nobody registered gives an empty
// name.
AnsiString TParameterManager::GetName(TParameterClass AClass) const {
  for (const auto& entry : ParameterClassList)
    if (entry.second.Class == AClass) return entry.second.Name;
  return {};
}

namespace {
std::unique_ptr<TParameterManager> TheParameterManager;
}

// Null before CreateParameterManager and after FreeParameterManager; the caller gets no ownership.
TParameterManager* ParameterManager() { return TheParameterManager.get(); }

void CreateParameterManager() {
  // Replacing a live manager would leave pointers already handed out dangling, so a second call
  // throws.
  if (TheParameterManager) throw Exception("CreateParameterManager: parameter manager already exists");
  TheParameterManager = std::make_unique<TParameterManager>();
}

void FreeParameterManager() { TheParameterManager.reset(); }

void RegisterParameterClasses(TParameterManager& Manager) {
  RegisterIntegerParameterClasses(Manager);
  const std::pair<TParameterClass, const char*> classes[] = {
      {ParameterClassOf<TEnumDir32Parameter>(), "EnumDir32"},
      {ParameterClassOf<TEnumDir16Parameter>(), "EnumDir16"},
      {ParameterClassOf<TEnumDir8Parameter>(), "EnumDir8"},
      {ParameterClassOf<TEnumChild32Parameter>(), "EnumChild32"},
      {ParameterClassOf<TEnumChild16Parameter>(), "EnumChild16"},
      {ParameterClassOf<TEnumChild8Parameter>(), "EnumChild8"},
      {ParameterClassOf<TRadioDir32Parameter>(), "RadioDir32"},
      {ParameterClassOf<TRadioDir16Parameter>(), "RadioDir16"},
      {ParameterClassOf<TRadioDir8Parameter>(), "RadioDir8"},
      {ParameterClassOf<TRadioDirBitParameter>(), "RadioDirBit"},
      {ParameterClassOf<TRadioChild32Parameter>(), "RadioChild32"},
      {ParameterClassOf<TRadioChild16Parameter>(), "RadioChild"},  // the 16-bit option
      {ParameterClassOf<TRadioChild8Parameter>(), "RadioChild8"},
      {ParameterClassOf<TRadioChildBitParameter>(), "RadioChildBit"},
      {ParameterClassOf<TDirectoryParameter>(), "Directory"},
      {ParameterClassOf<TBoolParameter>(), "Bool"},
      {ParameterClassOf<TStringParameter>(), "String"},
      {ParameterClassOf<TClassDirParameter>(), "ClassDir"},
      {ParameterClassOf<TCapDirParameter>(), "CapDir"},
      {ParameterClassOf<TFloat32Parameter>(), "FLOATIEEE754"},
      {ParameterClassOf<TDouble64Parameter>(), "DOUBLEIEEE754"},
  };
  // A name already taken throws here and the entries before it stay registered, so a manager can
  // go through this function only once.
  for (const auto& [parameterClass, name] : classes) Manager.RegisterParameterClass(parameterClass, name);
}

}  // namespace vt
