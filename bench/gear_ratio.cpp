// The gearbox page's ratio search at its worst: a ratio i whose smallest whole factors
// need a load factor near the search's limit of 100001. Goal: within a tenth of a 60 Hz
// frame (1.67 ms), as it runs on each key the user types.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchSummary.h"
#include "motorwizard/forms/ThermalAndGearPages.h"

using namespace vt;

namespace {

// 1/99991: no load factor below 99991 comes within 0.00001 of a whole motor factor.
constexpr double WorstRatio = 1.0 / 99991;
constexpr double GoalMs = 16.7 / 10;

void BM_GearRatioSearch(benchmark::State& state) {
  for (auto _ : state) {
    const auto factors = FindGearRatio(WorstRatio);
    if (!factors || factors->Load != 99991) state.SkipWithError("no factors");
    benchmark::DoNotOptimize(factors);
  }
}
BENCHMARK(BM_GearRatioSearch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TMeanTimes summary;
  benchmark::RunSpecifiedBenchmarks(&summary);
  const double ms = summary.CpuSeconds["BM_GearRatioSearch"] * 1e3;
  std::printf("worst ratio search: %.3f ms (goal within %.2f ms): %s\n", ms, GoalMs, ms <= GoalMs ? "met" : "missed");
  benchmark::Shutdown();
  return 0;
}
