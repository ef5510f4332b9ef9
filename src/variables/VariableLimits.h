// Fixed values of the variable service: permission masks, the "User Defined" section,
// the defaults of a new variable and the images of the tree nodes.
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

// The section of the user's own variables: everybody reads it.
inline constexpr const char* UserDefinedSection = "User Defined";
inline constexpr std::uint8_t UserDefinedPermission = 255;
inline constexpr std::int32_t UserDefinedLevel = 5;

// A new variable before its configuration: read and written by USER, a live value.
inline constexpr std::uint8_t DefaultVarPermission = 3;
inline constexpr std::uint16_t DefaultVarAddrUsage = 257;

// The service writes from USER on.
inline constexpr std::int32_t VariableMinWriteLevel = 3;

// Images of the commander's tree image list.
inline constexpr int VariableServiceImage = 100;
inline constexpr int VariableSectionImage = 35;

}  // namespace vt
