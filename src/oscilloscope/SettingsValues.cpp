// The settings' dictionary access; see SettingsValues.h.
#include "oscilloscope/SettingsValues.h"

#include "oscilloscope/OscilloscopeLimits.h"
#include "platform/TextConversion.h"

namespace vt {

void PutObject(TSLNamedCollection& Dict, const WideString& Name, TSLObject* Obj) {
  if (Dict.NameExists(Name))
    Dict.ReplaceObjAtIndex(Dict.IndexOfName(Name), Obj);
  else
    Dict.SetObjWithName(Name, Obj);
}

void ReadValue(const TSLNamedCollection& Dict, const WideString& Name, bool& Field) {
  if (Dict.NameExists(Name)) Field = Dict.GetBoolWithName(Name);
}

void ReadValue(const TSLNamedCollection& Dict, const WideString& Name, double& Field) {
  if (Dict.NameExists(Name)) Field = Dict.GetFloatWithName(Name);
}

void ReadValue(const TSLNamedCollection& Dict, const WideString& Name, std::string& Field) {
  if (Dict.NameExists(Name)) Field = WideToAnsi(Dict.GetStrWithName(Name));
}

void ReadUnit(const TSLNamedCollection& Dict, const WideString& Name, std::string& Field) {
  ReadValue(Dict, Name, Field);
  if (Field.size() > kVarUnitLength) Field.resize(kVarUnitLength);
}

void WriteValue(TSLNamedCollection& Dict, const WideString& Name, bool Value) { Dict.SetBoolWithName(Name, Value); }
void WriteValue(TSLNamedCollection& Dict, const WideString& Name, double Value) { Dict.SetFloatWithName(Name, Value); }
void WriteValue(TSLNamedCollection& Dict, const WideString& Name, const std::string& Value) {
  Dict.SetStrWithName(Name, AnsiToWide(Value));
}
void WriteValue(TSLNamedCollection& Dict, const WideString& Name, std::int64_t Value) { Dict.SetIntWithName(Name, Value); }

}  // namespace vt
