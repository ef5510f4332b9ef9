// The spin before a sleep; see SpinWait.h.
#include "runtime/SpinWait.h"

#include <atomic>
#include <cstdlib>
#include <thread>

namespace vt {

bool ProcessorsToSpare() {
  using TClock = std::chrono::steady_clock;
  // Shared by every waiting thread; an answer a second old costs a spin or a sleep at most.
  static std::atomic<TClock::rep> nextLook{0};
  static std::atomic<bool> spare{false};
  const TClock::rep now = TClock::now().time_since_epoch().count();
  if (now >= nextLook.load(std::memory_order_relaxed)) {
    nextLook.store(now + std::chrono::duration_cast<TClock::duration>(std::chrono::seconds(1)).count(),
                   std::memory_order_relaxed);
    double load = 0;
    const unsigned processors = std::thread::hardware_concurrency();
    // The spinner and the thread it waits for run beside the load.
    spare.store(getloadavg(&load, 1) == 1 && load + 2 <= processors, std::memory_order_relaxed);
  }
  return spare.load(std::memory_order_relaxed);
}

}  // namespace vt
