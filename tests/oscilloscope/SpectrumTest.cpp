// The spectrum: the power-of-two prefix, a constant and a cosine, and every bin against
// a direct transform in long double.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "oscilloscope/Spectrum.h"

namespace {

using namespace vt;

// Checks the transform on three levels: which samples are used, two signals whose spectrum is
// known in advance, and each bin against a slow direct sum. SampleSpectrum takes the longest
// power-of-two prefix, so 1000 samples give 512 bins, and fewer than two give none. FFT itself
// does not shorten its input: six points throw.
TEST(Spectrum, ThePowerOfTwoPrefix) {
  EXPECT_EQ(FFTLength(1000), 512u);
  EXPECT_EQ(FFTLength(1024), 1024u);
  EXPECT_EQ(FFTLength(2), 2u);
  EXPECT_EQ(FFTLength(1), 0u);
  EXPECT_EQ(SampleSpectrum(std::vector<double>(1000, 1.0)).size(), 512u);
  EXPECT_TRUE(SampleSpectrum({3.0}).empty());
  EXPECT_THROW(FFT(std::vector<std::complex<double>>(6)), std::invalid_argument);
}

TEST(Spectrum, AConstantAndACosine) {
  const std::vector<std::complex<double>> constant = SampleSpectrum(std::vector<double>(1024, 2.5));
  // Bins are plain sums, not divided by the length, so 1024 samples of 2.5 add up to 2560 in bin
  // 0.
  EXPECT_NEAR(constant[0].real(), 1024 * 2.5, 1e-9);
  for (std::size_t i = 1; i < constant.size(); ++i) EXPECT_NEAR(std::abs(constant[i]), 0, 1e-9) << i;
  // Seven whole periods fit into 256 samples, so the amplitude 3 lands only in bin 7 and its
  // mirror 249, each with 256 / 2 * 3 = 384.
  const int n = 256, k = 7;
  std::vector<double> cosine(n);
  for (int i = 0; i < n; ++i) cosine[i] = 3 * std::cos(2 * std::numbers::pi * k * i / n);
  const std::vector<std::complex<double>> spectrum = SampleSpectrum(cosine);
  for (int i = 0; i < n; ++i)
    EXPECT_NEAR(std::abs(spectrum[i]), i == k || i == n - k ? n / 2.0 * 3 : 0.0, 1e-9) << i;
}

// The direct sum in long double, bin K of X.
std::complex<long double> DirectBin(const std::vector<std::complex<double>>& X, std::size_t K) {
  // K * j is reduced modulo n before it becomes an angle; whole turns change nothing, and the
  // small angle keeps the reference precise.
  const std::size_t n = X.size();
  std::complex<long double> sum = 0;
  for (std::size_t j = 0; j < n; ++j)
    sum += std::complex<long double>(X[j].real(), X[j].imag()) *
           std::polar(1.0L, -2 * std::numbers::pi_v<long double> * static_cast<long double>(K * j % n) / n);
  return sum;
}

// Complex points and real samples, on lengths that are powers of 4 and of 2 only.
TEST(Spectrum, EveryBinAsTheDirectTransform) {
  // 4 and 16 are powers of 4, whereas 2, 8, 128 and 512 are powers of 2 only.
  for (const std::size_t n : {2u, 4u, 8u, 16u, 128u, 512u}) {
    std::vector<std::complex<double>> x(n);
    std::vector<double> samples(n);
    for (std::size_t i = 0; i < n; ++i) {
      samples[i] = std::sin(0.3 * i) + 0.01 * static_cast<double>(i * i % 17);
      x[i] = {samples[i], std::cos(0.7 * i)};
    }
    const std::vector<std::complex<double>> fast = FFT(x);
    const std::vector<std::complex<double>> spectrum = SampleSpectrum(samples);
    ASSERT_EQ(spectrum.size(), n);
    // The samples become complex points with imaginary part 0, so one direct sum serves both
    // comparisons.
    std::vector<std::complex<double>> real(samples.begin(), samples.end());
    for (std::size_t k = 0; k < n; ++k) {
      const std::complex<long double> complexSum = DirectBin(x, k), realSum = DirectBin(real, k);
      EXPECT_NEAR(fast[k].real(), static_cast<double>(complexSum.real()), 1e-9) << n << " " << k;
      EXPECT_NEAR(fast[k].imag(), static_cast<double>(complexSum.imag()), 1e-9) << n << " " << k;
      EXPECT_NEAR(spectrum[k].real(), static_cast<double>(realSum.real()), 1e-9) << n << " " << k;
      EXPECT_NEAR(spectrum[k].imag(), static_cast<double>(realSum.imag()), 1e-9) << n << " " << k;
    }
  }
}

}  // namespace
