// The integer variables: 1, 2, 4, 6 or 8 bytes, signed or not. Each shows its raw bytes
// in its display mode ("HEX", "DEC", "BIN", or "SCALED": through its unit, a memory
// variable through its own scale, offset and unit text) and takes an entered text back
// into bytes, refusing what does not fit its width or its limits. The floating-point
// variables share their construction and records.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>

#include "variables/VariableItem.h"

namespace vt {

class TIntVarItem : public TVarItem {
 public:
  // The cache of Width zero bytes, the template's scaling keys and "Data", and a memory
  // variable's "Offset", "Scale", "UnitStr" and "DisplayMode" properties; ObjType names
  // the kind in the property inspector.
  TIntVarItem(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType, int AWidth, bool ASigned,
              const char* ObjType);

  AnsiString BinToDisp(const std::string& Raw) const override;
  // "SCALED" of a memory variable takes the number the text begins with, through scale
  // and offset; of a drive variable a number and its unit's caption, through the unit;
  // "DEC" a decimal integer; "HEX" hexadecimal digits ("h" after, "$" before optional,
  // within the width; a signed value as its two's complement); "BIN" binary digits. Any
  // other mode takes nothing. The result must lie within the class's limits (8-byte
  // classes: any 64-bit value; 6-byte: the 48-bit range).
  std::string DispToBin(const AnsiString& Text) const override;
  // Sign-extended for the signed 1-, 2- and 4-byte classes; the 48-bit classes unsigned.
  std::int64_t BinToInt(const std::string& Raw) const override;
  AnsiString GetRawDataStr(const AnsiString& Mode) const override;
  TRef<TSLDictionary> GetConfig() const override;
  // The common keys, "DisplayMode", "Data", "AdditionalFunction" ("UPIDSCALE:" and a
  // decimal UPID in any letter case: scaled by that UPID; raises the integer parser's
  // error for a UPID that is not a number); of a drive variable "DefValue", "MinValue",
  // "MaxValue" and "UUID", of a memory variable "Address", "Scale", "Offset", "UnitStr".
  void SetConfig(const TSLNamedCollection& Record) override;

  // The type's bounds (the 48-bit classes check their range themselves).
  virtual std::int64_t GetMaxValue() const;
  virtual std::int64_t GetMinValue() const;
  // The value in the current unit system and in SI; 0 while not valid or without a unit.
  virtual double GetFloatValue() const;
  virtual double GetSIValue() const;
  // The text of a limit in the display mode.
  AnsiString IntToDisp(std::int64_t Value) const;

  int Width() const { return FWidth; }
  bool IsSigned() const { return FSigned; }

 protected:
  // The value the bytes stand for: sign-extended for every signed width.
  std::int64_t SignedValue(const std::string& Raw) const;
  // The value as a double: unsigned 64-bit values stay positive.
  double NumberOf(std::int64_t Value) const;
  // Value × scale + offset, and the unit text after a blank when there is one.
  AnsiString ScaledMemoryText(std::int64_t Value) const;
  // A drive variable's value through its unit, without (Factor 0) or with the unit's
  // extra factor; empty without a unit.
  AnsiString ScaledDriveText(std::int64_t Value, bool WithFactor) const;
  // (Number - offset) / scale rounded, refusing a result that is no finite number.
  std::int64_t MemoryRaw(double Number) const;
  std::int64_t ScaledEntry(const AnsiString& Text) const;
  std::string DispToBin48(const AnsiString& Text) const;
  // The value through the unit in System: the current one or SI.
  double UnitValue(TUnitSystem System, bool CurrentSystem) const;

  const int FWidth;
  const bool FSigned;
};

// The integer classes by width and signedness; Name is the class name.
inline constexpr char UInt8VarItemName[] = "TUInt8VarItem";
inline constexpr char SInt8VarItemName[] = "TSInt8VarItem";
inline constexpr char UInt16VarItemName[] = "TUInt16VarItem";
inline constexpr char SInt16VarItemName[] = "TSInt16VarItem";
inline constexpr char UInt32VarItemName[] = "TUInt32VarItem";
inline constexpr char SInt32VarItemName[] = "TSInt32VarItem";
inline constexpr char UInt48VarItemName[] = "TUInt48VarItem";
inline constexpr char SInt48VarItemName[] = "TSInt48VarItem";
inline constexpr char UInt64VarItemName[] = "TUInt64VarItem";
inline constexpr char SInt64VarItemName[] = "TSInt64VarItem";
inline constexpr char UInt8VarObj[] = "UInt8 Variable";
inline constexpr char SInt8VarObj[] = "SInt8 Variable";
inline constexpr char UInt16VarObj[] = "UInt16 Variable";
inline constexpr char SInt16VarObj[] = "SInt16 Variable";
inline constexpr char UInt32VarObj[] = "UInt32 Variable";
inline constexpr char SInt32VarObj[] = "SInt32 Variable";
inline constexpr char UInt48VarObj[] = "UInt48 Variable";
inline constexpr char SInt48VarObj[] = "SInt48 Variable";
inline constexpr char UInt64VarObj[] = "UInt64 Variable";
inline constexpr char SInt64VarObj[] = "SInt64 Variable";
using TUInt8VarItem = TVarItemClass<TIntVarItem, UInt8VarItemName, UInt8VarObj, 1, false>;
using TSInt8VarItem = TVarItemClass<TIntVarItem, SInt8VarItemName, SInt8VarObj, 1, true>;
using TUInt16VarItem = TVarItemClass<TIntVarItem, UInt16VarItemName, UInt16VarObj, 2, false>;
using TSInt16VarItem = TVarItemClass<TIntVarItem, SInt16VarItemName, SInt16VarObj, 2, true>;
using TUInt32VarItem = TVarItemClass<TIntVarItem, UInt32VarItemName, UInt32VarObj, 4, false>;
using TSInt32VarItem = TVarItemClass<TIntVarItem, SInt32VarItemName, SInt32VarObj, 4, true>;
using TUInt48VarItem = TVarItemClass<TIntVarItem, UInt48VarItemName, UInt48VarObj, 6, false>;
using TSInt48VarItem = TVarItemClass<TIntVarItem, SInt48VarItemName, SInt48VarObj, 6, true>;
using TUInt64VarItem = TVarItemClass<TIntVarItem, UInt64VarItemName, UInt64VarObj, 8, false>;
using TSInt64VarItem = TVarItemClass<TIntVarItem, SInt64VarItemName, SInt64VarObj, 8, true>;

}  // namespace vt
