// The spectrum of a channel: a forward, unscaled discrete Fourier transform of the
// largest power-of-two prefix of its samples, without a window function.
//
// Threads: any; no shared state.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace vt {

// The largest power of two not above Count; 0 below 2 samples.
std::size_t FFTLength(std::size_t Count);
// The transform of X, whose length is a power of two (bin 0 first).
std::vector<std::complex<double>> FFT(const std::vector<std::complex<double>>& X);
// The transform of the first FFTLength samples; empty below 2 samples.
std::vector<std::complex<double>> SampleSpectrum(const std::vector<double>& Samples);
// The same into Spectrum, whose storage is reused.
void SampleSpectrum(const std::vector<double>& Samples, std::vector<std::complex<double>>& Spectrum);

}  // namespace vt
