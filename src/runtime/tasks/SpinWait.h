// A short busy wait for something another thread or the system is about to do: cheaper
// than a sleep and its wake when it comes within microseconds.
#pragma once

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace vt {

// Lets another thread have the processor: on a busy machine the thread that the spinner
// waits for may be queued behind it.
inline void SpinPause() { sched_yield(); }

// One turn of a busy wait on another processor's store: lets the core's other thread on.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// A lock for holds of a few instructions that several threads take at a high rate (the
// message pools): a waiter spins, and after a while lets other threads run, instead of
// sleeping, as a sleep and its wake cost far more than such a hold.
class TMxSpinLock {
 public:
  void lock() {
    for (int turns = 0; FLocked.exchange(true, std::memory_order_acquire);)
      while (FLocked.load(std::memory_order_relaxed))
        if (++turns < SpinTurnsBeforeYield)
          CpuRelax();
        else
          SpinPause();
  }
  bool try_lock() {
    return !FLocked.load(std::memory_order_relaxed) && !FLocked.exchange(true, std::memory_order_acquire);
  }
  void unlock() { FLocked.store(false, std::memory_order_release); }

 private:
  static constexpr int SpinTurnsBeforeYield = 100;
  std::atomic<bool> FLocked{false};
};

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
