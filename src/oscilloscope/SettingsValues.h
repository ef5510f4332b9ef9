// The settings' access to SL dictionaries: each key read only when present (a value of
// another class raises from the typed getter), each written in place when present and
// appended when not, so that a dictionary keeps the order its keys were first written in.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "sl/values/CheckedInt.h"
#include "sl/values/Collections.h"

namespace vt {

void PutObject(TSLNamedCollection& Dict, const WideString& Name, TSLObject* Obj);

// Field takes the value under Name when there is one.
void ReadValue(const TSLNamedCollection& Dict, const WideString& Name, bool& Field);
void ReadValue(const TSLNamedCollection& Dict, const WideString& Name, double& Field);
void ReadValue(const TSLNamedCollection& Dict, const WideString& Name, std::string& Field);  // Windows-1252
// Raises "<Name>: value out of range." for a number Field cannot hold.
template <class Int>
  requires std::is_integral_v<Int>
void ReadValue(const TSLNamedCollection& Dict, const WideString& Name, Int& Field) {
  if (Dict.NameExists(Name)) Field = CheckedInt<Int>(Dict.GetIntWithName(Name), Name);
}
// The same for a unit text, cut to the units' length.
void ReadUnit(const TSLNamedCollection& Dict, const WideString& Name, std::string& Field);

void WriteValue(TSLNamedCollection& Dict, const WideString& Name, bool Value);
void WriteValue(TSLNamedCollection& Dict, const WideString& Name, double Value);
void WriteValue(TSLNamedCollection& Dict, const WideString& Name, const std::string& Value);
void WriteValue(TSLNamedCollection& Dict, const WideString& Name, std::int64_t Value);

// The visitors a settings class walks its stored fields with, in the order they are
// written: one list of keys serves reading and writing alike.
struct TSettingsReader {
  const TSLNamedCollection& Dict;
  template <class T>
  void operator()(const char16_t* Name, T& Field) const {
    ReadValue(Dict, Name, Field);
  }
  void Unit(const char16_t* Name, std::string& Field) const { ReadUnit(Dict, Name, Field); }
};

struct TSettingsWriter {
  TSLNamedCollection& Dict;
  void operator()(const char16_t* Name, bool Field) const { WriteValue(Dict, Name, Field); }
  void operator()(const char16_t* Name, double Field) const { WriteValue(Dict, Name, Field); }
  void operator()(const char16_t* Name, const std::string& Field) const { WriteValue(Dict, Name, Field); }
  template <class Int>
    requires std::is_integral_v<Int>
  void operator()(const char16_t* Name, Int Field) const {
    WriteValue(Dict, Name, static_cast<std::int64_t>(Field));
  }
  void Unit(const char16_t* Name, const std::string& Field) const { WriteValue(Dict, Name, Field); }
};

}  // namespace vt
