// The time base of the runtime and a plain deadline object for code that polls.
#pragma once

#include <cstdint>

namespace vt {

// Milliseconds of a monotonic clock; 64 bits, never wraps while the program runs.
std::int64_t MyGetTickCount();
// The tick Milliseconds after Now (by default now), held at the largest tick instead of
// wrapping: a deadline that far away is never reached.
std::int64_t TickAfter(std::int64_t Milliseconds, std::int64_t Now = MyGetTickCount());

// A clock in ticks that never run backwards and are never negative.
using TTickClock = std::int64_t (*)();

// A deadline that is never started has passed long ago. Its clock is MyGetTickCount
// unless a test gives another.
class TTickTimer {
 public:
  explicit TTickTimer(TTickClock Clock = MyGetTickCount) : FClock(Clock) {}
  void Start(std::int64_t Milisec) { EndTime = TickAfter(Milisec, FClock()); }
  // Only once the tick is past the deadline, not at it.
  bool Expired() const { return EndTime < FClock(); }
  // Negative once the deadline has passed.
  std::int64_t TicksToGo() const { return EndTime - FClock(); }

 private:
  TTickClock FClock;
  std::int64_t EndTime = 0;
};

}  // namespace vt
