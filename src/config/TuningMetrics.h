// The arithmetic of the configuration page's tuning recording: how many samples it takes
// and how long each is, the trigger level, where a trace lies in the oscilloscope box,
// and the metrics of the actual position. Pure numbers: the service sets the recording
// up with them and the page paints with them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/MoveProfiles.h"

namespace vt {

// Samples and seconds per sample of a recording, and whether it covers the fall too.
struct TTuningTiming {
  std::int32_t Samples = 0;
  double SampleTime = 0;
  bool RiseAndFall = false;
};

// A buffer of 8192 bytes and more takes 512 samples over rise and fall, a smaller one
// Buffer / 16 samples over the rise; a sample lasts at least 1 ms. Nothing, with Error
// set, when the buffer holds no sample or the move has no defined time.
std::optional<TTuningTiming> TuningTiming(std::int32_t Buffer, const TMoveParameter& Move, AnsiString& Error);
// The actual position at 10 % of the stroke, in 0.1 µm (halves to even).
std::int64_t TuningTriggerLevel(const TMoveParameter& Move);

// A vertical window of the box: the value at its bottom edge and pixels per unit.
struct TTraceWindow {
  double Bottom = 0;
  double Ky = 0;
};

// The positions' window: 1 mm around the rise position in detail, else the stroke with a
// quarter of it above and below.
TTraceWindow PositionWindow(double Fall, double Rise, bool Detail, int Height);
// A window symmetric about 0 that holds samples 1 to N − 1, at least ±0.0005 high.
TTraceWindow SymmetricWindow(const std::vector<double>& Values, int Height);

struct TTracePoint {
  int X = 0, Y = 0;
};
// The pixel of sample I of value V in a box Height pixels high, Kx pixels per sample.
TTracePoint TracePoint(int I, double V, double Kx, const TTraceWindow& Window, int Height);

// The actual position's metrics over the first N samples: the largest value and the RMS
// of samples 69 to 73 and 99 to 103. A window the recording does not reach shows the sum
// of squares it has, 0 for none.
struct TTuningMetrics {
  double MaxValue = 0, RMS20 = 0, RMS50 = 0;
};
TTuningMetrics TraceMetrics(const std::vector<double>& Values);

// The sample under pixel X of a box Width pixels wide showing N samples.
int CursorIndex(int X, int Width, int N);
// The sample at a time entered in seconds: one per millisecond, whatever the sample time.
int TimeCursorIndex(double Seconds);

}  // namespace vt
