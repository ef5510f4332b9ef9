// The variables of a drive: the base of every variable item and the integer items. A
// variable is named by its master UPID and sent to the drive under its device UPID; its
// value is kept as the raw little-endian bytes the drive sends. Each item class reads
// its settings from a configuration record (a description's "VariableArray" entry).
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "devices/services/VariableSections.h"
#include "parameters/DeviceUnit.h"
#include "platform/TextConversion.h"
#include "variables/VariableLimits.h"

namespace vt {

class TDirItem;
class TSLNamedCollection;
class TVariableService;

// Where a variable lives: on the drive under a UPID, or at a memory address.
enum TVarSourceType : std::uint8_t { vstDrive = 0, vstMemory = 1 };

// Property identifiers of a variable's texts.
inline constexpr std::int32_t VarPropCaption = 2;
inline constexpr std::int32_t VarPropDisplayMode = 13;
inline constexpr std::int32_t VarPropUPID = 14;

class TVarItem : public TVariableEntry {
 public:
  // Display mode "HEX", no unit, device UPID -1, permission 3, address usage 257; not
  // valid.
  TVarItem(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType);
  ~TVarItem() override = default;
  TVarItem(const TVarItem&) = delete;
  TVarItem& operator=(const TVarItem&) = delete;

  virtual const char* ClassName() const = 0;
  // Takes the variable's settings from a configuration record, after ClearConfig.
  virtual void SetConfig(const TSLNamedCollection& Record) = 0;
  // Caption empty, address 0, no unit, device UPID -1; not valid.
  virtual void ClearConfig();

  // The cache takes the first FSize bytes of Bytes (fewer when Bytes is shorter) and the
  // variable is valid; the same bytes in a valid cache change nothing.
  void SetDataCache(const std::string& Bytes);
  const std::string& GetDataCache() const { return FData; }
  void SetDataLength(int Length);

  // A drive variable's name: its master UPID in decimal.
  const AnsiString& GetVarName() const { return FName; }
  // The unit service's unit of FUUID; none for a memory variable or an unknown unit.
  const TDeviceUnit* GetDevUnit() const;
  // The extra factor of the unit with Info on this drive (UnitUPIDFactor); the gear
  // applies when it is switched on or FAppFlags asks for it.
  double GetUPIDFactor(const TUnitInfo& Info, std::int32_t UnitUUID);
  // 2 the caption, 13 the display mode, 14 the device UPID ("%4.4x" + "h" in the
  // program's "HEX" UPID mode, else decimal); any other identifier: empty.
  AnsiString GetStrVarProp(std::int32_t Ident) const;

  // The cache holds a value read from or written to the drive.
  bool GetValid() const { return FValid; }

  // ---- What the multi-value reader reads ----
  int GetVarType() const override;
  int GetDataSize() const override { return static_cast<int>(FData.size()); }
  int MaxSize() const override { return FMaxSize; }
  std::int32_t DeviceUPID() const override { return FDeviceUPID; }
  int VarSourceType() const override { return FVarSourceType; }

  TVariableService* Owner() const { return FOwner; }
  TDirItem* Parent() const { return FParent; }
  // Whether a user with the read bits Mask may read it: the variable and its section both
  // grant one of them.
  bool CanRead(std::uint8_t Mask) const;

  std::uint8_t FVarSourceType;
  AnsiString FCaption;
  AnsiString FName;
  std::uint8_t FPermission = DefaultVarPermission;
  std::uint16_t FAddrUsage = DefaultVarAddrUsage;
  std::int32_t FMinValue = 0, FMaxValue = 0, FDefaultValue = 0;
  std::int32_t FDeviceUPID = -1;
  std::int32_t FMasterUPID = -1;
  std::int32_t FUUID = -1;
  std::int32_t FAppFlags = 0;
  bool FGearUsed = false;
  bool FIsUPIDScaled = false;
  std::int32_t FUPIDScaleUPID = 0;
  AnsiString FVarType;  // the type name as created ("UInt16", "UINT16", …)
  AnsiString FDisplayMode = "HEX";
  AnsiString FHelpKeyWord = "0";
  AnsiString FTreeName;  // the firmware module that described the variable
  std::int32_t FMaxSize = 0;

 protected:
  // The keys every class reads: "Caption", "AddrUsage", "Permission", "VarType",
  // "HelpKeyWord", and a drive variable's "UPID" (required: the master UPID, and the
  // device UPID unless "DEVICE_UPID" gives it).
  void ReadCommonConfig(const TSLNamedCollection& Record);

  TVariableService* const FOwner;
  TDirItem* const FParent;
  bool FValid = false;
  std::string FData;
};

// An integer variable of Width bytes.
class TIntVarItem : public TVarItem {
 public:
  TIntVarItem(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType, int Width);
  // The common keys, then "DisplayMode", "Data", "AdditionalFunction" ("UPIDSCALE:" and a
  // decimal UPID in any letter case: the value is scaled by that UPID's unit; raises the
  // integer parser's error for a UPID that is not a number), and of a drive variable
  // "DefValue", "MinValue", "MaxValue" and "UUID".
  void SetConfig(const TSLNamedCollection& Record) override;
};

// The integer classes by width; Name is the class name.
template <int Width, const char* Name>
class TIntVarItemOf final : public TIntVarItem {
 public:
  TIntVarItemOf(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType)
      : TIntVarItem(AOwner, AParent, ASourceType, Width) {}
  const char* ClassName() const override { return Name; }
};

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
using TUInt8VarItem = TIntVarItemOf<1, UInt8VarItemName>;
using TSInt8VarItem = TIntVarItemOf<1, SInt8VarItemName>;
using TUInt16VarItem = TIntVarItemOf<2, UInt16VarItemName>;
using TSInt16VarItem = TIntVarItemOf<2, SInt16VarItemName>;
using TUInt32VarItem = TIntVarItemOf<4, UInt32VarItemName>;
using TSInt32VarItem = TIntVarItemOf<4, SInt32VarItemName>;
using TUInt48VarItem = TIntVarItemOf<6, UInt48VarItemName>;
using TSInt48VarItem = TIntVarItemOf<6, SInt48VarItemName>;
using TUInt64VarItem = TIntVarItemOf<8, UInt64VarItemName>;
using TSInt64VarItem = TIntVarItemOf<8, SInt64VarItemName>;

// How the service makes an item of a registered class.
using TVariableClass =
    std::function<std::unique_ptr<TVarItem>(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType)>;

template <class T>
TVariableClass VariableClassOf() {
  return [](TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType) -> std::unique_ptr<TVarItem> {
    return std::make_unique<T>(AOwner, AParent, ASourceType);
  };
}

// The variable type code of a type name in any letter case ("UINT16" 2, "SInt32" 3, …);
// 0 for any other name, the enumeration display names included.
int StrToVarType(const AnsiString& Name);

}  // namespace vt
