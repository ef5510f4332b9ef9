// The control panel service's pauses, in milliseconds.
#pragma once

#include <cstdint>

namespace vt {

// Before each cyclic read that follows a cycle or a sequence.
inline constexpr std::int64_t CyclicReadPause = 20;
// Between two looks for a client while none is connected: a view wakes the service as it
// connects, so only other clients wait this long for their first read.
inline constexpr std::int64_t NoClientPollPause = 100;
// After a multi-value cycle, and each idle step while the drive stands or the service has
// not started.
inline constexpr std::int64_t MultiValuePause = 100;
inline constexpr std::int64_t IdlePause = 100;
// The wait armed when a view stops showing the device.
inline constexpr std::int64_t FinishCycReadPause = 333;

}  // namespace vt
