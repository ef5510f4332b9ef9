// Master UPIDs of drive parameters with a meaning beyond their value, which more than
// one part of the program reads: the string parameters the device model reads through
// the parameter service (TParameterValues) and the string parameters act on, the
// controller's identity and the gear.
#pragma once

#include <cstdint>

namespace vt {

inline constexpr std::int32_t DriveNameUPID = 1000;
inline constexpr std::int32_t DeviceTypeUPID = 1020;
inline constexpr std::int32_t SerialNumberUPID = 1040;
inline constexpr std::int32_t ActuatorFileUPID = 6220;
inline constexpr std::int32_t ModuleFileUPID = 6255;

// The controller's identity: its version, its type and its firmware release text.
inline constexpr std::int32_t ControllerVersionUPID = 1;
inline constexpr std::int32_t ControllerTypeUPID = 8;
inline constexpr std::int32_t FirmwareReleaseUPID = 1060;

// The gear: whether it is on, and its ratio, the numerator over the motor side.
inline constexpr std::int32_t GearOnUPID = 2059;
inline constexpr std::int32_t GearNumeratorUPID = 2058;
inline constexpr std::int32_t GearMotorSideUPID = 2057;

}  // namespace vt
