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
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BenchEffort.h"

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

inline std::string Formatted(const char* Format, std::va_list Args) {
  std::va_list again;
  va_copy(again, Args);
  std::string text(static_cast<std::size_t>(std::max(std::vsnprintf(nullptr, 0, Format, Args), 0)), '\0');
  std::vsnprintf(text.data(), text.size() + 1, Format, again);
  va_end(again);
  return text;
}

// A result line that ends with its figure, its goal and whether the figure met it, as
// "... (goal <= 1.3: met)" or "... (goal >= 0.8: NOT met)", so that the summary shows
// at a glance which goals hold; without a goal the line is the text alone.
inline void PrintResult(const std::string& Text, double Figure, const std::optional<TGoal>& Goal) {
  std::printf("= %s", Text.c_str());
  if (Goal)
    std::printf(" (goal %s %g: %s)", Goal->AtMost ? "<=" : ">=", Goal->Limit, Goal->MetBy(Figure) ? "met" : "NOT met");
  PrintLoad();
}

// A result line held to a goal. Format describes the figure and what it was set beside.
__attribute__((format(printf, 3, 4))) inline void PrintGoalLine(double Figure, TGoal Goal, const char* Format, ...) {
  std::va_list args;
  va_start(args, Format);
  const std::string text = Formatted(Format, args);
  va_end(args);
  PrintResult(text, Figure, Goal);
}

inline double Median(std::vector<double> Values) {
  std::sort(Values.begin(), Values.end());
  const std::size_t n = Values.size();
  return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

// Sets the flags of RunRounds: the benchmarks of a round in random order, and the least
// time of a round such that all rounds together take the library's default time of one
// run. Flags on the command line come after these and win.
inline void InitializeRounds(int* Argc, char** Argv) {
  static std::vector<std::string> flags = {"--benchmark_enable_random_interleaving=true",
                                           "--benchmark_min_time=" + std::to_string(RoundSeconds(0.5))};
  static std::vector<char*> args;
  args.push_back(Argv[0]);
  for (std::string& flag : flags) args.push_back(flag.data());
  for (int i = 1; i < *Argc; ++i) args.push_back(Argv[i]);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
}

// One round of a benchmark: its wall and processor time per iteration in seconds and its
// counters.
struct TRound {
  double Seconds = 0;
  double CpuSeconds = 0;
  benchmark::UserCounters Counters;
};
// What a line sets beside another from one round.
using TRoundFigure = std::function<double(const TRound&)>;
inline double WallTime(const TRound& Round) { return Round.Seconds; }
inline double CpuTime(const TRound& Round) { return Round.CpuSeconds; }
inline TRoundFigure Counter(const std::string& Name) {
  return [Name](const TRound& Round) {
    const auto found = Round.Counters.find(Name);
    return found == Round.Counters.end() ? 0.0 : found->second.value;
  };
}

// A figure beside its peer over the rounds (RunRounds): the median, the least and the
// most of the ratios of the k-th round of one to the k-th round of the other. The spread
// shows how much the machine moved the figures during the run.
struct TRatio {
  double Value = 0;  // the median; 0 when either did not run
  double Least = 0;
  double Most = 0;
  int Rounds = 0;
  explicit operator bool() const { return Value > 0; }
};

// A result line whose figure is a ratio measured in rounds: the rounds' spread follows
// the text, as "[5 rounds 1.02..1.31]", then the goal, if any.
__attribute__((format(printf, 3, 4))) inline void PrintRatioLine(const TRatio& Ratio, const std::optional<TGoal>& Goal,
                                                                 const char* Format, ...) {
  std::va_list args;
  va_start(args, Format);
  std::string text = Formatted(Format, args);
  va_end(args);
  char spread[96];
  std::snprintf(spread, sizeof spread, " [%d round%s %.3g..%.3g]", Ratio.Rounds, Ratio.Rounds == 1 ? "" : "s",
                Ratio.Least, Ratio.Most);
  PrintResult(text + spread, Ratio.Value, Goal);
}

// Shows the runs as the console does (the machine once) and keeps each round of every
// benchmark by the benchmark's function name and arguments ("BM_Init/1", "BM_Spectrum"),
// in the order run, without the runs that look for the number of iterations. Seconds
// and CpuSeconds hold the median wall and processor time per iteration over the rounds:
// on a shared machine the processor time of a single-threaded benchmark is distorted far
// less than its wall time.
class TMeanTimes : public benchmark::ConsoleReporter {
 public:
  // Coloured on a terminal only, as the library's own reporter is.
  TMeanTimes() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  bool ReportContext(const Context& Machine) override {
    return std::exchange(FContextShown, true) || ConsoleReporter::ReportContext(Machine);
  }
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& r : Runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations == 0) continue;
      if (r.run_name.repetitions.empty() && Rounds.count(Key(r)) == 0) FRepeated.push_back(r.benchmark_name());
      const std::string name = Key(r);
      std::vector<TRound>& rounds = Rounds[name];
      const auto iterations = static_cast<double>(r.iterations);
      rounds.push_back({r.real_accumulated_time / iterations, r.cpu_accumulated_time / iterations, r.counters});
      Seconds[name] = MedianOf(rounds, WallTime);
      CpuSeconds[name] = MedianOf(rounds, CpuTime);
    }
    ConsoleReporter::ReportRuns(Runs);
  }
  // The median of a figure over the rounds of a benchmark, 0 when it did not run.
  double MedianOf(const std::string& Name, const TRoundFigure& Figure) const {
    const auto rounds = Rounds.find(Name);
    return rounds == Rounds.end() ? 0 : MedianOf(rounds->second, Figure);
  }
  double MedianCounter(const std::string& Name, const std::string& CounterName) const {
    return MedianOf(Name, Counter(CounterName));
  }
  // The figure Ours of the benchmark named so beside the figure Peer of the peer's.
  TRatio Ratio(const std::string& OursName, const TRoundFigure& Ours, const std::string& PeerName,
               const TRoundFigure& Peer) const {
    const auto ours = Rounds.find(OursName), peer = Rounds.find(PeerName);
    if (ours == Rounds.end() || peer == Rounds.end()) return {};
    std::vector<double> ratios;
    for (std::size_t k = 0; k < std::min(ours->second.size(), peer->second.size()); ++k)
      if (const double o = Ours(ours->second[k]), p = Peer(peer->second[k]); o > 0 && p > 0) ratios.push_back(o / p);
    if (ratios.empty()) return {};
    const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
    return {Median(ratios), *least, *most, static_cast<int>(ratios.size())};
  }
  // The same figure of two benchmarks.
  TRatio Ratio(const std::string& Ours, const std::string& Peer, const TRoundFigure& Figure) const {
    return Ratio(Ours, Figure, Peer, Figure);
  }
  // The filter of the benchmarks run so far that run in every round, "" when none.
  std::string RepeatedFilter() const {
    std::string filter;
    for (const std::string& name : FRepeated) {
      filter += filter.empty() ? "^(" : "|";
      for (const char c : name) filter += std::string(std::strchr(".^$|()[]{}*+?\\", c) ? "\\" : "") + c;
    }
    return filter.empty() ? filter : filter + ")$";
  }
  std::map<std::string, std::vector<TRound>> Rounds;
  std::map<std::string, double> Seconds;
  std::map<std::string, double> CpuSeconds;

 private:
  static std::string Key(const Run& R) {
    return R.run_name.function_name + (R.run_name.args.empty() ? "" : "/" + R.run_name.args);
  }
  static double MedianOf(const std::vector<TRound>& Rounds, const TRoundFigure& Figure) {
    std::vector<double> values;
    for (const TRound& r : Rounds) values.push_back(Figure(r));
    return values.empty() ? 0 : Median(values);
  }
  bool FContextShown = false;
  std::vector<std::string> FRepeated;  // full names, in the order first run
};

// Runs the benchmarks in RoundCount rounds, each round every benchmark once, in random
// order (InitializeRounds): the k-th rounds of a figure and of its peer ran within the
// same few seconds, so a drift of the machine's speed, which reaches twice within
// minutes on a shared host, moves both alike. A benchmark that sets its own number of
// repetitions (Repetitions(1): a run of minutes held to a goal without a peer) runs
// them in the first round alone.
inline void RunRounds(TMeanTimes& Times) {
  benchmark::RunSpecifiedBenchmarks(&Times);
  const std::string again = Times.RepeatedFilter();
  for (int round = 1; round < RoundCount && !again.empty(); ++round) benchmark::RunSpecifiedBenchmarks(&Times, again);
}

// Runs the benchmarks' rounds with a rig made for the run, reachable through Global while
// it lasts, into Times.
template <class TRig>
void RunWithRig(TRig*& Global, TMeanTimes& Times) {
  TRig rig;
  Global = &rig;
  RunRounds(Times);
  Global = nullptr;
}
