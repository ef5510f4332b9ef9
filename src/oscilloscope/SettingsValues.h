// The settings' access to SL dictionaries: each key read only when present (a value of
// another class raises from the typed getter), each written in place when present and
// appended when not, so that a dictionary keeps the order its keys were first written in.
#pragma once

#include <cstdint>
#include <string>

#include "sl/values/Collections.h"

namespace vt {

void PutObject(TSLNamedCollection& Dict, const WideString& Name, TSLObject* Obj);

// Field takes the value under Name when there is one.
void ReadValue(const TSLNamedCollection& Dict, const WideString& Name, bool& Field);
void ReadValue(const TSLNamedCollection& Dict, const WideString& Name, double& Field);
void ReadValue(const TSLNamedCollection& Dict, const WideString& Name, std::string& Field);  // Windows-1252
template <class Int>
  requires std::is_integral_v<Int>
void ReadValue(const TSLNamedCollection& Dict, const WideString& Name, Int& Field) {
  if (Dict.NameExists(Name)) Field = static_cast<Int>(Dict.GetIntWithName(Name));
}
// The same for a unit text, cut to the units' length.
void ReadUnit(const TSLNamedCollection& Dict, const WideString& Name, std::string& Field);

void WriteValue(TSLNamedCollection& Dict, const WideString& Name, bool Value);
void WriteValue(TSLNamedCollection& Dict, const WideString& Name, double Value);
void WriteValue(TSLNamedCollection& Dict, const WideString& Name, const std::string& Value);
void WriteValue(TSLNamedCollection& Dict, const WideString& Name, std::int64_t Value);

}  // namespace vt
