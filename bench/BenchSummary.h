// The lines a benchmark ends with: each figure beside its peer, limit or goal, with the
// machine's load average when it was printed, since a loaded machine distorts the
// figures (and their ratios less). scripts/bench.sh gathers the lines, which begin
// with "= ", into the summary it prints after every benchmark has run.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

inline void PrintLoad() {
  double load[3] = {-1, -1, -1};
  getloadavg(load, 3);
  std::printf("   [load %.2f %.2f %.2f]\n", load[0], load[1], load[2]);
  std::fflush(stdout);
}

__attribute__((format(printf, 1, 2))) inline void PrintSummaryLine(const char* Format, ...) {
  std::va_list args;
  va_start(args, Format);
  std::printf("= ");
  std::vprintf(Format, args);
  va_end(args);
  PrintLoad();
}

// A goal a figure is held to: at most or at least Limit.
struct TGoal {
  bool AtMost;
  double Limit;
  bool MetBy(double Figure) const { return AtMost ? Figure <= Limit : Figure >= Limit; }
};
inline TGoal AtMost(double Limit) { return {true, Limit}; }
inline TGoal AtLeast(double Limit) { return {false, Limit}; }

// A result line that ends with its figure, its goal and whether the figure met it, as
// "... (goal <= 1.3: met)" or "... (goal >= 0.8: NOT met)", so that the summary shows
// at a glance which goals hold. Format describes the figure and what it was set beside.
__attribute__((format(printf, 3, 4))) inline void PrintGoalLine(double Figure, TGoal Goal, const char* Format, ...) {
  std::va_list args;
  va_start(args, Format);
  std::printf("= ");
  std::vprintf(Format, args);
  va_end(args);
  std::printf(" (goal %s %g: %s)", Goal.AtMost ? "<=" : ">=", Goal.Limit, Goal.MetBy(Figure) ? "met" : "NOT met");
  PrintLoad();
}

inline double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  const std::size_t n = Values.size();
  return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

// Shows the runs as the console does and keeps each benchmark's mean wall and processor
// time per iteration in seconds, by its full name, for the lines that set two beside
// each other. On a shared machine the processor time of a single-threaded benchmark is
// distorted far less than its wall time. The counters of each repetition are kept by
// the benchmark's function name, without those of the runs that look for the number of
// iterations.
class TMeanTimes : public benchmark::ConsoleReporter {
 public:
  // Coloured on a terminal only, as the library's own reporter is.
  TMeanTimes() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& r : Runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      Seconds[r.benchmark_name()] = r.real_accumulated_time / r.iterations;
      CpuSeconds[r.benchmark_name()] = r.cpu_accumulated_time / r.iterations;
      Counters[r.run_name.function_name].push_back(r.counters);
    }
    ConsoleReporter::ReportRuns(Runs);
  }
  // The median of a counter over the repetitions of a benchmark, 0 when it did not run.
  double MedianCounter(const std::string& Function, const std::string& Counter) const {
    const auto runs = Counters.find(Function);
    if (runs == Counters.end()) return 0;
    std::vector<double> values;
    for (const benchmark::UserCounters& c : runs->second)
      if (const auto found = c.find(Counter); found != c.end()) values.push_back(found->second);
    return values.empty() ? 0 : Median(values);
  }
  std::map<std::string, double> Seconds;
  std::map<std::string, double> CpuSeconds;
  std::map<std::string, std::vector<benchmark::UserCounters>> Counters;
};

// Runs the benchmarks with a rig made for the run, reachable through Global while it
// lasts, and their mean times into Times.
template <class TRig>
void RunWithRig(TRig*& Global, TMeanTimes& Times) {
  TRig rig;
  Global = &rig;
  benchmark::RunSpecifiedBenchmarks(&Times);
  Global = nullptr;
}
