// The spectrum of a channel: the FFT window's transform of 32,768 real samples beside
// FFTW 3's complex transform of the same points (planned with FFTW_MEASURE outside the
// timing), in the same run, as processor time (goal: at most 2x FFTW). A build without
// FFTW (scripts/bench.sh installs it) measures ours alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

#if VT_HAVE_FFTW
#include <fftw3.h>
#endif

#include "BenchSummary.h"
#include "oscilloscope/Spectrum.h"

namespace {

constexpr std::size_t Samples = 32768;

// A recording's channel: two tones and a slow ramp.
const std::vector<double>& Channel() {
  static const std::vector<double> samples = [] {
    std::vector<double> s(Samples);
    for (std::size_t i = 0; i < Samples; ++i)
      s[i] = 3 * std::sin(0.013 * static_cast<double>(i)) + 0.5 * std::cos(0.41 * static_cast<double>(i)) +
             1e-4 * static_cast<double>(i);
    return s;
  }();
  return samples;
}

// Into a kept output, as FFTW's plan writes into its own.
void BM_Spectrum(benchmark::State& State) {
  std::vector<std::complex<double>> spectrum;
  for (auto _ : State) {
    vt::SampleSpectrum(Channel(), spectrum);
    benchmark::DoNotOptimize(spectrum.data());
  }
}
BENCHMARK(BM_Spectrum)->Unit(benchmark::kMicrosecond);

#if VT_HAVE_FFTW
void BM_FFTW(benchmark::State& State) {
  fftw_complex* in = fftw_alloc_complex(Samples);
  fftw_complex* out = fftw_alloc_complex(Samples);
  fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(Samples), in, out, FFTW_FORWARD, FFTW_MEASURE);
  // Planning with FFTW_MEASURE overwrites the input.
  const std::vector<double>& samples = Channel();
  for (auto _ : State) {
    for (std::size_t i = 0; i < Samples; ++i) {
      in[i][0] = samples[i];
      in[i][1] = 0;
    }
    fftw_execute(plan);
    benchmark::DoNotOptimize(out);
  }
  fftw_destroy_plan(plan);
  fftw_free(in);
  fftw_free(out);
}
BENCHMARK(BM_FFTW)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TMeanTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  const double ours = times.CpuSeconds["BM_Spectrum"];
  std::printf("\n");
#if VT_HAVE_FFTW
  const double fftw = times.CpuSeconds["BM_FFTW"];
  if (ours > 0 && fftw > 0)
    PrintSummaryLine("spectrum of %zu samples %9.1f us   FFTW 3 complex %9.1f us   %.2fx   (goal: at most 2x)", Samples,
                     ours * 1e6, fftw * 1e6, ours / fftw);
#else
  if (ours > 0) PrintSummaryLine("spectrum of %zu samples %9.1f us   (FFTW 3 not installed: no peer)", Samples, ours * 1e6);
#endif
  benchmark::Shutdown();
  return 0;
}
