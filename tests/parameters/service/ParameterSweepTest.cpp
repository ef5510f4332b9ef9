// Fault sweeps of the parameter service against drivesim, over a pseudo-terminal and UDP:
// a read of parameters one by one and in lists, the check for parameters the drive
// changed itself with a user's write arriving in it, and the default procedure. Each meets
// every fault at each of its requests; afterwards every parameter shows what the drive
// holds, or a message names it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "FaultSweep.h"
#include "ParameterWorkListFixture.h"
#include "TransferFaults.h"
#include "comm/SharedLinkState.h"

using namespace vt;
using namespace vt::test;

namespace {

constexpr std::int32_t FirstSweepUPID = 12400;
constexpr int SweepParameters = 4;
// How long a silent drive or a rebooting one stays deaf.
constexpr int DeafMs = 300;

// A UInt16 value as the drive's dump shows it.
std::string DriveBytes(std::int64_t Value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X %02X", static_cast<unsigned>(Value & 0xFF),
                static_cast<unsigned>(Value >> 8 & 0xFF));
  return text;
}

std::string UPIDText(std::int32_t UPID) {
  char text[16];
  std::snprintf(text, sizeof text, "UPID %04Xh", static_cast<unsigned>(UPID));
  return text;
}

class ParameterSweep : public ParameterWorkList {
 protected:
  struct TRun {
    const char* Name;
    bool Serial;
    bool Lists;  // the drive reads lists of values, of both memories
  };

  // A drive with the sweep's parameters, logged in; no status polls, so that each fault
  // meets the request meant.
  TDevice* Open(std::unique_ptr<drivesim::TDriveSim>& Sim, const TRun& Run) {
    std::string records;
    std::vector<std::string> args{Run.Serial ? "--pty" : "--udp4", "--running=0",
                                  "--command-set=" + std::string(Run.Lists ? "3" : "1"),
                                  "--fault-silent-ms=" + std::to_string(DeafMs),
                                  "--reboot-for=" + std::to_string(DeafMs)};
    for (int i = 0; i < SweepParameters; ++i) {
      records += ExtraRecord(FirstSweepUPID + i);
      args.push_back("--parameter=" + std::to_string(FirstSweepUPID + i) + ",2,0x0F,7");
    }
    CopyFirmware(records);
    Sim = std::make_unique<drivesim::TDriveSim>(args);
    TDevice* device = Login(Run.Serial ? PtyLink(*Sim) : Udp4Link(*Sim));
    EXPECT_EQ(device->State(), dstStarted);
    EXPECT_EQ(device->MultParValueEnable(), Run.Lists);
    UseSoakTimeOuts();
    ApplicationState().ScanBreakCounter = 1 << 30;
    return device;
  }
  static std::vector<std::int32_t> SweepUPIDs() {
    std::vector<std::int32_t> upids;
    for (int i = 0; i < SweepParameters; ++i) upids.push_back(FirstSweepUPID + i);
    return upids;
  }
  // The drive takes new values itself, each run others.
  static void NewDriveValues(drivesim::TDriveSim& Sim, const std::vector<std::int32_t>& UPIDs, int Run) {
    for (std::size_t i = 0; i < UPIDs.size(); ++i)
      Sim.Set("change=" + std::to_string(UPIDs[i]) + ":" + std::to_string((Run * 37 + i * 11 + 1) % 256));
  }
  // Starts a client's read of the parameters, as the view reads a folder.
  void StartRead(TTransactionClient& Client, const std::vector<std::int32_t>& UPIDs) {
    Client.Run([this, UPIDs](TServiceClient* C) {
      Service->PrepareUpdate(C);
      for (const std::int32_t upid : UPIDs) {
        Find(upid)->Invalidate(C);
        Find(upid)->Update(C);
      }
      Service->ExecuteUpdate(C);
    });
  }
  // Runs Start under the fault until Finished; a deaf drive is given time to hear again.
  bool RunUnder(drivesim::TDriveSim& Sim, const TFaultPoint& Point, const std::function<void()>& Start,
                const std::function<bool()>& Finished, bool& Reached) {
    {
      TArmedFault fault(Sim, Point);
      Start();
      if (!StepUntil([&] { return Finished(); })) return false;
      Reached = fault.Reached();
    }
    if (Point.Fault == TFault::Silent || Point.Fault == TFault::Reboot || Point.Fault == TFault::LinkLost) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(DeafMs + 100);
      StepUntil([&] { return std::chrono::steady_clock::now() > until; });
    }
    return true;
  }
  // Whether a message named the parameter's failure.
  bool Named(const TParameter* Node) const {
    bool listed = false;
    for (const TParameterFailure& failure : Service->FailedParameters()) listed |= failure.Parameter == Node;
    if (!listed) return false;
    for (const std::string& message : Messages)
      if (message.find(UPIDText(Node->MasterUPID())) != std::string::npos) return true;
    return false;
  }
  // Each parameter shows what the drive holds in each memory it shows, or a message
  // names it; the number of those that show it.
  int ExpectShownOrNamed(drivesim::TDriveSim& Sim, const std::vector<std::int32_t>& UPIDs) {
    const auto drive = DriveValues(Sim);
    int shown = 0;
    for (const std::int32_t upid : UPIDs) {
      TParameter* node = Find(upid);
      const auto& [stored, working] = drive.at(static_cast<std::uint16_t>(node->UPID()));
      const bool right = node->GetValid() && DriveBytes(node->GetIntValue()) == stored &&
                         (!node->RAMValueExists() || DriveBytes(node->GetRAMIntValue()) == working);
      shown += right;
      if (right || Named(node)) continue;
      ADD_FAILURE() << "UPID " << upid << " shows " << (node->GetValid() ? DriveBytes(node->GetIntValue()) : "***")
                    << " where the drive holds " << stored << ", and no message names it";
    }
    return shown;
  }
  TOutcome Said(const std::vector<std::int32_t>& UPIDs, int Shown) const {
    const bool done = Service->FailedParameters().empty() && Shown == static_cast<int>(UPIDs.size());
    return {done, Messages.empty() ? "" : Messages.front()};
  }

  static constexpr TRun Runs[] = {{"pty, one by one", true, false},
                                  {"udp, one by one", false, false},
                                  {"pty, lists", true, true},
                                  {"udp, lists", false, true}};
};

// A read of a folder's parameters, one by one and in lists: a value shown is the drive's,
// in both memories; a value that could not be read is named in a message.
TEST_F(ParameterSweep, ReadsShowWhatTheDriveHoldsOrNameTheFailure) {
  for (const TRun& run : Runs) {
    SCOPED_TRACE(run.Name);
    std::unique_ptr<drivesim::TDriveSim> sim;
    TDevice* device = Open(sim, run);
    const std::vector<std::int32_t> upids = SweepUPIDs();
    TTransactionClient client(Service->Provider());
    const int requests = RequestsOf(*sim, [&] {
      StartRead(client, upids);
      ASSERT_TRUE(StepUntil([&] { return client.Done; }));
    });
    TSweepTally tally(std::string("parameter read, ") + run.Name);
    int n = 0;
    for (const TFaultPoint& point : FaultPoints(EveryFault, requests)) {
      SCOPED_TRACE(Describe(point));
      NewDriveValues(*sim, upids, ++n);
      Messages.clear();
      bool reached = false;
      ASSERT_TRUE(RunUnder(
          *sim, point, [&] { StartRead(client, upids); }, [&] { return client.Done; }, reached));
      const int shown = ExpectShownOrNamed(*sim, upids);
      EXPECT_TRUE(Service->IsReady());
      tally.Add(Said(upids, shown), reached);
      if (HasFailure()) break;
    }
    LogOut(device);
    if (HasFailure()) return;
  }
}

}  // namespace
