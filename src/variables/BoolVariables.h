// The Boolean variables: a drive flag in the first byte of two ("Bool"), or one bit of a
// 16-bit word ("Bool16"), typically a memory variable whose address names the bit and
// whose write changes only that bit. They show "TRUE" or "FALSE" whatever the display mode.
//
// Threads: the GUI thread only.
#pragma once

#include "variables/VariableItem.h"

namespace vt {

class TBoolVarItemBase : public TVarItem {
 public:
  TBoolVarItemBase(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType, int AFlagBytes);

  // "TRUE" when the flag's bit is set in the flag's bytes.
  AnsiString BinToDisp(const std::string& Raw) const override;
  // "TRUE", "1" or "ON" set the flag's bit, "FALSE", "0" or "OFF" clear it (letter case
  // and blanks around ignored), in two bytes; any other text is refused.
  std::string DispToBin(const AnsiString& Text) const override;

 protected:
  // The bytes that hold the flag: the first of a Bool, both of a Bool16.
  const int FFlagBytes;
};

class TBoolVarItem final : public TBoolVarItemBase {
 public:
  TBoolVarItem(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType)
      : TBoolVarItemBase(AOwner, AParent, ASourceType, 1) {}
  const char* ClassName() const override { return "TBoolVarItem"; }
  // "1h"/"0h" or "1"/"0": 1 unless both bytes are zero.
  AnsiString GetRawDataStr(const AnsiString& Mode) const override;
  TRef<TSLDictionary> GetConfig() const override;
  // The common keys; a memory variable's "Address" and "Data"; Boolean.
  void SetConfig(const TSLNamedCollection& Record) override;
};

class TBool16VarItem final : public TBoolVarItemBase {
 public:
  TBool16VarItem(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType)
      : TBoolVarItemBase(AOwner, AParent, ASourceType, 2) {}
  const char* ClassName() const override { return "TBool16VarItem"; }
  TRef<TSLDictionary> GetConfig() const override;
  // The common keys and "Data"; a memory variable's "Address"; Boolean.
  void SetConfig(const TSLNamedCollection& Record) override;
};

}  // namespace vt
