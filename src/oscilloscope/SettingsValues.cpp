// The settings' dictionary access; see SettingsValues.h.
#include "oscilloscope/SettingsValues.h"

#include "oscilloscope/OscilloscopeLimits.h"
#include "platform/TextConversion.h"
#include "sl/values/Scalars.h"

namespace vt {

void PutObject(TSLNamedCollection& Dict, const WideString& Name, TSLObject* Obj) {
  if (Dict.NameExists(Name))
    Dict.ReplaceObjAtIndex(Dict.IndexOfName(Name), Obj);
  else
    Dict.SetObjWithName(Name, Obj);
}

// An absent key leaves Field as it was, so the value the caller set beforehand serves as the
// default.
void ReadValue(const TSLNamedCollection& Dict, const WideString& Name, bool& Field) {
  if (Dict.NameExists(Name)) Field = Dict.GetBoolWithName(Name);
}

void ReadValue(const TSLNamedCollection& Dict, const WideString& Name, double& Field) {
  if (Dict.NameExists(Name)) Field = Dict.GetFloatWithName(Name);
}

void ReadValue(const TSLNamedCollection& Dict, const WideString& Name, std::string& Field) {
  if (Dict.NameExists(Name)) Field = WideToAnsi(Dict.GetStrWithName(Name));
}

// The cut also applies when the key is absent, so a default longer than kVarUnitLength is
// shortened as well. It counts bytes, which in Windows-1252 are characters.
void ReadUnit(const TSLNamedCollection& Dict, const WideString& Name, std::string& Field) {
  ReadValue(Dict, Name, Field);
  if (Field.size() > kVarUnitLength) Field.resize(kVarUnitLength);
}

// A new value object each time, so that a key of another class is replaced too.
void WriteValue(TSLNamedCollection& Dict, const WideString& Name, bool Value) {
  // The MakeRef temporary dies at the end of this statement, so the dictionary has to hold its own
  // reference by then.
  PutObject(Dict, Name, MakeRef<TSLBoolean>(Value).get());
}
void WriteValue(TSLNamedCollection& Dict, const WideString& Name, double Value) {
  PutObject(Dict, Name, MakeRef<TSLDouble>(Value).get());
}
// Value has to be a std::string already: a bare literal would convert to bool first and pick that
// overload.
void WriteValue(TSLNamedCollection& Dict, const WideString& Name, const std::string& Value) {
  PutObject(Dict, Name, MakeRef<TSLString>(AnsiToWide(Value)).get());
}
// TSettingsWriter widens its integers before calling this, since a plain int would be ambiguous
// between the bool, double and 64-bit overloads.
void WriteValue(TSLNamedCollection& Dict, const WideString& Name, std::int64_t Value) {
  PutObject(Dict, Name, MakeRef<TSLLongint>(Value).get());
}

}  // namespace vt
