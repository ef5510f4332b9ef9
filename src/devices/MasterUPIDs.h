// Master UPIDs of drive parameters with a meaning beyond their value, which more than
// one part of the program reads: the string parameters the device model reads through
// the parameter service (TParameterValues) and the string parameters act on, the
// controller's identity, the gear, and the motion kind and control mask.
#pragma once

#include <cstdint>

namespace vt {

inline constexpr std::int32_t DriveNameUPID = 1000;
inline constexpr std::int32_t DeviceTypeUPID = 1020;
// The serial number among the device's master texts, which reports and printouts head with.
inline constexpr std::int32_t DeviceSerialNumberUPID = 1040;
inline constexpr std::int32_t ActuatorFileUPID = 6220;
inline constexpr std::int32_t ModuleFileUPID = 6255;

// The controller's identity: its version, its type and its firmware release text, and
// the ordering article and serial number the controller itself holds, which the
// dashboard shows and which name the safety module's reports.
inline constexpr std::int32_t ControllerVersionUPID = 1;
inline constexpr std::int32_t ControllerTypeUPID = 8;
inline constexpr std::int32_t ControllerArticleNumberUPID = 125;
inline constexpr std::int32_t ControllerSerialNumberUPID = 134;
inline constexpr std::int32_t FirmwareReleaseUPID = 1060;

// The gear: whether it is on, and its ratio, the numerator over the motor side.
inline constexpr std::int32_t GearOnUPID = 2059;
inline constexpr std::int32_t GearNumeratorUPID = 2058;
inline constexpr std::int32_t GearMotorSideUPID = 2057;

// Whether the motor moves linearly or rotates (2: rotary).
inline constexpr std::int32_t MotionKindUPID = 4501;
// The control mask variable, which moves made from here set and then set back.
inline constexpr std::int32_t ControlMaskUPID = 6001;

}  // namespace vt
