// What the graph window's source files share: the start button's images and the
// divisions of an axis. Private to the graph window.
#pragma once

namespace vt {

// The start button's images: start, abort a single shot, stop a continuous recording.
constexpr int StartImage = 66;
constexpr int AbortImage = 67;
constexpr int StopImage = 68;
constexpr int GraphAxisDivisions = 10;

}  // namespace vt
