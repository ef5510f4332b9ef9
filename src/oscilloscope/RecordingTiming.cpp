#include "oscilloscope/RecordingTiming.h"

#include <cmath>
#include <cstdio>

#include "oscilloscope/OscilloscopeLimits.h"

namespace vt {

namespace {

// A fraction this close to the next whole number counts as none; an entry more than a
// tenth over a multiple goes up to the next.
constexpr double kFullFraction = 0.9999999;
constexpr double kRoundUpFraction = 0.1;
constexpr double kRoundDownSlack = 0.0000001;
constexpr double kPeriodSlack = 0.9999999;

}  // namespace

std::string FormatSettingNumber(double Value, int Decimals) {
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", Decimals, Value);
  std::string s(text);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

double MaxIncrementsPerSample(std::int32_t ProtVersion) {
  return ProtVersion < ScopeVersionWideTiming ? kMaxIncrementsNarrow : kMaxIncrementsWide;
}

std::int64_t MaxDelayIncrements(std::int32_t ProtVersion) {
  return ProtVersion < ScopeVersionWideDelay ? kMaxDelayNarrow : kMaxDelayWide;
}

std::optional<TTimingResult> RecordingTimeFor(double Entered, double Incr, std::int32_t Samples,
                                              double MaxIncrements) {
  const double step = Incr * (Samples - 1);
  const double r = Entered / step;
  double f = r - std::trunc(r);
  if (f > kFullFraction) f = 0;
  double n = f > kRoundUpFraction ? std::trunc(r) + 1 : std::trunc(r + kRoundDownSlack);
  if (n == 0) n = 1;
  if (n < 1) return std::nullopt;
  if (n > MaxIncrements) return TTimingResult{MaxIncrements * step, true};
  return TTimingResult{n * step, false};
}

std::optional<TTimingResult> SamplePeriodFor(double Entered, double Incr, double MaxIncrements) {
  if (Entered < Incr * kPeriodSlack) return std::nullopt;
  const double n = std::nearbyint(Entered / Incr);  // the default rounding: a half to even
  if (n > MaxIncrements) return TTimingResult{MaxIncrements * Incr, true};
  return TTimingResult{n * Incr, false};
}

double DelayIncrementsFor(double Entered, double Incr) { return std::nearbyint(Entered / Incr); }

std::int32_t MaxNumberOfSamples(std::int32_t BufferBytes, std::int32_t Samples,
                                const std::vector<std::int32_t>& Sizes) {
  std::int32_t total = 0, bytes1 = 0, bytes2 = 0;
  for (const std::int32_t size : Sizes) {
    total += size;
    bytes1 += size == 1;
    bytes2 += size == 2;
  }
  // Byte and word channels fill their rings up to the next 4 and 2 samples.
  const std::int32_t available = BufferBytes - (4 - Samples % 4) * bytes1 - (Samples % 2) * bytes2;
  return total > 0 ? available / total : available;
}

}  // namespace vt
