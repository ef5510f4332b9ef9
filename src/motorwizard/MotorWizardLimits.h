// The motor wizard engine's limits.
#pragma once

#include <cstdint>

#include "parameters/values/StringParameters.h"

namespace vt {

// How deep one change may cascade through "OnSelect" rules into further parameters'
// rules: real files nest a handful of levels; a deeper chain is a cycle in the file.
inline constexpr int MaxRuleNesting = 64;

// The firmware-version UPIDs and the drive parameters the wizard gives a fixed meaning
// (the actuator and module file names are in parameters/values/StringParameters.h).
inline constexpr std::int32_t FirmwareMainUPID = 1370;
inline constexpr std::int32_t FirmwareSubUPID = 1371;
inline constexpr std::int32_t HomingModeUPID = 1377;
inline constexpr std::int32_t FeatureWord1UPID = 4667;  // 4668, 4669 the next words
inline constexpr std::int32_t WizardRunUPID = 6253;
inline constexpr std::int32_t SliderUPID = 6254;

}  // namespace vt
