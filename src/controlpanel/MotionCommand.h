// The motion command definitions the catalogue reads (a header of master and sub id, up
// to 32 bytes of typed parameters), the entered value of one parameter, and the warn-word
// bit. The control panel and the command table share them. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "devices/PropertyList.h"
#include "platform/TextConversion.h"

namespace vt {

class TParameterService;
class TUnitService;
class TVarItem;
class TVariableService;
struct TUnitInfo;

// The type and width of a parameter value; the values are stored in files.
enum TParType : std::uint8_t { SInt32 = 0, UInt32 = 1, SInt16 = 2, Uint16 = 3, FLOAT_IEEE754 = 4 };
// How a value is shown and entered: physical, raw decimal or raw hexadecimal.
enum TDispMode : std::uint8_t { SCALED = 0, DEC = 1, HEX = 2 };

// The bytes a value of the type takes in a command; 0 for a type outside the enumeration.
int ParTypeSize(TParType Type);

class TMotionCmdPar {
 public:
  // "SInt32", "UInt32", "SInt16", "UInt16"; "-" for a float and anything else.
  AnsiString GetParTypeStr() const;
  // One raw step as a physical value with its unit caption; "1" without a unit,
  // "Scaled" for a value another parameter scales.
  AnsiString GetIncUnitStr(const TUnitService& Units, const TParameterService* Parameters) const;
  // The drive's factor of the unit: the double in the factor UPID (low) and UPID + 4
  // (high); 1.0 without a parameter service or either parameter.
  static double GetUPIDFactor(const TUnitInfo& Info, const TParameterService* Parameters);

  // Reads the eight cells of one parameter group (Next gives each in turn); false when
  // the name is blank, which ends the command's parameter list.
  bool ReadGroup(const std::function<AnsiString()>& Next);

  AnsiString FCaption;
  AnsiString FShortCaption;
  std::int32_t FUUID = 0;        // 0 no unit, negative scaled by another parameter
  std::int32_t FByteOffset = 0;  // from the header's first byte
  TParType FParType = SInt32;
  AnsiString FDefaultValueStr;
  TDispMode FDefaultDispMode = SCALED;
  bool FIsUPID = false;
  bool FIsRamWriteUPID = false;
  bool FIsRamReadUPID = false;
  bool FIsUPIDParScaled = false;
  bool FIsGear = false;
  std::int32_t FUPIDScaleMasterPar = 0;  // 1-based, with FIsUPIDParScaled
  bool FIsEntryID = false;

 private:
  void ReadFlags(const AnsiString& Cell);
};

// One entered value; the owner of the value list frees it. A float keeps its bit pattern
// in the low 32 bits.
struct TMotionCmdParValue {
  const TMotionCmdPar* FMotionCmdPar = nullptr;
  std::int64_t FActInt64Value = 0;
};

// A description language of the catalogue and its column in the command lines.
struct TDescriptionLanguage {
  AnsiString Language;
  std::int32_t ColIndex = 0;
};

// How "<UPID>" references of catalogue cells are named: the UPID text, " (", the caption
// and ")" of the parameter or variable of that number; none when the drive has neither.
using TUPIDNamer = std::function<std::optional<AnsiString>(std::int32_t UPID)>;
// The namer of a device's parameter and variable services (either may be missing).
TUPIDNamer DeviceUPIDNamer(const TParameterService* Parameters, const TVariableService* Variables);

// Removes and returns the first cell of Line ("" and the line emptied when it has no
// ";"), with "\c" turned into "," and every "<UPID>nnnnn" named.
AnsiString GetNextCSVItem(AnsiString& Line, const TUPIDNamer& Namer);

class TMotionCmd {
 public:
  TMotionCmd();
  TMotionCmd(const TMotionCmd&) = delete;
  TMotionCmd& operator=(const TMotionCmd&) = delete;

  // Fills the command from one catalogue line: N category marks and two list flags are
  // skipped, then the sequence flag, ids, name, up to six parameter groups and the
  // descriptions. A bad number raises the number reader's error; a description that
  // cannot be read is shown and ends the descriptions only.
  void InitWithTextLine(const AnsiString& Line, const std::vector<TDescriptionLanguage>& Languages, int N,
                        const TUPIDNamer& Namer);

  // Captions joined by ", "; "---" without parameters.
  AnsiString GetParListString() const;
  // 2 without parameters, else the last parameter's offset plus its size.
  std::int32_t GetByteSize() const;
  static AnsiString GetStrVarProp(TPropertyObject Obj, std::int32_t Id);

  std::int32_t FMasterID = 0;
  std::int32_t FSubID = 0;
  AnsiString FCaption;
  bool FDisableSeqEntry = false;
  std::vector<std::unique_ptr<TMotionCmdPar>> FParList;
  TPropertyList FPropList;  // descriptions per language as its info strings
};

// One bit of the drive's warn word.
class TWarning {
 public:
  TWarning();
  // The variable's caption and help texts; "Reserved" without a variable.
  void Init(const TVarItem* WarnFlagVar, std::int32_t Bit);
  static AnsiString GetStrVarProp(TPropertyObject Obj, std::int32_t Id);

  std::int32_t FWarnFlagNo = 0;
  AnsiString FWarnCaption = "Reserved";
  TPropertyList FPropList;
};

}  // namespace vt
