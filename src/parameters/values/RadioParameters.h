// Radio parameters: a value that is one of a fixed set of options, each option a node
// of its own. The radio directory is a folder that owns the value, its copies and its
// telegrams; each radio child is a boolean-like option that is true while the
// directory's whole value equals the option's own value, and that puts its value into
// the directory when set true. Four widths: 8, 16 and 32 bits, and the bit variant (a
// 16-bit word meant to hold 0 or 1, with byte-sized options).
//
// Every width keeps a new value for safety parameters with the same operations.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>

#include "parameters/values/BoolParameters.h"
#include "parameters/values/ChoiceParameters.h"
#include "parameters/values/DirectoryParameters.h"

namespace vt {

// Images of the shared tree image list.
inline constexpr std::int32_t RadioImage = 23;
inline constexpr std::int32_t SafetyRadioImage = 180;

struct TRadio8Traits : TChoiceTraits {
  using Value = std::uint8_t;
  static constexpr int Size = 1;
  static constexpr int HexDigits = 2;
  static constexpr const char* TypeStr = "UInt8";
  static constexpr const char* ObjType = "UInt8 RadioDir Parameter";
  static constexpr const char* ChildTypeStr = TypeStr;
  static constexpr const char* ChildObjType = "UInt8 RadioChild";
  static constexpr const char* DirClassName = "TRadioDir8Parameter";
  static constexpr const char* ChildClassName = "TRadioChild8Parameter";
  static constexpr TInvalidText ValueInvalid = TInvalidText::NotValid;
  static constexpr TInvalidText RAMInvalid = TInvalidText::NotValidJoined;
  static constexpr bool SafetyImage = true;
  static constexpr bool Bit = false;
};

struct TRadio16Traits : TRadio8Traits {
  using Value = std::uint16_t;
  static constexpr int Size = 2;
  static constexpr int HexDigits = 4;
  static constexpr const char* TypeStr = "UInt16";
  static constexpr const char* ObjType = "UInt16 RadioDir Parameter";
  static constexpr const char* ChildTypeStr = TypeStr;
  static constexpr const char* ChildObjType = "UInt16 RadioChild";
  static constexpr const char* DirClassName = "TRadioDir16Parameter";
  static constexpr const char* ChildClassName = "TRadioChild16Parameter";
  static constexpr TInvalidText RAMInvalid = TInvalidText::NotValid;
  static constexpr bool SetsUnitSystem = true;
  static constexpr bool SafetyImage = false;
};

struct TRadio32Traits : TRadio16Traits {
  using Value = std::int32_t;
  static constexpr int Size = 4;
  static constexpr const char* TypeStr = "UInt32";
  static constexpr const char* ObjType = "UInt32 RadioDir Parameter";
  static constexpr const char* ChildTypeStr = TypeStr;
  static constexpr const char* ChildObjType = "UInt32 RadioChild";
  static constexpr const char* DirClassName = "TRadioDir32Parameter";
  static constexpr const char* ChildClassName = "TRadioChild32Parameter";
  static constexpr TInvalidText ValueInvalid = TInvalidText::WithName;
  static constexpr TInvalidText RAMInvalid = TInvalidText::WithName;
  static constexpr bool SetsUnitSystem = false;
};

struct TRadioBitTraits : TRadio16Traits {
  using Value = std::uint16_t;
  static constexpr int HexDigits = 1;
  static constexpr const char* TypeStr = "Bit";
  static constexpr const char* ObjType = "Bit RadioDir Parameter";
  static constexpr const char* ChildTypeStr = TypeStr;
  static constexpr const char* ChildObjType = "Bit RadioChild";
  static constexpr const char* DirClassName = "TRadioDirBitParameter";
  static constexpr const char* ChildClassName = "TRadioChildBitParameter";
  static constexpr TEmptyEntry EmptyEntry = TEmptyEntry::ParseError;
  static constexpr bool SetsUnitSystem = false;
  static constexpr bool SignExtendLowByte = true;
  static constexpr bool Bit = true;
};

template <class Traits>
class TRadioChildParameterOf;

template <class Traits>
class TRadioDirParameterOf;

// The bit directory's texts of its two states: "SCALED" the caption of the last option
// of value 1 (0), "HEX" "1h" ("0h"), any other mode "1" ("0"). Without an option of
// value 0 the cleared text is "Bit Cleared"; without one of value 1 the set text is empty.
AnsiString BitStateText(const TRadioDirParameterOf<TRadioBitTraits>& Directory, bool Set, const AnsiString& Mode);

template <class Traits>
class TRadioDirParameterOf : public TChoiceDirParameter<TGenericDirParameter, Traits, TRadioChildParameterOf<Traits>> {
  using Inherited = TChoiceDirParameter<TGenericDirParameter, Traits, TRadioChildParameterOf<Traits>>;

 public:
  // Reads "DefValue" (required).
  TRadioDirParameterOf(TParameterService* AOwner, const TSLNamedCollection* ARecord) : Inherited(AOwner, ARecord) {
    this->SetImage(Traits::SafetyImage && this->IsSafetyParameter() ? SafetyRadioImage : RadioImage);
  }

  // The bit directory's texts of its two states.
  AnsiString GetBitSetValueStr(const AnsiString& Mode) const requires Traits::Bit {
    return BitStateText(*this, true, Mode);
  }
  AnsiString GetBitClearedValueStr(const AnsiString& Mode) const requires Traits::Bit {
    return BitStateText(*this, false, Mode);
  }
};

// The bit variant's options carry a byte.
template <class Traits>
using TRadioChildValue = std::conditional_t<Traits::Bit, std::uint8_t, typename Traits::Value>;

template <class Traits>
class TRadioChildParameterOf
    : public TChoiceChildParameter<TGenericBoolParameter, Traits, TRadioDirParameterOf<Traits>,
                                   TRadioChildValue<Traits>> {
  using Inherited =
      TChoiceChildParameter<TGenericBoolParameter, Traits, TRadioDirParameterOf<Traits>, TRadioChildValue<Traits>>;
  using Inherited::FChildValue;

 public:
  using typename Inherited::TDirectory;
  using Inherited::Directory;
  using Inherited::Inherited;

  // Selected: the directory's value is this option's.
  bool GetBoolValue() override { return Directory()->GetValue() == FChildValue; }
  bool GetRAMBoolValue() override {
    TDirectory* directory = Directory();
    return (Traits::Bit ? directory->GetRAMValue() : directory->RAMValue()) == FChildValue;
  }
  bool GetNewBoolValue() override { return Directory()->GetNewValue() == FChildValue; }
  // True selects the option; false does nothing (another option is selected instead).
  void SetBoolValue(bool Value) override {
    if (Value) Directory()->SetValue(FChildValue);
  }
  void SetNewBoolValue(bool Value) override {
    if (Value) Directory()->SetNewValue(FChildValue);
  }

  // The option's value text; a bit option shows nothing while not selected.
  void GetScaledValue(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) override {
    Value.ValueStr = Traits::Bit && !GetBoolValue() ? AnsiString() : this->GetChildValueStr(Mode);
    Value.UnitStr = TUnitStr();
  }
  void GetScaledNewValue(TValueRec& Value, TUnitSystem System, const AnsiString& Mode) override {
    Value.ValueStr = this->GetChildValueStr(Mode);
    Value.UnitStr = TUnitStr();
  }
};

using TRadioDir8Parameter = TRadioDirParameterOf<TRadio8Traits>;
using TRadioDir16Parameter = TRadioDirParameterOf<TRadio16Traits>;
using TRadioDir32Parameter = TRadioDirParameterOf<TRadio32Traits>;
using TRadioDirBitParameter = TRadioDirParameterOf<TRadioBitTraits>;
using TRadioChild8Parameter = TRadioChildParameterOf<TRadio8Traits>;
using TRadioChild16Parameter = TRadioChildParameterOf<TRadio16Traits>;
using TRadioChild32Parameter = TRadioChildParameterOf<TRadio32Traits>;
using TRadioChildBitParameter = TRadioChildParameterOf<TRadioBitTraits>;

}  // namespace vt
