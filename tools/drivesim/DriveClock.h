// The drive's one clock and the signals that run on it. The clock counts increments of
// 100 µs from an operating time of two hours at start (a drive that has run before), so
// that a recording stored minutes ago still lies after time 0. Its hour and millisecond
// counters (variables 27 and 28), its millisecond counter in two halves (0x0263 high,
// 0x0262 low) and the oscilloscope's sample ticks all read it; a few variables are signals
// of it, which the oscilloscope samples and a variable read answers alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace drivesim {

inline constexpr std::uint32_t IncrementNs = 100000;
inline constexpr std::uint64_t IncrementsPerMs = 10;
inline constexpr std::uint64_t MsPerHour = 3600000;
inline constexpr std::uint64_t OperatingTimeAtStartMs = 2 * MsPerHour;

// The live variables.
inline constexpr std::uint16_t HoursUPID = 27;              // whole hours of operating time
inline constexpr std::uint16_t HourMsUPID = 28;             // milliseconds into the hour
inline constexpr std::uint16_t ClockLowUPID = 0x0262;       // milliseconds, low half
inline constexpr std::uint16_t ClockHighUPID = 0x0263;      // milliseconds, high half
inline constexpr std::uint16_t PositionSignalUPID = 0x1605;  // a sawtooth through 0
inline constexpr std::uint16_t SampleClockUPID = 0x18A0;    // increments, low 32 bits

class TDriveClock {
 public:
  std::uint64_t Increments() const {
    const auto elapsed = std::chrono::steady_clock::now() - FStart;
    return OperatingTimeAtStartMs * IncrementsPerMs +
           static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()) /
               (IncrementNs / 1000);
  }
  std::uint64_t Milliseconds() const { return Increments() / IncrementsPerMs; }

 private:
  const std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
};

// The value of a live variable at the increment Tick; none for a variable that keeps
// its value.
inline std::optional<std::uint64_t> SignalValue(std::uint16_t UPID, std::uint64_t Tick) {
  const std::uint64_t ms = Tick / IncrementsPerMs;
  switch (UPID) {
    case HoursUPID: return ms / MsPerHour;
    case HourMsUPID: return ms % MsPerHour;
    case ClockLowUPID: return ms & 0xFFFFFFFF;
    case ClockHighUPID: return ms >> 32;
    // 25 µm per increment from -25 mm to +25 mm, rising through 0 every 0.2 s.
    case PositionSignalUPID:
      return static_cast<std::uint64_t>((static_cast<std::int64_t>(Tick % 2000) - 1000) * 25);
    case SampleClockUPID: return Tick & 0xFFFFFFFF;
    default: return std::nullopt;
  }
}

}  // namespace drivesim
