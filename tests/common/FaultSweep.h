// A fault sweep: one operation that changes or reads a drive, run again and
// again against drivesim, each run with one fault at one of its requests
// (drivesim's "fault-at"), or the user's Cancel there. After each run, what the
// program said is held against what the drive holds:
//   - done only when the drive holds exactly what was sent;
//   - a failure says so, and where the working memory holds neither the old nor
//   the new
//     data, says that it holds part of the new;
//   - the flash holds the old or the new data, never a mix.
//
//   const int requests = RequestsOf(sim, [&] { RunTheOperation(); });
//   TSweepTally tally("curve download");
//   for (const TFaultPoint& point : FaultPoints(EveryFault, requests)) {
//     SCOPED_TRACE(Describe(point));
//     ... put the old data back ...
//     TArmedFault fault(sim, point, [&] { service->Cancel(); });
//     ... start the operation; StepUntil([&] { fault.Tick(); return finished;
//     }) ... const TOutcome said{...}; ExpectHolds(said, old, sent,
//     TheDrivesHolding(sim), {"", "part of the new"}); tally.Add(said,
//     fault.Reached()); if (HasFailure()) break;
//   }
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Launcher.h"

namespace vt::test {

enum class TFault {
  Refused,    // answered 80, nothing done
  Damaged,    // done, the answer damaged (frame sum, or command byte over UDP)
  Short,      // done, the answer one byte short
  Dropped,    // done, no answer
  Silent,     // not done, the drive silent for a second
  Reboot,     // not done, the drive reboots: its RAM from its flash
  LinkLost,   // not done, no answer for the rest of the run
  Cancelled,  // the user cancels as the drive takes this request
};

inline constexpr std::array<TFault, 8> EveryFault = {TFault::Refused,  TFault::Damaged,  TFault::Short,
                                                     TFault::Dropped,  TFault::Silent,   TFault::Reboot,
                                                     TFault::LinkLost, TFault::Cancelled};

// drivesim's name of the fault; a Cancel is only marked there.
inline const char *FaultName(TFault Fault) {
  static const char *const Names[] = {"refuse", "damage", "short", "drop", "silent", "reboot", "lost", "mark"};
  return Names[static_cast<int>(Fault)];
}

// A link a sweep runs over (a pseudo-terminal or UDP), named in the test's listing.
struct TSweepLink {
  const char *Name;
  bool Serial;
};
inline void PrintTo(const TSweepLink &Link, std::ostream *Out) { *Out << Link.Name; }

struct TFaultPoint {
  TFault Fault;
  int Request;  // of the operation, from 1
};

inline std::string Describe(const TFaultPoint &Point) {
  return std::string(Point.Fault == TFault::Cancelled ? "cancel" : FaultName(Point.Fault)) + " at request " +
         std::to_string(Point.Request);
}

// Each fault at each of the operation's Requests; with Step above 1 a sample of
// them: the first, every Step-th, each of Boundaries (a chunk's first request)
// and the last.
inline std::vector<TFaultPoint> FaultPoints(std::span<const TFault> Faults, int Requests, int Step = 1,
                                            const std::vector<int> &Boundaries = {}) {
  std::vector<int> at;
  for (int r = 1; r <= Requests; r += std::max(Step, 1)) at.push_back(r);
  for (int b : Boundaries)
    if (b >= 1 && b <= Requests) at.push_back(b);
  if (Requests > 0) at.push_back(Requests);
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  std::vector<TFaultPoint> points;
  for (TFault f : Faults)
    for (int r : at) points.push_back({f, r});
  return points;
}

// The requests the drives of Sim have served since they started.
inline int RequestsSoFar(drivesim::TDriveSim &Sim) {
  Sim.Set("requests=1");
  int n = 0;
  for (const std::string &line : Sim.LogLines())
    if (const auto at = line.find(" requests "); at != std::string::npos) n = std::atoi(line.c_str() + at + 10);
  return n;
}

// The requests Run makes of the drive: a run without faults, to find the
// sweep's points.
inline int RequestsOf(drivesim::TDriveSim &Sim, const std::function<void()> &Run) {
  const int before = RequestsSoFar(Sim);
  Run();
  return RequestsSoFar(Sim) - before;
}

// One fault armed at its point for the length of a run.
class TArmedFault {
 public:
  TArmedFault(drivesim::TDriveSim &Sim, const TFaultPoint &Point, std::function<void()> Cancel = {})
      : FSim(Sim), FPoint(Point), FCancel(std::move(Cancel)) {
    FSim.LogLinesFrom(FLogOffset);
    FSim.Set("fault-at=" + std::to_string(Point.Request) + "," + FaultName(Point.Fault));
  }
  // Disarms a fault that did not play, and ends the silence of a lost link.
  ~TArmedFault() { FSim.Set("fault-at=0 silent=0"); }
  TArmedFault(const TArmedFault &) = delete;
  TArmedFault &operator=(const TArmedFault &) = delete;

  // Call while the operation runs: at a Cancel point, cancels once the drive
  // took its request.
  void Tick() {
    if (FPoint.Fault == TFault::Cancelled && !FCancelled && Reached()) {
      FCancelled = true;
      if (FCancel) FCancel();
    }
  }
  // The drive met the fault: the operation made that many requests.
  bool Reached() {
    if (FReached) return true;
    const std::string mark = std::string(" fault ") + FaultName(FPoint.Fault);
    for (const std::string &line : FSim.LogLinesFrom(FLogOffset))
      FReached = FReached || line.find(mark) != std::string::npos;
    return FReached;
  }

 private:
  drivesim::TDriveSim &FSim;
  TFaultPoint FPoint;
  std::function<void()> FCancel;
  std::uint64_t FLogOffset = 0;
  bool FReached = false;
  bool FCancelled = false;
};

// What the program said of a run: done, or failed with this message.
struct TOutcome {
  bool Done = false;
  std::string Message;
};

// What the drive holds, as the operation's own dump writes it; Flash empty for
// an operation that does not save.
struct THeld {
  std::string Ram;
  std::string Flash;
  bool operator==(const THeld &) const = default;
};

inline void PrintTo(const THeld &Held, std::ostream *Out) { *Out << "RAM: " << Held.Ram << "\nflash: " << Held.Flash; }

// What a failure's message says of what the drive holds: Old where it holds the
// old data, Partial where its working memory holds part of the new. Empty: any
// message will do.
struct TFailureWords {
  std::string Old;
  std::string Partial;
};

inline bool Says(const std::string &Message, const std::string &Words) {
  return Message.find(Words) != std::string::npos;
}

// The rules of one run. The program cannot always know what the drive took: a
// failure may say "part of the new" where the drive kept the old, never the
// other way round.
inline void ExpectHolds(const TOutcome &Said, const THeld &Old, const THeld &New, const THeld &Now,
                        const TFailureWords &Words = {}) {
  if (Said.Done) {
    EXPECT_EQ(Now, New) << "reported done, but the drive does not hold what was sent";
  } else if (Said.Message.empty()) {
    ADD_FAILURE() << "failed without a word";
  } else if (Now != Old) {
    EXPECT_TRUE(Says(Said.Message, Words.Partial))
        << "the drive holds part of the new data, and the message does not say "
           "so: "
        << Said.Message;
  } else {
    EXPECT_TRUE(Says(Said.Message, Words.Old) || Says(Said.Message, Words.Partial)) << Said.Message;
  }
  EXPECT_TRUE(Now.Flash == Old.Flash || Now.Flash == New.Flash) << "the flash holds a mix:\n" << Now.Flash;
}

// Counts a sweep's runs and prints them when it ends, for the record.
class TSweepTally {
 public:
  explicit TSweepTally(std::string Name) : FName(std::move(Name)) {}
  ~TSweepTally() {
    std::printf(
        "fault sweep %s: %d runs, %d reported done, %d reported "
        "failed, %d faults not reached\n",
        FName.c_str(), FRuns, FDone, FRuns - FDone, FUnreached);
  }
  TSweepTally(const TSweepTally &) = delete;
  TSweepTally &operator=(const TSweepTally &) = delete;
  void Add(const TOutcome &Said, bool Reached) {
    ++FRuns;
    FDone += Said.Done;
    FUnreached += !Reached;
  }

 private:
  std::string FName;
  int FRuns = 0, FDone = 0, FUnreached = 0;
};

}  // namespace vt::test
