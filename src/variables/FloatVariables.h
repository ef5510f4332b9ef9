// The floating-point variables: an IEEE 754 single (4 bytes) or double (8 bytes),
// little-endian as the drive sends it. "SCALED" shows and takes the number itself
// through scale and offset; the other modes show and take its bit pattern as an integer,
// so that the raw bytes can be looked at and entered.
//
// Threads: the GUI thread only.
#pragma once

#include "variables/IntegerVariables.h"

namespace vt {

class TFloatVarItem : public TIntVarItem {
 public:
  TFloatVarItem(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType, int AWidth, const char* ObjType);

  AnsiString BinToDisp(const std::string& Raw) const override;
  // "SCALED": a bare number, (number - offset) / scale (a single rounded to single
  // precision before and after); "HEX" and "BIN": the pattern's digits, at most as many
  // as the width holds; "DEC": the pattern as a signed integer of the width. Any other
  // mode takes nothing.
  std::string DispToBin(const AnsiString& Text) const override;
  AnsiString GetRawDataStr(const AnsiString& Mode) const override;
  std::int64_t GetMaxValue() const override;
  std::int64_t GetMinValue() const override;
  // The stored number itself: no scale, unit or validity.
  double GetFloatValue() const override;
  double GetSIValue() const override { return GetFloatValue(); }

 private:
  // The bytes as a number.
  double Number(const std::string& Raw) const;
  // The bit pattern: a single's unsigned, a double's as a signed 64-bit number.
  std::int64_t Pattern(const std::string& Raw) const;
};

inline constexpr char Float32VarItemName[] = "TFloat32VarItem";
inline constexpr char Double64VarItemName[] = "TDouble64VarItem";
inline constexpr char Float32VarObj[] = "Float_IEEE_754 Variable";
inline constexpr char Double64VarObj[] = "Double_IEEE_754 Variable";
using TFloat32VarItem = TVarItemClass<TFloatVarItem, Float32VarItemName, Float32VarObj, 4>;
using TDouble64VarItem = TVarItemClass<TFloatVarItem, Double64VarItemName, Double64VarObj, 8>;

}  // namespace vt
