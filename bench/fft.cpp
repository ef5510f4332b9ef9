// The spectrum of a channel: the FFT window's transform of 32,768 real samples beside
// FFTW 3's real-input transform of the same samples (planned with FFTW_MEASURE outside the
// timing) with its half spectrum mirrored into all bins, as ours returns them, in the
// same run, as processor time (goal: at most 1.5x FFTW). A build without FFTW
// (scripts/bench.sh installs it) measures ours alone.
#include <benchmark/benchmark.h>

#include <algorithm>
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
// Into a kept output as well: the plan's half spectrum, bins 0 to N/2, and the rest as
// their complex conjugates.
void BM_FFTW(benchmark::State& State) {
  double* in = fftw_alloc_real(Samples);
  fftw_complex* out = fftw_alloc_complex(Samples / 2 + 1);
  fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(Samples), in, out, FFTW_MEASURE);
  // Planning with FFTW_MEASURE overwrites the input.
  const std::vector<double>& samples = Channel();
  std::vector<std::complex<double>> spectrum(Samples);
  for (auto _ : State) {
    std::copy(samples.begin(), samples.end(), in);
    fftw_execute(plan);
    for (std::size_t k = 0; k <= Samples / 2; ++k) spectrum[k] = {out[k][0], out[k][1]};
    for (std::size_t k = Samples / 2 + 1; k < Samples; ++k) spectrum[k] = std::conj(spectrum[Samples - k]);
    benchmark::DoNotOptimize(spectrum.data());
  }
  fftw_destroy_plan(plan);
  fftw_free(in);
  fftw_free(out);
}
BENCHMARK(BM_FFTW)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  InitializeRounds(&argc, argv);
  TMeanTimes times;
  RunRounds(times);
  const double ours = times.CpuSeconds["BM_Spectrum"];
  std::printf("\n");
#if VT_HAVE_FFTW
  const double fftw = times.CpuSeconds["BM_FFTW"];
  if (const TRatio ratio = times.Ratio("BM_Spectrum", "BM_FFTW", CpuTime))
    PrintRatioLine(ratio, AtMost(1.5), "spectrum of %zu samples %9.1f us   FFTW 3 real, mirrored %9.1f us   %.2fx",
                   Samples, ours * 1e6, fftw * 1e6, ratio.Value);
#else
  if (ours > 0)
    PrintSummaryLine("spectrum of %zu samples %9.1f us   (FFTW 3 not installed: no peer)", Samples, ours * 1e6);
#endif
  benchmark::Shutdown();
  return 0;
}
