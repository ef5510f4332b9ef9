// Limits and tunables of the device model in one place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vt {

// A serial device whose connection was lost tries this rate at its 2nd and 5th failed
// status request (the rate drives fall back to after a reset), its own at the 3rd.
inline constexpr std::uint32_t FallbackBaudrate = 38400;
// The pause between closing the port and opening it at the new rate, in milliseconds.
inline constexpr std::int64_t SerialReopenPause = 500;
// Info-list updates before the motor-wizard check, so that the parameters have been read.
inline constexpr std::int32_t MotorWizardCheckDelay = 100;

// The status poll: from request to request while answers come in time, in milliseconds;
// a late answer is looked for at this longer wake-up.
inline constexpr std::int64_t StatusPollInterval = 500;
inline constexpr std::int64_t StatusAnswerWait = 2000;
// While an Ethernet scan runs, the status polls pause in steps of this many milliseconds.
inline constexpr std::int64_t ScanBreakPause = 2;
// Over Ethernet a swapped drive is reported at this many swapped answers in a row: a
// drive that answers in place of another for a moment (a scan, an address taken over
// briefly) does not stop the user.
inline constexpr std::uint32_t SwappedAnswersBeforeDialog = 3;

// A configuration load waits this long (ms) for the drive it stopped to stand.
inline constexpr std::int64_t ConfigStopTimeout = 10000;
// A failed load's message names this many parameters or items it did not load; the
// import log names each.
inline constexpr std::size_t NotLoadedNamed = 10;

// Images of the shared tree image list.
inline constexpr std::int32_t ProjectImage = 13;
// A device whose drive is not on line (or an offline device).
inline constexpr std::int32_t DeviceImage = 87;
// The drive's states: connection lost or another drive, program stopped, running,
// controller starting, controller in error.
inline constexpr std::int32_t ConnectionLostImage = 88;
inline constexpr std::int32_t DriveStoppedImage = 120;
inline constexpr std::int32_t DriveRunningImage = 119;
inline constexpr std::int32_t ControllerStartingImage = 122;
inline constexpr std::int32_t ControllerErrorImage = 121;
// A module group node: one module, or several (or a module code below 2), each in an
// error form while a device below shows the controller-error image.
inline constexpr std::int32_t ModuleGroupImage = 186;
inline constexpr std::int32_t ModuleGroupErrorImage = 188;
inline constexpr std::int32_t GroupImage = 185;
inline constexpr std::int32_t GroupErrorImage = 187;

// The profile service's tree node, a profile's images as a drive data object (modified,
// not modified) and the "New Profile" dialog's picture.
inline constexpr std::int32_t ProfileServiceImage = 73;
inline constexpr std::int32_t ProfileModifiedImage = 27;
inline constexpr std::int32_t ProfileImage = 18;
inline constexpr std::int32_t NewProfileImage = 225;

// The drive's clock: the one version of its clock service the program reads, and the
// year its one-byte year counts from.
inline constexpr std::uint8_t RTCServiceVersion = 1;
inline constexpr int RTCBaseYear = 1970;

// The variables' multi-value reader looks this often (ms) whether the value request it
// sent has ended, and pauses this long between two rounds of cyclic sections.
inline constexpr std::int64_t MultiReadPause = 1;

}  // namespace vt
