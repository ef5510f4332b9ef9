// The enumeration variables: a value of 1, 2 or 4 bytes whose allowed values have names,
// one child per value. "SCALED" shows and takes a child's caption, "HEX" and "DEC" a
// number, but only one a child carries.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "variables/VariableItem.h"

namespace vt {

class TEnumDirVarItem;

// One named value of an enumeration.
class TEnumChildVarItem {
 public:
  TEnumChildVarItem(TEnumDirVarItem* AParent, AnsiString AName, std::int32_t AChildValue, std::uint8_t APermission)
      : FEnumParent(AParent), FChildName(std::move(AName)), FChildValue(AChildValue), FPermission(APermission) {}
  // "HEX": the value's digits for the enumeration's width and "h" ("0005h"); "DEC": the
  // value; any other mode: the caption.
  AnsiString GetChildValueStr(const AnsiString& ADisplayMode) const;

  TEnumDirVarItem* const FEnumParent;
  std::unique_ptr<TEnumChildVarItem> FNext;
  const AnsiString FChildName;
  const std::int32_t FChildValue;
  const std::uint8_t FPermission;  // which levels the documentation lists it for
};

class TEnumDirVarItem : public TVarItem {
 public:
  TEnumDirVarItem(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType, int AWidth,
                  const char* ObjType);

  // Appends a child.
  void AddChild(const AnsiString& AName, std::int32_t AChildValue, std::uint8_t APermission);
  const TEnumChildVarItem* FirstChild() const { return FChild.get(); }

  // "SCALED": the caption of the first child of the value, else the value in decimal.
  AnsiString BinToDisp(const std::string& Raw) const override;
  // The first child whose text in the display mode matches (letter case ignored) gives
  // the value: "SCALED" a caption, "DEC" and "HEX" a number; raises "No Child Found!"
  // without children, "No Valid Child Found!" when none matches. "BIN" and any other
  // mode take nothing.
  std::string DispToBin(const AnsiString& Text) const override;
  AnsiString GetRawDataStr(const AnsiString& Mode) const override;
  TRef<TSLDictionary> GetConfig() const override;
  // The common keys, "DisplayMode"; of a drive variable "DefValue", of a memory
  // variable "Address" and "Data". The children stay.
  void SetConfig(const TSLNamedCollection& Record) override;
  int Width() const { return FWidth; }

 private:
  const int FWidth;
  std::unique_ptr<TEnumChildVarItem> FChild;
};

inline constexpr char EnumDir8VarItemName[] = "TEnumDir8VarItem";
inline constexpr char EnumDir16VarItemName[] = "TEnumDir16VarItem";
inline constexpr char EnumDir32VarItemName[] = "TEnumDir32VarItem";
inline constexpr char EnumDir8VarObj[] = "EnumDir8 Variable";
inline constexpr char EnumDir16VarObj[] = "EnumDir16 Variable";
inline constexpr char EnumDir32VarObj[] = "EnumDir32 Variable";
using TEnumDir8VarItem = TVarItemClass<TEnumDirVarItem, EnumDir8VarItemName, EnumDir8VarObj, 1>;
using TEnumDir16VarItem = TVarItemClass<TEnumDirVarItem, EnumDir16VarItemName, EnumDir16VarObj, 2>;
using TEnumDir32VarItem = TVarItemClass<TEnumDirVarItem, EnumDir32VarItemName, EnumDir32VarObj, 4>;

}  // namespace vt
