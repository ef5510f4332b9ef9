// A short busy wait for something another thread or the system is about to do: cheaper
// than a sleep and its wake when it comes within microseconds.
#pragma once

#include <sched.h>

#include <chrono>
#include <cstdint>

namespace vt {

// Lets another thread have the processor: on a busy machine the thread that the spinner
// waits for may be queued behind it.
inline void SpinPause() { sched_yield(); }

// Asks Done until it holds or LimitNs nanoseconds have passed; whether it held.
template <class TDone>
bool SpinUntil(std::int64_t LimitNs, TDone&& Done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::nanoseconds(LimitNs);
  while (!Done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    SpinPause();
  }
  return true;
}

}  // namespace vt
