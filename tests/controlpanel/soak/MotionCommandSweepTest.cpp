// A fault sweep of the control panel's motion command send (FaultSweep.h) over a
// pseudo-terminal and UDP: each send meets one fault at one of its requests, and what the
// service said (nothing, or a message box) is held against the command the drive took,
// its header 6049 and parameter words 6050 to 6057. A send said nothing only when the
// drive took the command with its own parameters; a failure says whether the drive may
// have taken it.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ControlPanelFixture.h"
#include "FaultSweep.h"
#include "TransferFaults.h"
#include "controlpanel/ControlPanelService.h"

namespace {

using namespace vt;
using namespace vt::test;
using Panel = TControlPanelService;

// Every fault but a Cancel: a send has none.
constexpr std::array<TFault, 7> SendFaults = {TFault::Refused, TFault::Damaged, TFault::Short,   TFault::Dropped,
                                              TFault::Silent,  TFault::Reboot,  TFault::LinkLost};

class MotionCommandSweep : public ControlPanelFixture {
 protected:
  // The command the drive took last: its header and parameter words as it holds them.
  static THeld Taken(drivesim::TDriveSim& Sim) {
    const auto values = DriveValues(Sim);
    std::string taken;
    for (std::uint16_t upid = 6049; upid <= 6057; ++upid) {
      const auto it = values.find(upid);
      taken += (it == values.end() ? std::string("<none>") : it->second.second) + " | ";
    }
    return {taken, ""};
  }
  // The command as the drive holds it once taken: the header, then the words.
  static THeld Sent(std::uint32_t Header, const std::array<std::int32_t, 4>& Words) {
    const auto bytes = [](std::uint32_t Value, int Count) {
      std::string text;
      for (int i = 0; i < Count; ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", Value >> (8 * i) & 0xFF);
        text += (i ? " " : "") + std::string(pair);
      }
      return text + " | ";
    };
    std::string taken = bytes(Header, 2);
    for (int i = 0; i < 8; ++i) taken += bytes(static_cast<std::uint32_t>(i < 4 ? Words[i] : 0), 4);
    return {taken, ""};
  }
  // The drive enabled by the PC's control word bit 0, with the override on, and standing
  // (the last run's move ended): it takes commands.
  bool Ready(Panel* P, drivesim::TDriveSim& Sim) {
    P->SetCtrlFixCopyMaskFlag(0);
    P->SetCtrlFixFlag(0);
    P->SetMotionCmdOverrideFlag();
    if (!Idle(P)) return false;
    return StepUntil([&] {
      const auto values = DriveValues(Sim);
      return values.at(6006).second.substr(3, 2) == "08" && values.at(6020).second.substr(0, 2) == "10";
    });
  }
  bool Idle(Panel* P) {
    return StepUntil(
        [&] { return P->WorkState() == Panel::wsReady && P->PendingRequests() == 0 && !P->BlockCyclicRead(); });
  }

  void Sweep(bool Udp) {
    SCOPED_TRACE(Udp ? "udp" : "pty");
    drivesim::TDriveSim sim({Udp ? "--udp4" : "--pty", "--command-set=3"});
    TDevice* device = LoginDevice(Udp ? Udp4Link(sim) : PtyLink(sim));
    auto* panel = device->Sibling<Panel>("ControlPanelService");
    ASSERT_NE(panel, nullptr);
    UseSoakTimeOuts();
    // Long enough for a request to fail, short enough to wait out before the next run.
    sim.Set("fault-silent-ms=200");
    panel->SetNewCategoryIndex(0);
    panel->SetNewMotionCmdIndex(1);
    ASSERT_EQ(panel->FMotionCmd->FCaption, "Relative Move");
    panel->SetAutoIncCountNibble();
    ASSERT_TRUE(Ready(panel, sim));
    // What a reboot leaves: nothing taken.
    sim.Set("reboot=1");
    const THeld booted = Taken(sim);
    int run = 0;
    // Each send's parameters differ from the one before: a command taken with another's
    // shows.
    const auto send = [&] {
      ++run;
      const std::array<std::int32_t, 4> words = {10 + run, 20000 + run, 100000 + run, 100000 + run};
      for (int i = 0; i < 4; ++i) panel->SetMotionCmdParInt64Value(i, words[i]);
      Dialogs.clear();
      panel->SendMotionCmd();
      return words;
    };
    ASSERT_TRUE(Ready(panel, sim));
    const int requests = RequestsOf(sim, [&] {
      send();
      ASSERT_TRUE(Idle(panel));
    });
    ASSERT_TRUE(Dialogs.empty()) << Dialogs.front();
    TSweepTally tally(std::string("motion command send over ") + (Udp ? "UDP" : "a pty"));
    for (const TFaultPoint& point : FaultPoints(SendFaults, requests)) {
      SCOPED_TRACE(Describe(point));
      ASSERT_TRUE(Ready(panel, sim));
      const THeld old = point.Fault == TFault::Reboot ? booted : Taken(sim);
      TArmedFault fault(sim, point);
      const std::array<std::int32_t, 4> words = send();
      ASSERT_TRUE(StepUntil([&] {
        fault.Tick();
        return panel->WorkState() == Panel::wsReady && panel->PendingRequests() == 0 && !panel->BlockCyclicRead();
      }));
      std::string message;
      for (const std::string& dialog : Dialogs) message += dialog;
      const TOutcome said{Dialogs.empty(), message};
      ExpectHolds(said, old, Sent(panel->FMotionCmdHeader, words), Taken(sim),
                  {"The drive did not take the motion command", "may have taken the motion command"});
      tally.Add(said, fault.Reached());
      if (HasFailure()) break;
      if (point.Fault == TFault::Silent) StepFor(250);
    }
    LogOut(device);
  }
};

TEST_F(MotionCommandSweep, ASendIsReportedAsTheDriveTookIt) {
  Sweep(false);
  Sweep(true);
}

}  // namespace
