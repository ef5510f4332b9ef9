// Master UPIDs of string parameters with a meaning beyond their text, which the device
// model reads through the parameter service (TParameterValues) and the string parameters
// act on.
#pragma once

#include <cstdint>

namespace vt {

inline constexpr std::int32_t DriveNameUPID = 1000;
inline constexpr std::int32_t DeviceTypeUPID = 1020;
inline constexpr std::int32_t SerialNumberUPID = 1040;
inline constexpr std::int32_t ActuatorFileUPID = 6220;
inline constexpr std::int32_t ModuleFileUPID = 6255;

}  // namespace vt
