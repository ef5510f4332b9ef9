// The registry of variable item classes by type name, one for the whole program: the
// variable service makes each variable of a description or a configuration record from
// the class registered under the record's type name. It also keeps what the variable
// views start from (the "Variable" settings: detail columns and column widths) and the
// views' factories, and TVariableClient is the client those views hold.
//
// Threads: the GUI thread only.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "platform/TextConversion.h"
#include "runtime/settings/ListDisplayInfo.h"
#include "runtime/tasks/Services.h"
#include "variables/VariableItem.h"
#include "variables/VariableLimits.h"

namespace vt {

class TApplicationViewFactory;
class TSLDictionary;

class TVariableManager {
 public:
  TVariableManager();
  const char* ClassName() const { return "TVariableManager"; }

  // Reads "DisplayInfo" of the program settings' "Variable" dictionary: "ShowDetails"
  // and the "Width" of the records of "WidthsArray", the first nine only. Without the
  // dictionary or the key the defaults stay; settings it cannot read raise and change
  // nothing.
  void Initialize(const TSLDictionary* Settings);

  // Names compare without regard to case. Raises "%s.RegisterVariableClass: variable
  // class with name %s already registered".
  void RegisterVariableClass(TVariableClass AClass, const AnsiString& AName);
  bool VariableClassExists(const AnsiString& AName) const;
  // Raises "%s.GetVariableClass: variable class with name %s doesn't exist".
  const TVariableClass& GetVariableClass(const AnsiString& AName) const;
  // The names as registered, in their order.
  const std::vector<AnsiString>& ClassNames() const { return FClassNames; }

  std::int32_t GetColWidth(int Index) const { return ColsWidth.at(static_cast<std::size_t>(Index)); }
  bool ShowDetails() const { return FShowDetails; }
  static int StrToVarType(const AnsiString& Name) { return vt::StrToVarType(Name); }
  static AnsiString VarTypeToStr(int Code) { return vt::VarTypeToStr(Code); }

  std::array<std::int32_t, VarColumnCount> ColsWidth{};
  // The list view of one section, the view of every section's node; the section list,
  // the view of the service's node. Set by the views; not owned.
  TApplicationViewFactory* FVarModelView = nullptr;
  TApplicationViewFactory* FDirModelView = nullptr;

 private:
  bool FShowDetails = false;
  std::map<AnsiString, TVariableClass> VariableClassList;  // by upper-cased name
  std::vector<AnsiString> FClassNames;
};

// The global manager, none until created.
TVariableManager* VariableManager();
// Raises "CreateVariableManager: variable manager already exists".
void CreateVariableManager();
void FreeVariableManager();

// Registers the 18 classes in their fixed order: the integers "UInt8" to "SInt64",
// "Bool", "Bool16", "String", "FloatIEEE754", "DoubleIEEE754", "EnumDir32", "EnumDir16",
// "EnumDir8".
void RegisterVariableClasses(TVariableManager& Manager);

// The client of the variable service a view holds, with the view's own columns.
class TVariableClient : public TListViewClient<VarColumnCount> {
 public:
  const char* ClassName() const override { return "TVariableClient"; }
};

}  // namespace vt
