// A read of every bundled variable section through the variable service: one pass whose
// actor holds one list read per section (every section at every depth), to a drive
// logged in over a pseudo-terminal that drivesim paces at 38400 baud. Prints the passes
// per second as a fraction of what the line allows (the request and answer frame of
// every section's list read, ten bits a byte).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchDevices.h"
#include "BenchEffort.h"
#include "BenchSummary.h"
#include "comm/ports/SerialFrames.h"
#include "parameters/units/UnitService.h"
#include "variables/VariableItem.h"
#include "variables/VariableManager.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

using namespace vt;

namespace {

constexpr std::uint32_t Baud = 38400;
// The description files with variables, in module order.
const char* const BundledTrees[] = {"VXOS_VX2_V4S1_0", "VXMC_VX2_V4S1_0"};

std::size_t GSections = 0;

// The drive logged in as GUEST, its variable service holding the bundled sections and
// started (its module and parameter services stand in). The variable classes' manager
// outlives the devices.
struct TRig : TBenchDrive {
  TRig() : TBenchDrive(VT_DATA_DIR, Baud, u"GUEST", {"--running=0", "--command-set=3"}) {
    CreateVariableManager();
    RegisterVariableClasses(*VariableManager());
    DeviceManager()->RegisterServiceClass("VariableService", DeviceServiceClassOf<TVariableService>());
    bool wait = false;
    for (const char* name : {"ModuleService", "ParameterService"}) AddService(name, u"StandIn")->StartUp(wait);
    AddService<TUnitService>("UnitService")->StartUp(wait);
    Service = AddService<TVariableService>("VariableService");
    while (Service->ServiceStatus() != dsStarted && Service->ServiceStatus() != dsError) Service->StartUp(wait);
    for (const char* name : BundledTrees) Service->LoadVariables(Read(std::string("Firmware/") + name + ".IN2"), name);
  }
  ~TRig() {
    FreeDevices();
    FreeVariableManager();
  }

  // Every section with variables, at every depth.
  std::vector<TDirItem*> Sections() {
    std::vector<TDirItem*> sections;
    Service->ForEachSection([&](TDirItem& Dir) {
      if (Dir.GetCount() > 0) sections.push_back(&Dir);
    });
    return sections;
  }
  // One pass reading every section whole.
  void ReadAll(const std::vector<TDirItem*>& Sections) {
    Service->PrepareValueRequest();
    for (TDirItem* dir : Sections) dir->RequestRead(0, 0, 1);
    Service->ExecuteValueRequest();
    while (Service->UpdateRequested() || Service->UpdateRunning()) Loop->StepOrWait();
  }
  // Passes per second the paced line allows: per section its list request and its
  // answer frame, ten bits a byte.
  double LineLimit(const std::vector<TDirItem*>& Sections) const {
    std::size_t bytes = 0;
    for (const TDirItem* dir : Sections) {
      std::size_t data = 0;
      for (int i = 0; i < dir->GetCount(); ++i) data += static_cast<std::size_t>(dir->GetVarItem(i)->GetDataSize());
      bytes += RsFrame(std::string(2 + 2 * static_cast<std::size_t>(dir->GetCount()), '\0')).size() +
               RsFrame(std::string(2 + data, '\0')).size();
    }
    return Baud / (10.0 * static_cast<double>(bytes));
  }

  TVariableService* Service = nullptr;
};

void BM_EverySectionOverSerial(benchmark::State& state) {
  TRig rig;
  const std::vector<TDirItem*> sections = rig.Sections();
  std::int64_t passes = 0;
  bool allValid = true;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    rig.ReadAll(sections);
    ++passes;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (TDirItem* dir : sections)
    for (int i = 0; i < dir->GetCount(); ++i) allValid = allValid && dir->GetVarItem(i)->GetValid();
  GSections = sections.size();
  state.counters["passes_per_s"] = static_cast<double>(passes) / seconds;
  state.counters["line_limit_per_s"] = rig.LineLimit(sections);
  state.counters["sections"] = static_cast<double>(GSections);
  state.counters["all_valid"] = allValid;
}
BENCHMARK(BM_EverySectionOverSerial)->UseRealTime()->MinTime(RoundSeconds(3.0));

}  // namespace

int main(int argc, char** argv) {
  InitializeRounds(&argc, argv);
  TMeanTimes times;
  RunRounds(times);
  benchmark::Shutdown();
  const std::string read = "BM_EverySectionOverSerial";
  if (const TRatio ratio = times.Ratio(read, Counter("passes_per_s"), read, Counter("line_limit_per_s")))
    PrintRatioLine(ratio, AtLeast(0.9),
                   "read of every bundled variable section (%zu list reads a pass) over a serial line at %u baud: "
                   "%.2f passes/s, the line allows %.2f: %.3f of the limit",
                   GSections, Baud, times.MedianCounter(read, "passes_per_s"),
                   times.MedianCounter(read, "line_limit_per_s"), ratio.Value);
  return 0;
}
