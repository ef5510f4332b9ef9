// The tuning recording's arithmetic: its size and sample time from the scope buffer and
// the move, the trigger level, the windows and pixels of the traces, the metrics of a
// fixture trace, and the cursor's sample.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DefaultMove.h"
#include "config/TuningMetrics.h"

using namespace vt;

namespace {

TEST(TuningTiming, BufferSizeChoosesSamplesAndSpan) {
  const TMoveParameter move = DefaultMove();
  TMoveParameter slow = move;
  slow.RiseSpeed = slow.FallSpeed = 0.01;
  slow.RiseAccelleration = slow.RiseDecceleration = slow.FallAccelleration = slow.FallDecceleration = 0.1;
  const double slowRise = *CalculateUpMoveTime(slow), slowBoth = *CalculateUpDownMoveTime(slow);
  const struct {
    std::int32_t Buffer;
    const TMoveParameter* Move;
    std::int32_t Samples;
    bool RiseAndFall;
    double SampleTime;
  } cases[] = {
      // The default move is short: the floor of 1 ms.
      {4096, &move, 256, false, 0.001},
      {8191, &move, 511, false, 0.001},
      {8192, &move, 512, true, 0.001},
      {64000, &move, 512, true, 0.001},
      {4096, &slow, 256, false, slowRise / 256},
      {64000, &slow, 512, true, slowBoth / 512},
      {16, &slow, 1, false, slowRise},
  };
  for (const auto& c : cases) {
    AnsiString error;
    const auto timing = TuningTiming(c.Buffer, *c.Move, error);
    ASSERT_TRUE(timing) << c.Buffer;
    EXPECT_EQ(timing->Samples, c.Samples) << c.Buffer;
    EXPECT_EQ(timing->RiseAndFall, c.RiseAndFall) << c.Buffer;
    EXPECT_DOUBLE_EQ(timing->SampleTime, c.SampleTime) << c.Buffer;
    EXPECT_TRUE(error.empty());
  }
}

// A buffer without one sample and a move without a time record nothing.
TEST(TuningTiming, NoRecordingWithoutSamplesOrTime) {
  AnsiString error;
  EXPECT_FALSE(TuningTiming(15, DefaultMove(), error));
  EXPECT_EQ(error, "The drive's oscilloscope buffer is too small for a recording.");
  TMoveParameter still = DefaultMove();
  still.RiseSpeed = 0;
  error.clear();
  EXPECT_FALSE(TuningTiming(64000, still, error));
  EXPECT_EQ(error, "The move has no defined time: it is not recorded.");
  // A rise-only recording does not need the fall's time.
  still = DefaultMove();
  still.FallSpeed = 0;
  EXPECT_TRUE(TuningTiming(4096, still, error));
  EXPECT_FALSE(TuningTiming(8192, still, error));
}

TEST(TuningTrigger, TenPercentOfTheStrokeInTenthsOfMicrometres) {
  const struct {
    double Fall, Rise;
    std::int64_t Level;
  } cases[] = {
      {0, 10, 10000},
      {10, 0, 90000},  // a falling stroke still triggers at 10 % of it
      {-5, 5, -40000},
      {0, 0.00126, 1},
  };
  for (const auto& c : cases) {
    TMoveParameter move = DefaultMove();
    move.FallPosition = c.Fall;
    move.RisePosition = c.Rise;
    EXPECT_EQ(TuningTriggerLevel(move), c.Level) << c.Fall << " " << c.Rise;
  }
}

TEST(TraceWindows, PositionsFrameTheStrokeOrTheRise) {
  const struct {
    double Fall, Rise;
    bool Detail;
    double Bottom, Span;
  } cases[] = {
      {0, 10, false, -2.5, 15},
      {0, 10, true, 9.5, 1},
      {10, 0, false, -2.5, 15},  // framed like the rising stroke
      {3, 3, false, 3, 0.00001},
  };
  for (const auto& c : cases) {
    const TTraceWindow w = PositionWindow(c.Fall, c.Rise, c.Detail, 295);
    EXPECT_DOUBLE_EQ(w.Bottom, c.Bottom) << c.Fall << " " << c.Rise;
    EXPECT_DOUBLE_EQ(w.Ky, 295 / c.Span) << c.Fall << " " << c.Rise;
  }
  // The window's edges land on the box's edges.
  const TTraceWindow w = PositionWindow(0, 10, false, 295);
  EXPECT_EQ(TracePoint(0, -2.5, 625.0 / 512, w, 295).Y, 295);
  EXPECT_EQ(TracePoint(0, 12.5, 625.0 / 512, w, 295).Y, 0);
  EXPECT_EQ(TracePoint(512, 0, 625.0 / 512, w, 295).X, 625);
  EXPECT_EQ(TracePoint(256, 0, 625.0 / 512, w, 295).X, 312);  // 312.5 to the even neighbour
}

TEST(TraceWindows, OwnWindowIsSymmetricOverAllButTheFirstSample) {
  const TTraceWindow zero = SymmetricWindow(std::vector<double>(512, 0.0), 295);
  EXPECT_DOUBLE_EQ(zero.Bottom, -0.0005);
  EXPECT_DOUBLE_EQ(zero.Ky, 295 / 0.001);
  const TTraceWindow spread = SymmetricWindow({100, 1, -3, 2}, 220);
  EXPECT_DOUBLE_EQ(spread.Bottom, -3.3);
  EXPECT_DOUBLE_EQ(spread.Ky, 220 / 6.6);
  EXPECT_EQ(TracePoint(0, 0, 1, spread, 220).Y, 110);
}

// A ramp of 0.1 mm a sample: the RMS windows are samples 69 to 73 and 99 to 103; a
// recording too short for a window shows the squares it has.
TEST(TuningMetrics, MaximumAndRMSWindowsOfAFixtureTrace) {
  const auto ramp = [](int N) {
    std::vector<double> values;
    for (int i = 0; i < N; ++i) values.push_back(i / 10.0);
    return values;
  };
  const auto rms = [](double A, double B, double C, double D, double E) {
    return std::sqrt((A * A + B * B + C * C + D * D + E * E) / 5);
  };
  const struct {
    int N;
    double Max, RMS20, RMS50;
  } cases[] = {
      {512, 51.1, rms(6.9, 7, 7.1, 7.2, 7.3), rms(9.9, 10, 10.1, 10.2, 10.3)},
      {104, 10.3, rms(6.9, 7, 7.1, 7.2, 7.3), rms(9.9, 10, 10.1, 10.2, 10.3)},
      {103, 10.2, rms(6.9, 7, 7.1, 7.2, 7.3), 9.9 * 9.9 + 10 * 10 + 10.1 * 10.1 + 10.2 * 10.2},
      {72, 7.1, 6.9 * 6.9 + 7 * 7 + 7.1 * 7.1, 0},
      {60, 5.9, 0, 0},
      {0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const TTuningMetrics m = TraceMetrics(ramp(c.N));
    EXPECT_DOUBLE_EQ(m.MaxValue, c.Max) << c.N;
    EXPECT_NEAR(m.RMS20, c.RMS20, 1e-12) << c.N;
    EXPECT_NEAR(m.RMS50, c.RMS50, 1e-12) << c.N;
  }
}

TEST(TuningCursor, MouseAndTimeGiveTheSample) {
  EXPECT_EQ(CursorIndex(313, 625, 512), 256);
  EXPECT_EQ(CursorIndex(0, 625, 512), 0);
  EXPECT_EQ(CursorIndex(625, 625, 512), 512);
  EXPECT_EQ(CursorIndex(100, 625, 0), 0);
  EXPECT_EQ(TimeCursorIndex(0.1), 100);
  EXPECT_EQ(TimeCursorIndex(0.0126), 13);
  EXPECT_EQ(TimeCursorIndex(-0.002), -2);
  EXPECT_EQ(TimeCursorIndex(1e300), 1000000);
}

}  // namespace
