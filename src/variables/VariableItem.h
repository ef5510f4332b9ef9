// The base of every variable item (TVarItem). A variable is either a drive variable,
// named by its master UPID and sent to the drive under its device UPID, or a memory
// variable at an address the user gives. Its value is kept as the raw little-endian
// bytes the drive sends; each item class converts them to and from text. The flags carry
// a variable through a value request: asked for, put into the running pass, answered.
// Every class reads its settings from a configuration record and writes one back.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "devices/PropertyList.h"
#include "devices/services/VariableSections.h"
#include "parameters/units/DeviceUnit.h"
#include "platform/TextConversion.h"
#include "sl/values/Dictionary.h"
#include "sl/values/RefCounting.h"
#include "variables/VariableLimits.h"

namespace vt {

class TBasicTalkService;
class TDirItem;
class TSLNamedCollection;
class TTalkActor;
class TVariableService;

// A configuration record's text field.
AnsiString TextOf(const TSLNamedCollection& Record, const char16_t* Name);

// Where a variable lives: on the drive under a UPID, or at a memory address.
enum TVarSourceType : std::uint8_t { vstDrive = 0, vstMemory = 1 };

// Bit n of a variable's flag set.
enum TVarFlag : std::uint8_t {
  vfSystem,
  vfValid,  // the cache holds a value read from or written to the drive
  vfVisible,
  vfBoolean,
  vfReadVar,
  vfWriteVar,
  vfMemDump,
  vfReadReq,    // a read is asked for
  vfWriteReq,   // a write is asked for
  vfReadExe,    // the read is in the running pass
  vfWriteExe,   // the write is in the running pass
  vfCreated,
  vfDeleted,
  vfModified,
  vfChanged,  // the cache changed since the last notification
  vfReadFailed,  // the last read asked of it got no value (refused, cut short, lost)
};

// Property identifiers of a variable's texts and numbers.
inline constexpr std::int32_t VarPropAddress = 1;
inline constexpr std::int32_t VarPropCaption = 2;
inline constexpr std::int32_t VarPropValue = 3;
inline constexpr std::int32_t VarPropScale = 4;
inline constexpr std::int32_t VarPropOffset = 5;
inline constexpr std::int32_t VarPropUnit = 6;
inline constexpr std::int32_t VarPropMaxSize = 10;
inline constexpr std::int32_t VarPropDisplayMode = 13;
inline constexpr std::int32_t VarPropUPID = 14;

// Variable type codes, shared with the oscilloscope, the control panel and the reports.
inline constexpr int VarTypeBool16 = 7;
inline constexpr int VarTypeBool = 10;
// A view reads a variable by its levels' read bits only, in the section and the variable.
inline constexpr std::uint8_t VariableReadBits = 0x15;
// The code of a type name in any letter case ("UINT16" 2, "SInt32" 3, …); 0 for any other
// name, the enumeration display names included.
int StrToVarType(const AnsiString& Name);
// The display name of a code ("UInt16", "UInt16 Enumerator", …); "NotDef" for 0 and 9
// and any code without a type.
AnsiString VarTypeToStr(int Code);

// Walks an actor's answers in the order they were put: each Take moves to the next
// record (the first stays on the first).
class TActorCursor {
 public:
  explicit TActorCursor(TTalkActor& AActor) : Actor(AActor) {}
  TTalkActor& Take();

 private:
  TTalkActor& Actor;
  bool FStarted = false;
};

class TVarItem : public TVariableEntry {
 public:
  using TNoticedAs = TVarItem;  // the freed notice it tells (LookAgain.h)
  // Display mode "HEX", scale 1, offset 0, no unit, device UPID -1, permission 3,
  // address usage 257, created and visible, not valid; its record template and its
  // property list ("Name", and "Address (HEX)" of a memory variable or "UPID").
  TVarItem(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType);
  // Tells the watchers (TFreedNotice): whatever holds a variable lets go of it as it is
  // freed, wherever that happens (a removal, its section's deletion, a load, a log-out).
  ~TVarItem() override;
  TVarItem(const TVarItem&) = delete;
  TVarItem& operator=(const TVarItem&) = delete;

  virtual const char* ClassName() const = 0;

  // ---- Texts of the value ----
  // Empty while not valid, else BinToDisp of the cache.
  AnsiString GetValueStr() const;
  // Stores DispToBin of Text; a refused text changes nothing and raises its message.
  void SetValueStr(const AnsiString& Text);
  virtual AnsiString BinToDisp(const std::string& Raw) const = 0;
  // Exactly the bytes of the value (a string: its length); raises on a text the class
  // cannot take.
  virtual std::string DispToBin(const AnsiString& Text) const = 0;
  // The value's bytes as an unsigned little-endian number.
  virtual std::int64_t BinToInt(const std::string& Raw) const;
  // The raw value in "HEX", "DEC" or "ASCII" ("---" while not valid); empty here.
  virtual AnsiString GetRawDataStr(const AnsiString& Mode) const;

  // ---- The pass ----
  // A pending write, then a pending read, put into Actor; each clears the request and
  // the value's validity and marks it executing.
  virtual void SetActorData(TTalkActor& Actor, const TBasicTalkService& Talk);
  // Takes the answers of what SetActorData put, in the same order: a write that went
  // through makes the value valid; a read that went through stores the answer. A read
  // that failed, or a number answered with fewer bytes than it has, leaves the value
  // not valid and the cache as it was.
  virtual void GetActorData(TActorCursor& Answers, const TBasicTalkService& Talk);
  // Ends a pass that broke off before this variable's answers were taken.
  void ClearExecution();

  // ---- The cache ----
  // The first bytes of Bytes, as many as the cache holds (fewer: the rest zero), and the
  // variable valid and changed; the same bytes in a valid cache change nothing.
  virtual void SetDataCache(const std::string& Bytes);
  const std::string& GetDataCache() const { return FData; }
  void SetDataLength(int Length);

  // ---- Configuration ----
  // Caption empty, address and bit address 0, no unit, UPIDs -1; not valid, not Boolean.
  virtual void ClearConfig();
  // A record on the template with the class's keys written over it.
  virtual TRef<TSLDictionary> GetConfig() const = 0;
  // ClearConfig, then the class's keys; raises on a required key that is missing.
  virtual void SetConfig(const TSLNamedCollection& Record) = 0;
  // The record's "HelpTextDict" (language -> text) as help texts, empty ones left out.
  void SetInfoStrings(const TSLNamedCollection& Record);
  TSLDictionary& RecordTemplate() { return *FRecDef; }

  // ---- Flags ----
  void SetFlag(TVarFlag Flag);
  void ClearFlag(TVarFlag Flag);
  bool CheckFlag(TVarFlag Flag) const;
  bool GetValid() const { return CheckFlag(vfValid); }

  // ---- Requests; raise "internal error" while a pass runs ----
  void RequestRead();
  void RequestWrite();

  // ---- Naming and addressing ----
  // A memory variable: caption, address and bit address in decimal joined by "_";
  // otherwise its name (a drive variable's master UPID in decimal).
  AnsiString GetVarName() const;
  // Each in an update bracket, marking the variable modified.
  void SetCaption(const AnsiString& Text);
  void SetAddress(std::uint32_t Address);
  void SetBitAddr(std::uint8_t Bit);
  // The address's low word as four hex digits, "high:low" above 0xFFFF; a Bool16 adds
  // "." and its bit ("0012:3456.A").
  AnsiString GetAddrStr() const;
  // "high:low" or a plain hex address, a "." and a hex bit number optional; a text that
  // is not hexadecimal raises the integer parser's error and changes nothing.
  void SetAddrStr(const AnsiString& Text);
  // In an update bracket: marked deleted, freed after the next notification.
  void Delete();

  // ---- Unit and scaling ----
  // The unit service's unit of FUUID; none for a memory variable or an unknown unit.
  const TDeviceUnit* GetDevUnit() const;
  // A memory variable's own; a drive variable's unit in the current unit system (no
  // unit: 1, 0 and empty).
  double GetScale() const;
  double GetOffset() const;
  AnsiString GetUnitStr() const;
  // GetScale times the unit's extra factor on this drive.
  double GetScalewithFUPID() const;
  // The extra factor of the unit with Info on this drive; the gear applies when it is
  // switched on or FAppFlags asks for it (sets FGearUsed).
  double GetUPIDFactor(const TUnitInfo& Info, std::int32_t UnitUUID) const;
  // The unit system the drive's values are shown in (SI without a unit service).
  TUnitSystem CurrentUnitSystem() const;

  // ---- Properties ----
  // 1 address, 2 caption, 3 value, 4 scale, 5 offset, 6 unit, 10 string length, 13
  // display mode, 14 the device UPID ("%4.4x" + "h" in the program's "HEX" UPID mode,
  // else decimal); any other identifier: empty.
  AnsiString GetStrVarProp(std::int32_t Ident) const;
  // In an update bracket; 14 and unknown identifiers are ignored.
  void SetStrVarProp(std::int32_t Ident, const AnsiString& Text);
  double GetDblVarProp(std::int32_t Ident) const;
  void SetDblVarProp(std::int32_t Ident, double Value);
  std::int32_t GetIntVarProp(std::int32_t Ident) const;
  void SetIntVarProp(std::int32_t Ident, std::int32_t Value);
  TPropertyList& PropList() { return FPropList; }
  const TPropertyList& PropList() const { return FPropList; }

  // Whether a user with the read bits Mask may read it: the variable and its section both
  // grant one of them.
  bool CanRead(std::uint8_t Mask) const;
  // Bit 21 of the attribute word.
  bool GetVisible() const { return (FIntAttr & (1 << 21)) != 0; }

  // ---- What the multi-value reader reads ----
  int GetVarType() const override;
  // A string: the low byte of its length; any other: the cache's.
  int GetDataSize() const override;
  int MaxSize() const override { return FMaxSize; }
  std::int32_t DeviceUPID() const override { return FDeviceUPID; }
  int VarSourceType() const override { return FVarSourceType; }

  TVariableService* Owner() const { return FOwner; }
  TDirItem* Parent() const { return FParent; }

  std::uint8_t FVarSourceType;
  AnsiString FCaption;
  AnsiString FName;
  std::uint8_t FPermission = DefaultVarPermission;
  std::uint16_t FAddrUsage = DefaultVarAddrUsage;
  std::int32_t FMinValue = 0, FMaxValue = 0, FDefaultValue = 0;
  std::int32_t FDeviceUPID = -1;
  std::int32_t FMasterUPID = -1;
  std::int32_t FUUID = -1;
  double FOffset = 0;
  double FScale = 1.0;
  AnsiString FUnitStr;
  std::int32_t FAppFlags = 0;
  mutable bool FGearUsed = false;
  bool FIsUPIDScaled = false;
  std::int32_t FUPIDScaleUPID = 0;
  std::int32_t FIntAttr = 0;
  AnsiString FVarType;  // the type name as created ("UInt16", "UINT16", …)
  bool FCycledUpdate = false;
  std::uint32_t FAddress = 0;
  std::uint8_t FBitAddr = 0;
  std::int32_t FMaxSize = 0;
  AnsiString FDisplayMode = "HEX";
  AnsiString FHelpKeyWord = "0";
  AnsiString FTreeName;  // the firmware module that described the variable

 protected:
  // The record's keys every class reads: "Caption", "AddrUsage", "Permission",
  // "VarType", "HelpKeyWord" ("0" without it), and of a drive variable "UPID" (required:
  // the master UPID, and the device UPID unless "DEVICE_UPID" gives it).
  void ReadCommonConfig(const TSLNamedCollection& Record);
  // A memory variable's "Address" text, when the record has one.
  void ReadAddress(const TSLNamedCollection& Record);
  // A copy of the template.
  TRef<TSLDictionary> NewConfig() const;
  // "Address" of a memory variable, else "UPID" (the device UPID).
  void WriteAddressing(TSLDictionary& Record) const;
  // "Caption", "AddrUsage", "Permission", "Data", then the addressing: how the Boolean
  // and the enumeration records end.
  void WriteRecordTail(TSLDictionary& Record) const;
  // Sets the template's "Data" to as many zero bytes as the cache holds.
  void SetTemplateData();
  // The "Display mode ... takes no value" refusal of a mode a class cannot read.
  [[noreturn]] void RefuseMode() const;
  // A property entry bound to this variable's accessors.
  TStringProperty* AddTextProperty(const AnsiString& Name, std::int32_t Ident, bool ReadOnly);
  void AddDoubleProperty(const AnsiString& Name, std::int32_t Ident);
  void AddLongintProperty(const AnsiString& Name, std::int32_t Ident, bool ReadOnly);
  bool IsMemory() const { return FVarSourceType == vstMemory; }

  TVariableService* const FOwner;
  TDirItem* const FParent;
  std::uint16_t FFlagSet = 0;
  std::string FData;
  TRef<TSLDictionary> FRecDef;
  TPropertyList FPropList;
};

// How the service makes an item of a registered class.
using TVariableClass =
    std::function<std::unique_ptr<TVarItem>(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType)>;

template <class T>
TVariableClass VariableClassOf() {
  return [](TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType) -> std::unique_ptr<TVarItem> {
    return std::make_unique<T>(AOwner, AParent, ASourceType);
  };
}

// ---- Entry texts the item classes share ----
// A hexadecimal entry: blanks around it dropped, one final "h" or "H" dropped, "$" put in
// front unless there; the value by the 64-bit integer parser. An empty text raises
// "Invalid Hexadecimal Value!".
std::int64_t HexEntryValue(const AnsiString& Text);
// HexEntryValue within 0 to 2^(8 x Width) - 1, else "Value out of %d bit integer range!".
std::int64_t HexEntryInRange(const AnsiString& Text, int Width);
// Each byte as its character, most significant first, a zero byte as ".".
AnsiString AsciiText(const std::string& Raw);
// The record's "HelpTextDict" (language -> text) as List's help texts, empty ones left out.
void AddHelpTexts(TPropertyList& List, const TSLNamedCollection& Record);

// The variable class of one width: Base built with the width's arguments Args (the byte
// width, and for integers whether the value is signed), named Name, of object type ObjType.
template <class Base, const char* Name, const char* ObjType, auto... Args>
class TVarItemClass final : public Base {
 public:
  TVarItemClass(TVariableService* AOwner, TDirItem* AParent, std::uint8_t ASourceType)
      : Base(AOwner, AParent, ASourceType, Args..., ObjType) {}
  const char* ClassName() const override { return Name; }
};

}  // namespace vt
