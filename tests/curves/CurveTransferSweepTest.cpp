// Fault sweeps of the curve transfers against drivesim, over a pseudo-terminal and over
// UDP (FaultSweep.h): each fault at a sample of the requests of a download or an upload,
// every request where the kind of request changes (a chunk's first) among them, and what
// the program said held against what the drive holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "CurveServiceFixture.h"
#include "FaultSweep.h"
#include "TransferFaults.h"
#include "devices/Device.h"

namespace {

using namespace vt;
using namespace vt::test;

class CurveTransferSweep : public CurveServiceFixture, public testing::WithParamInterface<const char*> {
 protected:
  // A drive on the link of the parameter, logged in, its curve service started, the
  // sweep's short time-outs in force.
  TCurveService* LogIn(drivesim::TDriveSim& Sim) {
    Drive = LoginDevice(Pty() ? PtyLink(Sim) : Udp4Link(Sim));
    TCurveService* service = Curves(Drive);
    EXPECT_EQ(service->ServiceStatus(), dsStarted);
    UseSoakTimeOuts();
    // Silent long enough to fail a request, and no longer.
    Sim.Set("fault-silent-ms=300");
    return service;
  }
  static bool Pty() { return std::string(GetParam()) == "--pty"; }
  static std::string Sweep(const char* Operation) {
    return std::string(Operation) + (Pty() ? " over a pty" : " over UDP");
  }

  // The requests of Run, and the first of each run of requests of one kind.
  static int RequestsOf(drivesim::TDriveSim& Sim, const std::function<void()>& Run, std::vector<int>& Boundaries) {
    const std::size_t logged = Sim.LogLines().size();
    const int requests = vt::test::RequestsOf(Sim, Run);
    const std::vector<std::string> lines = Sim.LogLines();
    std::string previous;
    int request = 0;
    for (std::size_t i = logged; i < lines.size(); ++i) {
      const std::size_t at = lines[i].find(" in: ");
      if (at == std::string::npos) continue;
      const std::string kind = lines[i].substr(at + 5, 2);
      if (kind != previous) Boundaries.push_back(request + 1);
      previous = kind;
      ++request;
    }
    return requests;
  }

  // A run whose drive went silent may leave its device looking for it: the next run waits
  // for a status poll of the device after this one, and for the device online.
  void Recover(drivesim::TDriveSim& Sim, TFault Fault) {
    if (Fault != TFault::Silent && Fault != TFault::LinkLost) return;
    const std::size_t from = Sim.LogLines().size();
    ASSERT_TRUE(StepUntil([&] {
      const std::vector<std::string> lines = Sim.LogLines();
      const auto polled = [](const std::string& Line) { return Line.find(" in: 03") != std::string::npos; };
      return std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(), polled) &&
             Drive->DeviceType() == dtOnline;
    }));
  }

  // What the drive holds, as drivesim decodes its curve block.
  static THeld Held(drivesim::TDriveSim& Sim) {
    const auto joined = [&](const char* Memory) {
      std::string text;
      for (const std::string& line : DriveCurves(Sim, Memory)) text += line + "\n";
      return text;
    };
    return {joined("ram"), joined("flash")};
  }
  // The download list as drivesim decodes a curve block.
  static std::string Shown(const TCurveService& Service) {
    std::string text;
    for (int i = 0; i < Service.GetNumberOfDownloadCurves(); ++i) {
      const TCurve& curve = *Service.GetDownloadCurveAtIndex(i);
      std::int64_t sum = 0;
      for (int k = 0; k < curve.Data()->GetCount(); ++k) sum += curve.GetDataInt(k);
      text += "ID " + std::to_string(curve.GetID()) + " '" + curve.GetCurveName() + "' type " +
              std::to_string(curve.GetObjType()) + " points " + std::to_string(curve.GetNoOfSetPoints()) + " size " +
              std::to_string(curve.GetDataTypeSize()) + " sum " + std::to_string(sum) + "\n";
    }
    return text;
  }
  // Curves of the IDs, Count(ID) setpoints each, named Name, their setpoints from First(ID).
  static void FillDownload(TCurveService& Service, const std::vector<int>& IDs, const std::string& Name,
                           const std::function<int(int)>& Count, const std::function<int(int)>& First) {
    ClearDownloads(Service);
    for (const int id : IDs) AddDownload(Service, Curve(Service, id, Count(id), First(id), Name));
  }
  // The download's two sets, three of the writer's chunks each, the same in size, apart in
  // names and setpoints.
  static void FillSet(TCurveService& Service, char Set) {
    FillDownload(
        Service, {2, 5, 9}, std::string("Set ") + Set, [](int ID) { return 50 + 10 * ID; },
        [Set](int ID) { return Set * 1000 + ID; });
  }

  TDevice* Drive = nullptr;
};

// Each download ends done with the drive holding the curves sent in both memories, or
// failed with a message that says what it holds: its old curves, put back, or part of the
// new ones in its working memory; its flash never holds a mix. A cancel ends the same
// way, unless it came after the copy to the flash. Each run sends the set the drive's
// flash does not hold.
TEST_P(CurveTransferSweep, ADownloadIsDoneOnlyWhenTheDriveHoldsIt) {
  drivesim::TDriveSim sim({GetParam()});
  TCurveService* service = LogIn(sim);
  const THeld sample = Held(sim);
  std::map<char, THeld> sets;
  std::vector<int> boundaries;
  const int requests = RequestsOf(
      sim,
      [&] {
        FillSet(*service, 'B');
        ASSERT_TRUE(Download(*service));
      },
      boundaries);
  sets['B'] = Held(sim);
  FillSet(*service, 'A');
  ASSERT_TRUE(Download(*service));
  sets['A'] = Held(sim);
  ASSERT_TRUE(Messages.empty()) << Messages.front();
  ASSERT_NE(sets['A'], sample);
  ASSERT_NE(sets['A'], sets['B']);
  TSweepTally tally(Sweep("curve download"));
  for (const TFaultPoint& point : FaultPoints(EveryFault, requests, 7, boundaries)) {
    SCOPED_TRACE(Describe(point));
    // A run that left part of the new in the working memory: the drive restarts.
    if (const THeld now = Held(sim); now.Ram != now.Flash) sim.Set("reboot=1");
    const THeld old = Held(sim);
    const char set = old.Flash == sets['A'].Flash ? 'B' : 'A';
    FillSet(*service, set);
    Messages.clear();
    TOutcome said;
    {
      TArmedFault fault(sim, point, [&] { service->CancelDownload(); });
      ASSERT_TRUE(Download(*service, false, [&] { fault.Tick(); }));
      said = {service->GetDownloadDone(), Messages.empty() ? "" : Messages.back()};
      tally.Add(said, fault.Reached());
    }
    ExpectHolds(said, old, sets[set], Held(sim), {"the drive holds its old curves", "part of the new curves"});
    if (said.Done) EXPECT_TRUE(Messages.empty()) << Messages.front();
    Recover(sim, point.Fault);
    if (HasFailure()) break;
  }
}

// Each upload that ends without a failure shows curves the drive held in its working
// memory, before or after a restart among its reads, never a mix of the two; a failure
// leaves the list as it was. The working memory holds other curves than the flash (a
// download to the RAM only), so that a restart changes them.
TEST_P(CurveTransferSweep, AnUploadShowsOnlyCurvesTheDriveHeld) {
  drivesim::TDriveSim sim({GetParam()});
  TCurveService* service = LogIn(sim);
  FillSet(*service, 'A');
  ASSERT_TRUE(Download(*service));
  const auto toRam = [&] {
    FillDownload(
        *service, {1, 4, 7, 8}, "In RAM", [](int ID) { return 60 + 15 * ID; }, [](int ID) { return -ID; });
    ASSERT_TRUE(Download(*service, true));
  };
  toRam();
  const THeld held = Held(sim);
  ASSERT_NE(held.Ram, held.Flash);
  ASSERT_TRUE(Messages.empty()) << Messages.front();
  std::vector<int> boundaries;
  const int requests = RequestsOf(sim, [&] { ASSERT_TRUE(Upload(*service)); }, boundaries);
  ASSERT_EQ(Shown(*service), held.Ram);
  // No cancel: an upload runs to its end.
  constexpr TFault faults[] = {TFault::Refused, TFault::Damaged, TFault::Short,   TFault::Dropped,
                               TFault::Silent,  TFault::Reboot,  TFault::LinkLost};
  TSweepTally tally(Sweep("curve upload"));
  for (const TFaultPoint& point : FaultPoints(faults, requests, 3, boundaries)) {
    SCOPED_TRACE(Describe(point));
    if (Held(sim) != held) toRam();
    const std::vector<std::string> listed = Listed(*service);
    Messages.clear();
    bool failed = false;
    {
      TArmedFault fault(sim, point);
      ASSERT_TRUE(Upload(*service));
      failed = !Messages.empty() && Messages.back().find("the upload of the curves failed: ") == 0;
      tally.Add({!failed, Messages.empty() ? "" : Messages.back()}, fault.Reached());
    }
    if (failed) {
      EXPECT_EQ(Listed(*service), listed);
    } else {
      EXPECT_TRUE(Messages.empty()) << Messages.front();
      const std::string shown = Shown(*service);
      EXPECT_TRUE(shown == held.Ram || shown == Held(sim).Ram) << "shows curves the drive never held:\n" << shown;
    }
    Recover(sim, point.Fault);
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Links, CurveTransferSweep, testing::Values("--pty", "--udp4"),
                         [](const testing::TestParamInfo<const char*>& Info) {
                           return std::string(Info.param) == "--pty" ? "Pty" : "Udp";
                         });

}  // namespace
