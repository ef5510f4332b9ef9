// What the generic motor entries and the defaulting question share with their tests.
#pragma once

#include <cstdint>

namespace vt {

// The longest wait for a drive's defaulting run, in ticks of the wait window's 500 ms:
// 30 s below protocol 80, 120 s from it on.
int DefaultsWaitTicks(std::uint8_t ProtocolVersion);

}  // namespace vt
