// How much work a benchmark does. A sanitizer build runs every benchmark as a test that
// asks only that it reach its end cleanly (VT_BENCH_CHECK_ONLY): one round, the least time.
#pragma once

#ifdef VT_BENCH_CHECK_ONLY
inline constexpr bool BenchCheckOnly = true;
#else
inline constexpr bool BenchCheckOnly = false;
#endif

// The least time a benchmark's timing loop runs, in seconds.
constexpr double BenchSeconds(double Seconds) { return BenchCheckOnly ? 0.001 : Seconds; }
// The rounds of a benchmark that repeats itself a set number of times.
constexpr int BenchRounds(int Rounds) { return BenchCheckOnly ? 1 : Rounds; }

// The rounds every benchmark runs, each a repetition of Google Benchmark's, in random
// order among the other benchmarks' rounds (InitializeRounds in BenchSummary.h): on a
// shared machine whose speed drifts by up to twice within minutes, a figure and its peer
// are set beside each other only over rounds spread across the same minutes.
inline constexpr int RoundCount = BenchRounds(5);
// The least time of one round of a benchmark whose rounds together should take Seconds.
constexpr double RoundSeconds(double Seconds) { return BenchSeconds(Seconds / RoundCount); }
