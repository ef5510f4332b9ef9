// The string variable: a text of a fixed greatest length ("MaxSize", at most 255 bytes of
// 8-bit characters), padded with zero bytes on the drive. It shows its text up to the
// first zero byte whatever the display mode.
//
// Threads: the GUI thread only.
#pragma once

#include "variables/VariableItem.h"

namespace vt {

class TStringVarItem final : public TVarItem {
 public:
  // No data until the configuration gives the length; the property "MaxSize" (read-only
  // for a drive variable).
  TStringVarItem(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType);
  const char* ClassName() const override { return "TStringVarItem"; }

  // The cache up to its first zero byte (Raw is not looked at).
  AnsiString BinToDisp(const std::string& Raw) const override;
  // The text cut to the length and padded with zero bytes to it.
  std::string DispToBin(const AnsiString& Text) const override;
  // Bytes past the length are cut, and the first cut of a configuration says so once
  // (with the variable's UPID); the cache takes the bytes in full.
  void SetDataCache(const std::string& Bytes) override;
  TRef<TSLDictionary> GetConfig() const override;
  // "MaxSize" first (required; at most 255, a larger one is cut and logged, one of 0 or
  // less fails as a missing one), which sets the data length; the common keys, "Data";
  // a memory variable's "Address".
  void SetConfig(const TSLNamedCollection& Record) override;
};

}  // namespace vt
