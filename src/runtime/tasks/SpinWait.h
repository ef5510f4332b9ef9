// A short busy wait for something another thread or the system is about to do: cheaper
// than a sleep and its wake when it comes within microseconds; and a lock whose waiters
// wait so before they sleep.
#pragma once

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "runtime/RuntimeLimits.h"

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

// A lock for brief holds that several threads take at a high rate (the task lock, the
// message pools, the dispatcher's tables, the talk server's lists): a waiter looks again
// with a processor pause in between, then letting other threads run in between, and
// only then sleeps. A sleep and the holder's wake of the sleeper cost far more than
// such holds, most of all on a virtual machine.
class TMxBriefLock {
 public:
  TMxBriefLock() = default;
  TMxBriefLock(const TMxBriefLock&) = delete;
  TMxBriefLock& operator=(const TMxBriefLock&) = delete;

  void lock() {
    int state = Free;
    if (FState.compare_exchange_strong(state, Held, std::memory_order_acquire)) return;
    for (int turn = 0; turn < MxBriefLockSpinTurns + MxBriefLockYieldTurns; ++turn) {
      if (turn < MxBriefLockSpinTurns)
        CpuRelax();
      else
        SpinPause();
      state = FState.load(std::memory_order_relaxed);
      if (state == Free && FState.compare_exchange_weak(state, Held, std::memory_order_acquire)) return;
    }
    // Marked as slept on, so that the holder's release wakes one sleeper.
    if (state != Slept) state = FState.exchange(Slept, std::memory_order_acquire);
    while (state != Free) {
      Futex(FUTEX_WAIT_PRIVATE, Slept);
      state = FState.exchange(Slept, std::memory_order_acquire);
    }
  }
  bool try_lock() {
    int state = Free;
    return FState.compare_exchange_strong(state, Held, std::memory_order_acquire);
  }
  void unlock() {
    if (FState.exchange(Free, std::memory_order_release) == Slept) Futex(FUTEX_WAKE_PRIVATE, 1);
  }

 private:
  enum : int { Free, Held, Slept };  // Slept: held, and a thread may sleep for it
  void Futex(int Operation, int Value) {
    syscall(SYS_futex, reinterpret_cast<int*>(&FState), Operation, Value, nullptr, nullptr, 0);
  }
  std::atomic<int> FState{Free};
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
