// The process-monitor application of the sample firmware (--firmware=procmon): in place
// of the servo application's parameters, the two axis parameters and the 16 check
// windows the drive evaluates each press curve against, and in its RAM the last curve,
// a press stroke of position against motor current, at both places a firmware keeps it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DriveImage.h"

namespace drivesim {

// The curve block: X words in the first half, Y words in the second, 4-byte
// little-endian. The short block of the protocols A0h to AFh, and the long one.
inline constexpr std::uint32_t ShortCurveAddress = 0x2003C000;
inline constexpr std::size_t ShortCurveSize = 16000;
inline constexpr std::uint32_t LongCurveAddress = 0x88060000;
inline constexpr std::size_t LongCurveSize = 64000;
// The points of the last stroke, as variable 3810h says; the rest of a block is the
// return stroke of the one before, which the program does not draw.
inline constexpr std::int32_t ProcessCurveLength = 1500;

// The application's parameters (texts naming its tree and software "ApplSwProcMon ...")
// in place of the servo application's, in UPID order.
void MakeProcessMonitor(std::vector<TImageParameter>& Items);
// The process monitor's drive variables of the motion firmware: the axes, the failed
// windows (window 2), each window's sides and the curve length.
std::vector<TImageParameter> ProcessVariables();
// A curve block of Size bytes.
std::string ProcessCurveBlock(std::size_t Size);

}  // namespace drivesim
