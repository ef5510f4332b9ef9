// Fixed values of the variable service: permission masks, the "User Defined" section,
// the defaults of a new variable, the list view's columns, the sizes a telegram carries,
// the trigger time's drive values and the images of the tree nodes.
#pragma once

#include <cstdint>

namespace vt {

// Read and write masks of the cumulative user levels.
inline constexpr std::uint8_t VarReadMaskGuest = 0x40;
inline constexpr std::uint8_t VarReadMaskUser = 0x41;
inline constexpr std::uint8_t VarReadMaskService = 0x45;
inline constexpr std::uint8_t VarReadMaskDeveloper = 0x55;
inline constexpr std::uint8_t VarWriteMaskGuest = 0x00;
inline constexpr std::uint8_t VarWriteMaskUser = 0x02;
inline constexpr std::uint8_t VarWriteMaskService = 0x0A;
inline constexpr std::uint8_t VarWriteMaskDeveloper = 0x2A;
// The write bits of a permission byte.
inline constexpr std::uint8_t VarWriteBits = 0x2A;

// The section of the user's own variables: everybody reads it.
inline constexpr const char* UserDefinedSection = "User Defined";
inline constexpr std::uint8_t UserDefinedPermission = 255;
inline constexpr std::int32_t UserDefinedLevel = 5;
// A section a user or an import makes: read and written by USER.
inline constexpr std::uint8_t UserSectionPermission = 3;

// A new variable before its configuration: read and written by USER, a live value.
inline constexpr std::uint8_t DefaultVarPermission = 3;
inline constexpr std::uint16_t DefaultVarAddrUsage = 257;
// Address usage bit of a value the drive changes while it runs.
inline constexpr std::uint16_t VarAddrUsageLive = 0x100;
// A bit address names a bit of a 16-bit word.
inline constexpr std::uint8_t MaxVarBitAddr = 15;
// A unit text keeps at most this many characters.
inline constexpr std::size_t MaxVarUnitText = 31;

// A string variable's length is one byte on the wire; a record without a length of its
// own gets the template's.
inline constexpr std::int32_t MaxStringVarSize = 255;
inline constexpr std::int32_t DefaultStringVarSize = 8;
// A memory variable's block read or write carries at most this many bytes.
inline constexpr int MaxVarBlockSize = 255;

// The service writes from USER on.
inline constexpr std::int32_t VariableMinWriteLevel = 3;

// While the drive cannot be reached (not logged in, link lost) or the service has not
// started, waiting requests are looked at again this often, the provider free meanwhile.
inline constexpr std::int64_t VarRequestRetryMs = 250;

// The variable list: nine column widths kept, the first seven 50 until settings say
// otherwise.
inline constexpr int VarColumnCount = 9;
inline constexpr int VarDefaultWidthColumns = 7;
inline constexpr std::int32_t VarDefaultColumnWidth = 50;

// The drive's time stamp and the parameters that turn it into the trigger time: the
// counter's high and low halves, its factor in millionths (11.111111 when the drive has
// none) and the offset's high and low halves.
inline constexpr std::int32_t TriggerCounterHighUPID = 611;
inline constexpr std::int32_t TriggerCounterLowUPID = 610;
inline constexpr std::int32_t TriggerFactorUPID = 2062;
inline constexpr std::int32_t TriggerOffsetHighUPID = 2061;
inline constexpr std::int32_t TriggerOffsetLowUPID = 2060;
inline constexpr double TriggerDefaultFactor = 11.111111;
inline constexpr double TriggerFactorUnit = 1000000.0;

// What the service's message boxes name as their origin ("VarSrv" in hexadecimal).
inline constexpr const char* VariableErrorCode = "Error code 566172537276";

// Images of the commander's tree image list.
inline constexpr int VariableServiceImage = 100;
inline constexpr int VariableSectionImage = 35;

// A save-all run of a drive that has neither ended nor gone on this long has lost its
// drive: its wait window closes and the next drive's run begins.
inline constexpr int SaveAllRunTimeoutMs = 30000;
inline constexpr int SaveAllWatchIntervalMs = 250;

}  // namespace vt
