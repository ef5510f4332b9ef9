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

// The script task manager's window refreshes its list this often (ms), and at once when
// a task comes or goes.
inline constexpr int kTaskListUpdateTime = 1000;

// The most bytes one block transfer of a script moves: a script's count is its own, and
// each block of it is a request held in memory until the transfer ends. 16 MiB is more
// than a drive's flash.
inline constexpr std::int64_t kMaxScriptBlockBytes = 16 * 1024 * 1024;

}  // namespace vt
