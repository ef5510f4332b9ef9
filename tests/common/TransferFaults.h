// The faults a soak of transfers to drivesim plays: wrong frame sums and lost answers
// throughout (SoakDriveArgs), and one more per transfer in turn: answers after the
// time-out for a while, answers sent twice, no answers, busy answers, answers telling of
// a wrong sum, a reboot between the block writes and the save, a reboot at some moment
// of the transfer; or none.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "Launcher.h"
#include "comm/SharedLinkState.h"

namespace vt::test {

// The transfers of a soak: Brief in a normal test run, VT_SOAK_TRANSFERS when set (400
// in full).
inline int SoakTransfers(int Brief) {
  const char* text = std::getenv("VT_SOAK_TRANSFERS");
  return text && std::atoi(text) > 0 ? std::atoi(text) : Brief;
}

// A drive on a pseudo-terminal, every answer a little late, so that a reboot at a moment
// of a transfer falls inside it.
inline std::vector<std::string> SoakDriveArgs() {
  return {"--pty", "--delay=1", "--silent-every=97", "--bad-sum-every=89"};
}

// Short time-outs, so that a fault costs little; still far above an answer's time.
inline void UseSoakTimeOuts() {
  shortTimeout = 50;
  SetMaxNumberOfTries(3);
}

class TTransferFaults {
 public:
  using TClock = std::chrono::steady_clock;
  explicit TTransferFaults(drivesim::TDriveSim& Sim) : FSim(Sim) {}

  // Sets the Nth transfer's fault up, before it starts.
  void Begin(int N) {
    static const char* const Faults[] = {"",
                                        "delay=75",
                                        "duplicate-next=3",
                                        "silent-next=2",
                                        "busy-next=2 busy-seconds=0 busy-for=20",
                                        "ee-next=1",
                                        "reboot-before-save=1",
                                        ""};
    const int kind = N % 8;
    FStart = TClock::now();
    FLate = kind == 1;
    FRebootAt = kind == 7 ? std::chrono::milliseconds(10 + N * 7 % 90) : std::chrono::milliseconds::zero();
    if (*Faults[kind]) FSim.Set(Faults[kind]);
  }
  // While the transfer runs: ends the late answers after a while, reboots at its moment.
  void Tick() {
    const auto since = TClock::now() - FStart;
    if (FLate && since > std::chrono::milliseconds(300)) {
      FSim.Set("delay=1");
      FLate = false;
    }
    if (FRebootAt.count() > 0 && since > FRebootAt) {
      FSim.Set("reboot=1");
      FRebootAt = std::chrono::milliseconds::zero();
    }
  }
  // What the transfer left unplayed goes, so that the next one plays its own fault only.
  void End() {
    FSim.Set("delay=1 duplicate-next=0 silent-next=0 busy-next=0 ee-next=0 reboot-before-save=0");
    FLate = false;
    FRebootAt = std::chrono::milliseconds::zero();
  }

 private:
  drivesim::TDriveSim& FSim;
  TClock::time_point FStart;
  bool FLate = false;
  std::chrono::milliseconds FRebootAt{0};
};

}  // namespace vt::test
