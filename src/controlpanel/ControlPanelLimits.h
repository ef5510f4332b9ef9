// The control panel service's pauses, in milliseconds.
#pragma once

#include <cstdint>

namespace vt {

// Before each cyclic read that follows a cycle or a sequence.
inline constexpr std::int64_t CyclicReadPause = 20;
// After a multi-value cycle, and each idle step while the drive stands or the service has
// not started.
inline constexpr std::int64_t MultiValuePause = 100;
inline constexpr std::int64_t IdlePause = 100;
// The wait armed when a view stops showing the device.
inline constexpr std::int64_t FinishCycReadPause = 333;

}  // namespace vt
