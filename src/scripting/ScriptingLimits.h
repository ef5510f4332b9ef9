// Limits and tunables of the script application, in one place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vt {

// A value's description in the debugger's stack views: from this many characters on it
// is cut to kDescriptionKept characters and "...", so one long string cannot flood a row.
inline constexpr std::size_t kDescriptionLimit = 256;
inline constexpr std::size_t kDescriptionKept = 252;

// The walks over a script's values (the debugger's stack views, the search for the token
// of a breakpoint) go no deeper than this and visit at most kWalkElements elements: the
// values are the script's own and may nest deeply or refer to themselves.
inline constexpr int kWalkDepth = 64;
inline constexpr int kWalkElements = 100000;

// The largest byte buffer a script's "Comm" object makes: a script's number must not
// take the program's memory.
inline constexpr std::int64_t kMaxCommBufferSize = 16 * 1024 * 1024;

// The script task manager's window refreshes its list this often (ms) while shown, and at
// once when a task comes or goes.
inline constexpr int kTaskListUpdateTime = 1000;

// A script's printed document: 1/100 mm per unit; borders, header and footer space and
// the automatic tab step in those units.
inline constexpr int kPrintUnitsPerMillimetre = 100;
inline constexpr int kPrintBorder = 1000;
inline constexpr int kPrintHeaderSpace = 500;
inline constexpr int kPrintTabSize = 400;

// A script form's default control sizes (width, height) in its pixels, and its font.
inline constexpr int kFormEditWidth = 121, kFormEditHeight = 21;
inline constexpr int kFormButtonWidth = 75, kFormButtonHeight = 25;
inline constexpr int kFormCheckWidth = 97, kFormCheckHeight = 17;
inline constexpr int kFormRadioWidth = 113, kFormRadioHeight = 17;
inline constexpr int kFormComboWidth = 145, kFormComboHeight = 21;
inline constexpr int kFormFontPoints = 9;

// The script log window's client area at 96 pixels per inch, its status panel's width
// and its progress panel's height.
inline constexpr int kLogWindowWidth = 528, kLogWindowHeight = 295;
inline constexpr int kLogStatusPanelWidth = 200;
inline constexpr int kLogProgressPanelHeight = 57;

// The most bytes one block transfer of a script moves: a script's count is its own, and
// each block of it is a request held in memory until the transfer ends. 16 MiB is more
// than a drive's flash.
inline constexpr std::int64_t kMaxScriptBlockBytes = 16 * 1024 * 1024;

// The UDP port of the drives that scripts create devices for.
inline constexpr std::uint32_t DeviceScriptPort = 20000;
// How long (ms) "OpenDevice" holds a script when the main state machine refused the device.
inline constexpr std::int32_t OpenDeviceRefusedWait = 1000;

// A "ParameterService" call that waits for the service looks this often (ms) whether the
// service still runs: one that stopped or failed would never continue it.
inline constexpr std::int32_t kParameterServicePoll = 250;

}  // namespace vt
