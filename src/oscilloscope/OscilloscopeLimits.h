// The oscilloscope's fixed sizes.
#pragma once

#include <cstdint>

#include "variables/VariableLimits.h"

namespace vt {

// A data array's element block grows and shrinks in steps of this many bytes.
inline constexpr std::int32_t kDataArrayBlockBytes = 1024;
// The block's size is a 32-bit quantity: fewer elements than this fit.
inline constexpr std::int64_t kDataArrayMaxElements = (std::int64_t{1} << 28) - kDataArrayBlockBytes / 8;
// Lines of a data array's text are read up to this length; the rest is cut.
inline constexpr std::size_t kDataArrayLineLength = 255;
// A channel's unit text keeps what its variable's keeps.
inline constexpr std::size_t kVarUnitLength = MaxVarUnitText;
// The scope versions (the drive's answer to get 22h) that decide the telegrams' field
// widths; the Parts' texts name them in hex and decimal alike (0x32 = 50, 0x40 = 64).
inline constexpr std::uint16_t ScopeVersionWideTiming = 0x32;    // 32-bit period and delay from here to 0x37
inline constexpr std::uint16_t ScopeVersionFloatLevel = 0x33;    // address triggers send single levels from here
inline constexpr std::uint16_t ScopeVersionWidePosition = 0x34;  // 32-bit trigger position from here to 0x37
inline constexpr std::uint16_t ScopeVersionLastNarrow = 0x35;    // the last without wide events in class 0x30
inline constexpr std::uint16_t ScopeVersionWideEvent = 0x36;     // three event bytes from here on
inline constexpr std::uint16_t ScopeVersionLast30 = 0x37;
inline constexpr std::uint16_t ScopeVersion40 = 0x40;            // 64-bit levels, the only one of class 0x40
inline constexpr std::uint16_t ScopeVersionWideEvent24 = 0x24;   // the one version below 0x36 with wide events
inline constexpr std::uint16_t ScopeClass10 = 0x10;
inline constexpr std::uint16_t ScopeClass20 = 0x20;
inline constexpr std::uint16_t ScopeClass30 = 0x30;
inline constexpr std::uint16_t ScopeClass40 = 0x40;

// The settings dialog's versions (decimal in its texts): sample periods of 32 bits from
// ScopeVersionWideTiming, delays of 31 bits from 0x34; numeric events beyond the eight
// comparisons from 0x23 to 0x2F and from 0x35 on.
inline constexpr std::uint16_t ScopeVersionWideDelay = 0x34;
inline constexpr std::uint16_t ScopeVersionEventsFirst = 0x23;
inline constexpr std::uint16_t ScopeVersionEventsLast = 0x2F;
// Increments per sample, and of a delay, at most before and from those versions.
inline constexpr double kMaxIncrementsNarrow = 65535.0;
inline constexpr double kMaxIncrementsWide = 4294967295.0;
inline constexpr std::int64_t kMaxDelayNarrow = 32767;
inline constexpr std::int64_t kMaxDelayWide = 2147483647;

// The talk protocols whose drives offer the preview of long recordings.
inline constexpr std::uint8_t PreviewProtocolFirst = 0x60;
inline constexpr std::uint8_t PreviewProtocolLast = 0xAF;
// Shorter recordings have no preview: they are over before one would show.
inline constexpr double PreviewRecordingTimeMin = 10.0;  // seconds

// Settings made without a dictionary have this many channels and triggers; a display
// has one Y axis per channel of a drive's greatest count.
inline constexpr int kDefaultChannelCount = 8;
inline constexpr int kDefaultTriggerCount = 2;
inline constexpr int kYAxisCount = 8;

}  // namespace vt
