// The oscilloscope's fixed sizes.
#pragma once

#include <cstdint>

namespace vt {

// A data array's element block grows and shrinks in steps of this many bytes.
inline constexpr std::int32_t kDataArrayBlockBytes = 1024;
// The block's size is a 32-bit quantity: fewer elements than this fit.
inline constexpr std::int64_t kDataArrayMaxElements = (std::int64_t{1} << 28) - kDataArrayBlockBytes / 8;
// Lines of a data array's text are read up to this length; the rest is cut.
inline constexpr std::size_t kDataArrayLineLength = 255;
// A unit text keeps at most this many characters.
inline constexpr std::size_t kVarUnitLength = 31;
// Settings made without a dictionary have this many channels and triggers; a display
// has one Y axis per channel of a drive's greatest count.
inline constexpr int kDefaultChannelCount = 8;
inline constexpr int kDefaultTriggerCount = 2;
inline constexpr int kYAxisCount = 8;

}  // namespace vt
