// The gearbox page's ratio search at its worst: a ratio i whose smallest whole factors
// need a load factor near the search's limit of 100001. Beside it, in the same run, a
// plain continued-fraction search in floating point (goal: at most 2x its time); and the
// search alone within a tenth of a 60 Hz frame (1.67 ms), as it runs on each key the
// user types. Processor time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "BenchSummary.h"
#include "motorwizard/forms/ThermalAndGearPages.h"

using namespace vt;

namespace {

// 1/99991: no load factor below 99991 comes within 0.00001 of a whole motor factor.
constexpr double WorstRatio = 1.0 / 99991;
constexpr double GoalMs = 16.7 / 10;
constexpr double LastLoadFactor = 100001;
constexpr double Tolerance = 0.00001;

void BM_GearRatioSearch(benchmark::State& state) {
  for (auto _ : state) {
    double ratio = WorstRatio;  // unknown to the compiler, as a typed one is
    benchmark::DoNotOptimize(ratio);
    const auto factors = FindGearRatio(ratio);
    if (!factors || factors->Load != 99991) state.SkipWithError("no factors");
    benchmark::DoNotOptimize(factors);
  }
}
BENCHMARK(BM_GearRatioSearch);

// The peer: the convergents of i's continued fraction, expanded in floating point (where
// the search expands it exactly), the first whose denominator n brings n·i within the
// tolerance of a whole number giving the (motor, load) factors.
std::optional<std::pair<double, double>> ContinuedFractionSearch(double I) {
  // The same allowance for the rounding of i and n·i as the search's.
  const auto fits = [I](double N) {
    const double slack = 2 * std::numeric_limits<double>::epsilon() * std::fabs(N * I);
    return std::fabs(std::nearbyint(N * I) - N * I) <= Tolerance + slack;
  };
  if (fits(1)) return std::pair{std::nearbyint(I), 1.0};
  double rest = I - std::floor(I), before = 0, q = 1;
  while (rest != 0) {
    rest = 1 / rest;
    const double quotient = std::floor(rest);
    rest -= quotient;
    const double next = quotient * q + before;
    if (next > LastLoadFactor) return std::nullopt;
    if (fits(next)) return std::pair{std::nearbyint(next * I), next};
    before = std::exchange(q, next);
  }
  return std::nullopt;
}

void BM_ContinuedFraction(benchmark::State& state) {
  for (auto _ : state) {
    double ratio = WorstRatio;
    benchmark::DoNotOptimize(ratio);
    const auto factors = ContinuedFractionSearch(ratio);
    if (!factors || factors->second != 99991) state.SkipWithError("no factors");
    benchmark::DoNotOptimize(factors);
  }
}
BENCHMARK(BM_ContinuedFraction);

}  // namespace

int main(int argc, char** argv) {
  InitializeRounds(&argc, argv);
  TMeanTimes summary;
  RunRounds(summary);
  const double ours = summary.CpuSeconds["BM_GearRatioSearch"];
  const double peer = summary.CpuSeconds["BM_ContinuedFraction"];
  benchmark::Shutdown();
  if (const TRatio ratio = summary.Ratio("BM_GearRatioSearch", "BM_ContinuedFraction", CpuTime))
    PrintRatioLine(ratio, AtMost(2), "worst gear ratio search %.3f us   continued-fraction search %.3f us   %.2fx",
                   ours * 1e6, peer * 1e6, ratio.Value);
  if (ours > 0) PrintGoalLine(ours * 1e3, AtMost(GoalMs), "worst gear ratio search %.6f ms", ours * 1e3);
  return 0;
}
