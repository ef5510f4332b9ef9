// The spectrum; see Spectrum.h.
#include "oscilloscope/Spectrum.h"

#include <numbers>
#include <stdexcept>
#include <utility>

namespace vt {

std::size_t FFTLength(std::size_t Count) {
  if (Count < 2) return 0;
  std::size_t n = 2;
  while (n * 2 <= Count) n *= 2;
  return n;
}

std::vector<std::complex<double>> FFT(const std::vector<std::complex<double>>& X) {
  const std::size_t n = X.size();
  if (n == 0 || (n & (n - 1)) != 0) throw std::invalid_argument("FFT: the length is no power of two");
  // Iterative radix 2: the bit-reversed order, then the butterflies of each length.
  std::vector<std::complex<double>> a(X);
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * std::numbers::pi / static_cast<double>(len);
    for (std::size_t k = 0; k < len / 2; ++k) {
      const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
      for (std::size_t start = 0; start < n; start += len) {
        const std::complex<double> t = w * a[start + k + len / 2];
        a[start + k + len / 2] = a[start + k] - t;
        a[start + k] += t;
      }
    }
  }
  return a;
}

std::vector<std::complex<double>> SampleSpectrum(const std::vector<double>& Samples) {
  const std::size_t n = FFTLength(Samples.size());
  if (n == 0) return {};
  return FFT(std::vector<std::complex<double>>(Samples.begin(), Samples.begin() + static_cast<std::ptrdiff_t>(n)));
}

}  // namespace vt
