// Enumeration parameters: a numeric value that is one of a fixed set of named choices.
// The enumeration directory owns the value and its drive UPID; each enumeration child
// carries one choice's number and caption, and passes reads and writes on to its
// directory. Three widths: 8, 16 and 32 bits, unsigned. Unlike radio directories, these
// are plain nodes, not folders of the model tree.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>

#include "parameters/values/ChoiceParameters.h"

namespace vt {

struct TEnum8Traits : TChoiceTraits {
  using Value = std::uint8_t;
  static constexpr int Size = 1;
  static constexpr int HexDigits = 2;
  static constexpr const char* TypeStr = "UInt8 Enumerator";
  static constexpr const char* ObjType = "UInt8 Enumerator Parameter";
  static constexpr const char* ChildTypeStr = "UInt8";
  static constexpr const char* ChildObjType = "UInt8 EnumChild";
  static constexpr const char* DirClassName = "TEnumDir8Parameter";
  static constexpr const char* ChildClassName = "TEnumChild8Parameter";
  static constexpr TInvalidText ValueInvalid = TInvalidText::WithName;
  static constexpr TInvalidText RAMInvalid = TInvalidText::WithName;
};

struct TEnum16Traits : TEnum8Traits {
  using Value = std::uint16_t;
  static constexpr int Size = 2;
  static constexpr int HexDigits = 4;
  static constexpr const char* TypeStr = "UInt16 Enumerator";
  static constexpr const char* ObjType = "UInt16 Enumerator Parameter";
  static constexpr const char* ChildTypeStr = "UInt16";
  static constexpr const char* ChildObjType = "EnumChild16";
  static constexpr const char* DirClassName = "TEnumDir16Parameter";
  static constexpr const char* ChildClassName = "TEnumChild16Parameter";
  static constexpr TInvalidText ValueInvalid = TInvalidText::NotValid;
  static constexpr TInvalidText RAMInvalid = TInvalidText::NotValid;
};

struct TEnum32Traits : TEnum8Traits {
  using Value = std::uint32_t;
  static constexpr int Size = 4;
  static constexpr int HexDigits = 4;
  static constexpr const char* TypeStr = "UInt32 Enumerator";
  static constexpr const char* ObjType = "UInt32 Enumerator Parameter";
  static constexpr const char* ChildTypeStr = "UInt32";
  static constexpr const char* ChildObjType = "EnumChild32";
  static constexpr const char* DirClassName = "TEnumDir32Parameter";
  static constexpr const char* ChildClassName = "TEnumChild32Parameter";
  // Without "DefValue" the default is 0.
  static constexpr bool DefaultRequired = false;
};

template <class Traits>
class TEnumChildParameterOf;

template <class Traits>
using TEnumDirParameterOf = TChoiceDirParameter<TParameter, Traits, TEnumChildParameterOf<Traits>>;

template <class Traits>
class TEnumChildParameterOf : public TChoiceChildParameter<TParameter, Traits, TEnumDirParameterOf<Traits>> {
 public:
  using TChoiceChildParameter<TParameter, Traits, TEnumDirParameterOf<Traits>>::TChoiceChildParameter;
};

using TEnumDir8Parameter = TEnumDirParameterOf<TEnum8Traits>;
using TEnumDir16Parameter = TEnumDirParameterOf<TEnum16Traits>;
using TEnumDir32Parameter = TEnumDirParameterOf<TEnum32Traits>;
using TEnumChild8Parameter = TEnumChildParameterOf<TEnum8Traits>;
using TEnumChild16Parameter = TEnumChildParameterOf<TEnum16Traits>;
using TEnumChild32Parameter = TEnumChildParameterOf<TEnum32Traits>;

}  // namespace vt
