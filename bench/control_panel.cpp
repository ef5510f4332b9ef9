// The control panel service's cyclic read of a drive drivesim serves on loopback UDP, one
// variable a cycle (the device reads no lists), with a client connected: complete passes
// over the cyclic list per second, beside the floor the design sets, the list's length
// times the 20 ms pause plus one round trip of a plain socket to the same drive.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "BenchEffort.h"
#include "BenchSummary.h"
#include "LogDriveFixture.h"
#include "PlainSocketLoop.h"
#include "controlpanel/ControlPanelLimits.h"
#include "controlpanel/ControlPanelManagers.h"
#include "controlpanel/ControlPanelService.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/settings/ApplicationState.h"

using namespace vt;

namespace {

// The share of the floor's passes the cyclic read reaches at least.
constexpr double PassesGoal = 0.9;

std::size_t GListLength = 0;

// The control panel tests' world, driven by hand: a drive of the bundled profile logged
// in with every service it needs.
class TRig : public LogDriveFixture {
 public:
  TRig() {
    LogDriveFixture::SetUp();
    ApplicationState().MultiReadActive = false;
    ControlPanelManager = std::make_unique<TControlPanelManager>();
    DeviceManager()->RegisterServiceClass("ControlPanelService", DeviceServiceClassOf<TControlPanelService>());
    WriteFile("MCData\\MotionCmdList.csv", FileOf("MCData/MotionCmdList.csv"));
    AppDataDirLocal = WorkDir;
    Panel = LoginDevice(Udp4Link(Sim))->Sibling<TControlPanelService>("ControlPanelService");
    Client.Connect(&Panel->Provider());
  }
  ~TRig() override {
    Client.Disconnect();
    LogDriveFixture::TearDown();
    ControlPanelManager.reset();
    ApplicationState().MultiReadActive = true;
  }
  void TestBody() override {}
  bool Until(const std::function<bool()>& Pred) { return StepUntil(Pred); }
  static std::string FileOf(const char* Name) {
    std::ifstream in(std::filesystem::path(VT_DATA_DIR) / Name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  drivesim::TDriveSim Sim{{"--udp4", "--command-set=3", "--log=/dev/null"}};
  TControlPanelService* Panel = nullptr;
  TServiceClient Client;
};

void BM_CyclicPassesOverUdp(benchmark::State& state) {
  TRig rig;
  if (!rig.Panel || rig.Panel->ServiceStatus() != dsStarted) return state.SkipWithError("no control panel");
  TControlPanelService& panel = *rig.Panel;
  rig.Until([&] { return panel.PassCount() > 0; });
  const std::int64_t first = panel.PassCount();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const std::int64_t before = panel.PassCount();
    rig.Until([&] { return panel.PassCount() > before; });
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  GListLength = panel.CyclicReadVarItemList().size();
  state.counters["passes_per_s"] = static_cast<double>(panel.PassCount() - first) / seconds;
  state.counters["all_valid"] = panel.FAllVariablesValid;
  state.counters["list_length"] = static_cast<double>(GListLength);
}
BENCHMARK(BM_CyclicPassesOverUdp)->UseRealTime()->MinTime(RoundSeconds(3.0));

// A read of the actual position (variable 6007) and its answer of 4 bytes.
void BM_UdpPlainSocketRoundTrip(benchmark::State& state) {
  drivesim::TDriveSim sim({"--udp4", "--log=/dev/null"});
  PlainSocketRoundTrips(state, sim.Udp4Addresses()[0], sim.Udp4Ports()[0], std::string("\x88\x01\x77\x17", 4), 6);
}
BENCHMARK(BM_UdpPlainSocketRoundTrip)->UseRealTime()->MinTime(RoundSeconds(1.0));

}  // namespace

int main(int argc, char** argv) {
  InitializeRounds(&argc, argv);
  TMeanTimes times;
  RunRounds(times);
  benchmark::Shutdown();
  // The passes a second that the pause after each read and a plain round trip allow.
  const auto floor = [](const TRound& Round) {
    const double trips = Counter("round_trips_per_s")(Round);
    return trips > 0 ? 1.0 / (static_cast<double>(GListLength) *
                              (static_cast<double>(CyclicReadPause) / 1000 + 1.0 / trips))
                     : 0.0;
  };
  const std::string passes = "BM_CyclicPassesOverUdp", plain = "BM_UdpPlainSocketRoundTrip";
  if (const TRatio ratio = times.Ratio(passes, Counter("passes_per_s"), plain, floor))
    PrintRatioLine(ratio, AtLeast(PassesGoal),
                   "control panel's cyclic read of %zu variables over UDP loopback, one a cycle: %.2f passes/s, "
                   "the floor allows %.2f: %.3f of it",
                   GListLength, times.MedianCounter(passes, "passes_per_s"), times.MedianOf(plain, floor),
                   ratio.Value);
  return 0;
}
