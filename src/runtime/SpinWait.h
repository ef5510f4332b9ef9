// A short spin before a thread goes to sleep. Work that comes within a few microseconds
// (the answer to a request just sent, the next request of a conversation) is then taken
// without the wake-up of a sleeping thread, which costs both sides system calls and the
// sleeper tens of microseconds before it runs again. On a machine with no processor to
// spare the spin would take the one the waker needs: there is no spin then, and a spin
// that ran out stops the spinning for a while.
#pragma once

#include <chrono>

#include "runtime/RuntimeLimits.h"

namespace vt {

// Tells the core that this is a spin: the other hyperthread gets the pipeline.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Whether Due held within MxSpinBeforeSleepUs; the clock is read only every few turns.
template <class TDue>
bool SpinUntil(TDue&& Due) {
  using TClock = std::chrono::steady_clock;
  const TClock::time_point end = TClock::now() + std::chrono::microseconds(MxSpinBeforeSleepUs);
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (Due()) return true;
      CpuRelax();
    }
    if (TClock::now() >= end) return Due();
  }
}

// Whether the machine's load of the last minute leaves a processor idle beside the
// spinner, looked at once a second at most.
bool ProcessorsToSpare();

// The spins of one waiting thread: only while processors are to spare (Spare tells),
// and after a spin that ran out, the next MxSleepsAfterVainSpin waits sleep at once.
class TSpinBeforeSleep {
 public:
  explicit TSpinBeforeSleep(bool (*Spare)() = ProcessorsToSpare) : FSpare(Spare) {}

  template <class TDue>
  bool Spin(TDue&& Due) {
    if (FSleepsLeft > 0) {
      --FSleepsLeft;
      return false;
    }
    if (!FSpare()) return false;
    if (SpinUntil(Due)) return true;
    FSleepsLeft = MxSleepsAfterVainSpin;
    return false;
  }

 private:
  bool (*const FSpare)();
  int FSleepsLeft = 0;
};

}  // namespace vt
