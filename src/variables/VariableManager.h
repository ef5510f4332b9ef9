// The registry of variable item classes by type name, one for the whole program: the
// variable service makes each variable of a description or a configuration record from
// the class registered under the record's type name.
//
// Threads: the GUI thread only.
#pragma once

#include <map>

#include "platform/TextConversion.h"
#include "variables/VariableItem.h"

namespace vt {

class TVariableManager {
 public:
  const char* ClassName() const { return "TVariableManager"; }

  // Names compare without regard to case. Raises "%s.RegisterVariableClass: variable
  // class with name %s already registered".
  void RegisterVariableClass(TVariableClass AClass, const AnsiString& AName);
  bool VariableClassExists(const AnsiString& AName) const;
  // Raises "%s.GetVariableClass: variable class with name %s doesn't exist".
  const TVariableClass& GetVariableClass(const AnsiString& AName) const;

 private:
  std::map<AnsiString, TVariableClass> VariableClassList;  // by upper-cased name
};

// The global manager, none until created.
TVariableManager* VariableManager();
// Raises "CreateVariableManager: variable manager already exists".
void CreateVariableManager();
void FreeVariableManager();

// Registers the integer classes "UInt8" to "SInt64".
void RegisterVariableClasses(TVariableManager& Manager);

}  // namespace vt
