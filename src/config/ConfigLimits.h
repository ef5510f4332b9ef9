// Limits and fixed values of the safety module's telegrams, the safety service and the
// configuration service.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vt {

// The two free-form telegrams of the safety module: a framed request and a system byte.
inline constexpr std::uint8_t SafetyRequestTalkId = 0x99;
inline constexpr std::uint8_t SafetySystemTalkId = 0x9A;

// A pattern record carries at most this many request bytes; a frame is the start byte,
// the counter, the length, the body and the check byte.
inline constexpr std::size_t SafetyFrameLimit = 255;
inline constexpr std::size_t SafetyFrameOverhead = 4;
// The send-parameters body holds the command, the image and its CRC (4 bytes): the
// longest image that fits one frame.
inline constexpr std::size_t SafetyImageLimit = SafetyFrameLimit - SafetyFrameOverhead - 1 - 4;

// The module's text fields, in bytes.
inline constexpr std::size_t SafetyUserWidth = 20;
inline constexpr std::size_t SafetyPasswordWidth = 24;
// The membership mask of a verified group: one bit per id 0 to 239.
inline constexpr std::size_t SafetyMaskBytes = 30;

// The start-up system init is not answered in a way the service reads: the system state
// follows this many milliseconds later.
inline constexpr std::int64_t SafetySystemInitPause = 2000;
// How long a validation waits for the firmware to stop before it gives up, in ms.
inline constexpr std::int64_t SafetyStopTimeout = 10000;

// Images of the safety service's tree node, by the module's state, and on error.
inline constexpr std::int32_t SafetyNotValidatedImage = 192;
inline constexpr std::int32_t SafetyValidatedImage = 191;
inline constexpr std::int32_t SafetyChangedImage = 195;
inline constexpr std::int32_t SafetyUnknownImage = 197;
inline constexpr std::int32_t SafetyErrorImage = 107;

// The configuration service: only the highest user level (DEVELOPER) sees and uses it.
inline constexpr std::int32_t ConfigPermission = 15;
inline constexpr std::int32_t ConfigImage = 200;
// Its work task's waits, in ms: before Initialize, after a control-word or parameter
// sequence, between status polls while a page is shown and while a move runs, and
// between tries of a move waiting for the recording to be armed.
inline constexpr std::int64_t ConfigInitPause = 1000;
inline constexpr std::int64_t ConfigControlWordPause = 1000;
inline constexpr std::int64_t ConfigStatusPause = 500;
inline constexpr std::int64_t ConfigMovePollPause = 100;
inline constexpr std::int64_t ConfigOsciRetryPause = 100;
// A move waits for the armed recording to report that it waits for its trigger: a
// pause this long at a time, at most this many times; then the counter stands at "gone",
// so that the fall of the same recording does not wait again. Once it waits, the move
// also waits out the recording's pretrigger and this margin, in ms.
inline constexpr std::int64_t ConfigOsciArmPause = 1000;
inline constexpr std::int32_t ConfigOsciArmWaits = 9;
inline constexpr std::int32_t ConfigOsciMoveGone = 99;
inline constexpr std::int64_t ConfigOsciPretriggerMargin = 20;
// Control-mask bits the service takes over: on, quick stop, error acknowledge, home.
inline constexpr std::int32_t ControlTakeMask = 0x08BD;
// Status word bit set while a motion command runs.
inline constexpr std::int32_t MoveRunningBit = 0x2000;

}  // namespace vt
