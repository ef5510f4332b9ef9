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
