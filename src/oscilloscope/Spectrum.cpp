// The spectrum; see Spectrum.h.
#include "oscilloscope/Spectrum.h"

#include <cstring>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace vt {

namespace {

using TComplex = std::complex<double>;

// A complex number in one vector register, real part first, as std::complex lays it out:
// the compiler's code for std::complex shuffled the parts apart for every product.
using TPair = double __attribute__((vector_size(16)));

TPair Load(const TComplex* P) {
  TPair v;
  std::memcpy(&v, P, sizeof v);
  return v;
}

void Store(TComplex* P, TPair V) { std::memcpy(static_cast<void*>(P), &V, sizeof V); }

TPair Swapped(TPair V) { return TPair{V[1], V[0]}; }

// A factor w as the pairs (re w, re w) and (-im w, im w), so that a product is two
// products of pairs, their sum and one swap.
struct TFactor {
  TPair Re, Im;
};

// A · W: (re a · re w - im a · im w, im a · re w + re a · im w).
TPair Turn(TPair A, const TFactor& W) { return A * W.Re + Swapped(A) * W.Im; }

// exp(-2 pi i K / Len).
TFactor Twiddle(std::size_t K, std::size_t Len) {
  const TComplex w = std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(K) / static_cast<double>(Len));
  return {TPair{w.real(), w.real()}, TPair{-w.imag(), w.imag()}};
}

// exp(-2 pi i k / N) for k below N / 2, kept per thread for the last N asked: a spectrum
// window asks for the same length again and again.
const std::vector<TFactor>& HalfTwiddles(std::size_t N) {
  thread_local std::size_t length = 0;
  thread_local std::vector<TFactor> table;
  if (length != N) {
    table.resize(N / 2);
    for (std::size_t k = 0; k < N / 2; ++k) table[k] = Twiddle(k, N);
    length = N;
  }
  return table;
}

// The twiddle factors of the radix-4 steps of a transform of N points, in the order the
// steps read them: for each step over len points and each p below len / 4, exp(-2 pi i
// p k / len) for k = 1, 2, 3. Read from one table of N points they were scattered over
// it, a cache miss each in the long first steps. Kept per thread for the last N asked.
const std::vector<TFactor>& StepTwiddles(std::size_t N) {
  thread_local std::size_t length = 0;
  thread_local std::vector<TFactor> table;
  if (length != N) {
    table.clear();
    for (std::size_t len = N; len >= 4; len /= 4)
      for (std::size_t p = 0; p < len / 4; ++p)
        for (std::size_t k = 1; k <= 3; ++k) table.push_back(Twiddle(p * k, len));
    length = N;
  }
  return table;
}

// One radix-4 butterfly of each of S interleaved transforms of 4 * Quarter points, their
// outputs 1 to 3 turned by the factors W[0] to W[2]; Turned is false where those are all
// 1 (p = 0), which spares the products of most of the last step.
template <bool Turned>
void Butterflies(const TComplex* In, TComplex* Out, std::size_t S, std::size_t Quarter, const TFactor* W) {
  const TPair i{-1, 1};  // times i, once swapped
  for (std::size_t q = 0; q < S; ++q) {
    const TPair a = Load(In + q), b = Load(In + q + S * Quarter), c = Load(In + q + 2 * S * Quarter),
                d = Load(In + q + 3 * S * Quarter);
    const TPair apc = a + c, amc = a - c, bpd = b + d, jbmd = Swapped(b - d) * i;
    Store(Out + q, apc + bpd);
    if constexpr (Turned) {
      Store(Out + q + S, Turn(amc - jbmd, W[0]));
      Store(Out + q + 2 * S, Turn(apc - bpd, W[1]));
      Store(Out + q + 3 * S, Turn(amc + jbmd, W[2]));
    } else {
      Store(Out + q + S, amc - jbmd);
      Store(Out + q + 2 * S, apc - bpd);
      Store(Out + q + 3 * S, amc + jbmd);
    }
  }
}

// The forward transform of the N points of X into X or Y, whichever it returns (the
// other is work space of N points), in radix-4 steps of Stockham's order, which needs no
// bit reversal, and one radix-2 step when N is no power of 4. W is StepTwiddles(N).
TComplex* Stockham(TComplex* X, TComplex* Y, std::size_t N, const TFactor* W) {
  TComplex* from = X;
  TComplex* to = Y;
  std::size_t s = 1;  // the number of interleaved transforms
  std::size_t len = N;
  for (; len >= 4; W += 3 * (len / 4), len /= 4, s *= 4, std::swap(from, to)) {
    const std::size_t quarter = len / 4;
    Butterflies<false>(from, to, s, quarter, W);
    for (std::size_t p = 1; p < quarter; ++p) Butterflies<true>(from + s * p, to + s * 4 * p, s, quarter, W + 3 * p);
  }
  if (len == 2) {
    for (std::size_t q = 0; q < s; ++q) {
      const TComplex a = from[q], b = from[q + s];
      to[q] = a + b;
      to[q + s] = a - b;
    }
    std::swap(from, to);
  }
  return from;
}

}  // namespace

std::size_t FFTLength(std::size_t Count) {
  if (Count < 2) return 0;
  std::size_t n = 2;
  while (n * 2 <= Count) n *= 2;
  return n;
}

std::vector<TComplex> FFT(const std::vector<TComplex>& X) {
  const std::size_t n = X.size();
  if (n == 0 || (n & (n - 1)) != 0) throw std::invalid_argument("FFT: the length is no power of two");
  std::vector<TComplex> a(X), work(n);
  return Stockham(a.data(), work.data(), n, StepTwiddles(n).data()) == a.data() ? a : work;
}

std::vector<TComplex> SampleSpectrum(const std::vector<double>& Samples) {
  std::vector<TComplex> spectrum;
  SampleSpectrum(Samples, spectrum);
  return spectrum;
}

// The N real samples as N/2 complex points (even samples real, odd imaginary) in the
// lower half of Spectrum, their half-length transform into either half with the other as
// work space, and the two interleaved spectra combined into all N bins, in place: bins k
// and m - k of the half-length transform give bins k, m - k, k + m and 2m - k.
void SampleSpectrum(const std::vector<double>& Samples, std::vector<TComplex>& Spectrum) {
  const std::size_t n = FFTLength(Samples.size());
  Spectrum.resize(n);
  if (n == 0) return;
  const std::size_t m = n / 2;
  const TFactor* w = HalfTwiddles(n).data();
  TComplex* z = Spectrum.data();
  for (std::size_t k = 0; k < m; ++k) z[k] = {Samples[2 * k], Samples[2 * k + 1]};
  const TComplex* half = Stockham(z, z + m, m, StepTwiddles(m).data());
  const auto bins = [&](std::size_t K, TPair Zk, TPair Zj) {
    const TPair zc = Zj * TPair{1, -1};
    const TPair even = (Zk + zc) * 0.5;
    const TPair turned = Turn(Swapped(Zk - zc) * TPair{0.5, -0.5}, w[K]);  // (Zk - zc) / 2i
    Store(z + K, even + turned);
    Store(z + K + m, even - turned);
  };
  for (std::size_t k = 0; k <= m / 2; ++k) {
    const std::size_t j = k == 0 ? 0 : m - k;  // no division in the loop
    const TPair zk = Load(half + k), zj = Load(half + j);
    bins(k, zk, zj);
    if (j != k) bins(j, zj, zk);
  }
}

}  // namespace vt
