// The tuning recording's arithmetic; see TuningMetrics.h.
#include "config/TuningMetrics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/coding/Rounding.h"

namespace vt {

namespace {

// Scope buffers from this size on record rise and fall with this many samples.
constexpr std::int32_t LargeScopeBuffer = 8192;
constexpr std::int32_t LargeScopeSamples = 512;
// A smaller buffer takes one sample per this many bytes (four channels of 4 bytes).
constexpr std::int32_t BytesPerSample = 16;
constexpr double ShortestSampleTime = 0.001;
constexpr double MetricPositionFactor = 10000;  // mm to 0.1 µm
// Pixels are kept within this of the box, so that a wild value cannot overflow the painter.
constexpr std::int64_t PixelLimit = 1000000;
// The RMS windows: five samples ending at these indices.
constexpr int RMS20Last = 73, RMS50Last = 103, RMSWidth = 5;

int Pixel(double Value) {
  const std::int64_t rounded = RoundToInteger(Value);
  if (rounded == NoInteger) return std::isnan(Value) || Value < 0 ? -PixelLimit : PixelLimit;
  return static_cast<int>(std::clamp<std::int64_t>(rounded, -PixelLimit, PixelLimit));
}

double WindowRMS(const std::vector<double>& Values, int Last) {
  double sum = 0;
  for (int i = Last - RMSWidth + 1; i <= Last; ++i) {
    if (i >= static_cast<int>(Values.size())) return sum;
    sum += Values[static_cast<std::size_t>(i)] * Values[static_cast<std::size_t>(i)];
  }
  return std::sqrt(sum / RMSWidth);
}

}  // namespace

std::optional<TTuningTiming> TuningTiming(std::int32_t Buffer, const TMoveParameter& Move, AnsiString& Error) {
  TTuningTiming timing;
  timing.RiseAndFall = Buffer >= LargeScopeBuffer;
  timing.Samples = timing.RiseAndFall ? LargeScopeSamples : Buffer / BytesPerSample;
  if (timing.Samples <= 0) {
    Error = "The drive's oscilloscope buffer is too small for a recording.";
    return std::nullopt;
  }
  const std::optional<double> time = timing.RiseAndFall ? CalculateUpDownMoveTime(Move) : CalculateUpMoveTime(Move);
  if (!time) {
    Error = "The move has no defined time: it is not recorded.";
    return std::nullopt;
  }
  timing.SampleTime = std::max(*time / timing.Samples, ShortestSampleTime);
  return timing;
}

std::int64_t TuningTriggerLevel(const TMoveParameter& Move) {
  return RoundToInteger((Move.FallPosition + (Move.RisePosition - Move.FallPosition) / 10) * MetricPositionFactor);
}

// A rise below the fall is framed like one above it, rather than by a negative span.
TTraceWindow PositionWindow(double Fall, double Rise, bool Detail, int Height) {
  double bottom = 0, top = 0;
  if (Detail) {
    bottom = Rise - 0.5;
    top = Rise + 0.5;
  } else {
    const double stroke = std::fabs(Rise - Fall);
    top = std::max(Rise, Fall) + 0.25 * stroke;
    bottom = std::min(Rise, Fall) - 0.25 * stroke;
  }
  const double span = std::max(top - bottom, 0.00001);
  return {bottom, Height / span};
}

TTraceWindow SymmetricWindow(const std::vector<double>& Values, int Height) {
  double largest = -std::numeric_limits<double>::infinity(), smallest = std::numeric_limits<double>::infinity();
  for (std::size_t i = 1; i < Values.size(); ++i) {
    largest = std::max(largest, Values[i]);
    smallest = std::min(smallest, Values[i]);
  }
  const double m = Values.size() > 1 ? std::max(std::fabs(largest), std::fabs(smallest)) : 0;
  const double span = std::max(2.2 * m, 0.001);
  return {-span / 2, Height / span};
}

TTracePoint TracePoint(int I, double V, double Kx, const TTraceWindow& Window, int Height) {
  return {Pixel(I * Kx), Pixel((Height - Pixel(V * Window.Ky)) + Window.Bottom * Window.Ky)};
}

TTuningMetrics TraceMetrics(const std::vector<double>& Values) {
  TTuningMetrics metrics;
  if (!Values.empty()) metrics.MaxValue = *std::max_element(Values.begin(), Values.end());
  metrics.RMS20 = WindowRMS(Values, RMS20Last);
  metrics.RMS50 = WindowRMS(Values, RMS50Last);
  return metrics;
}

int CursorIndex(int X, int Width, int N) {
  if (Width <= 0 || N <= 0) return 0;
  return Pixel(X / (static_cast<double>(Width) / N));
}

int TimeCursorIndex(double Seconds) { return Pixel(Seconds * 1000); }

}  // namespace vt
