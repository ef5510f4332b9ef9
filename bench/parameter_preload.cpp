// The read of every parameter that a login makes: the parameter service's preload of the
// bundled tree, one get telegram per parameter, to a drive logged in over a
// pseudo-terminal that drivesim paces at 38400 baud. Prints the preloads per second as a
// fraction of what the line allows (the request and answer frame of every parameter,
// ten bits a byte).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "BenchDevices.h"
#include "BenchEffort.h"
#include "BenchSummary.h"
#include "comm/SerialFrames.h"
#include "parameters/ParameterService.h"
#include "parameters/ParameterTelegrams.h"
#include "parameters/UnitService.h"

using namespace vt;

namespace {

constexpr std::uint32_t Baud = 38400;
const char* const BundledTrees[] = {"VXOS_VX2_V4S1_0", "VXMC_VX2_V4S1_0", "VXIFETH_VX2_V2S0_0",
                                    "VXAPSERVO_VX2_V3S2_0"};

double GRate = 0;
double GLimit = 0;
std::size_t GParameters = 0;

// The drive logged in as GUEST, its parameter service holding the bundled tree and
// starting (its module and status services stand in).
struct TRig : TBenchDrive {
  TRig() : TBenchDrive(VT_DATA_DIR, Baud, u"GUEST", {"--running=0"}) {
    for (const char* name : {"ModuleService", "StatusService"}) AddService(name, u"StandIn");
    AddService<TUnitService>("UnitService");
    Service = AddService<TParameterService>("ParameterService");
    bool wait = false;
    Service->StartUp(wait);
    for (const char* name : BundledTrees) Service->LoadTree(name, Read(std::string("Firmware/") + name + ".IN2"));
  }

  // Preloads per second the paced line allows: per parameter read its request and its
  // answer frame, ten bits a byte. Counts the parameters read.
  double LineLimit() {
    std::size_t bytes = 0;
    GParameters = 0;
    Service->ForEachParameter([&](TParameter* Node, bool&) {
      if (Node->UPID() >= 0xFFFF || !ReadModeOf(Node->AddrUsage()) || Node->IsChild() || Node->IsSafetyParameter())
        return;
      ++GParameters;
      bytes += RsFrame(std::string(4, '\0')).size() + RsFrame(std::string(2 + Node->GetSize(), '\0')).size();
    });
    return Baud / (10.0 * static_cast<double>(bytes));
  }

  TParameterService* Service = nullptr;
};

void BM_LoginPreloadOverSerial(benchmark::State& state) {
  TRig rig;
  std::int64_t preloads = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    rig.Service->LoadPreloadParameters();
    while (rig.Service->State() != stReady) rig.Loop->StepOrWait();
    ++preloads;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  GRate = preloads / seconds;
  GLimit = rig.LineLimit();
  state.counters["line_limit_per_s"] = GLimit;
  state.counters["parameters"] = static_cast<double>(GParameters);
  state.counters["login_failed"] = rig.Service->ServiceStatus() == dsError;
}
BENCHMARK(BM_LoginPreloadOverSerial)->UseRealTime()->MinTime(BenchSeconds(3.0));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (GRate > 0)
    PrintSummaryLine("login preload of the bundled tree (%zu parameters) over a serial line at %u baud: %.2f "
                     "preloads/s, the line allows %.2f: %.3f of the limit (goal >= 0.9)",
                     GParameters, Baud, GRate, GLimit, GRate / GLimit);
  return 0;
}
