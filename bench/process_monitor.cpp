// The process monitor's two costs that a user feels. A cursor-mode mouse move over an
// 8,000-point curve: the nearest point of the curve (all points, in raw units), a new
// transparent overlay with the marker, and the paint of the kept graph image and the
// overlay onto a paint box of 820 x 500, offscreen; goal at most a quarter of a 60 Hz
// frame (16.7 ms). And the decoding of the 64,000-byte curve block beside the time the
// block takes on a 38400 baud line (bytes x 10 / 38400); goal at most 0.1 % of it.
// Each figure is processor time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <string>

#include "BenchSummary.h"
#include "logs/ProcessMonitor.h"
#include "logs/ProcessMonitorGraph.h"

using namespace vt;

namespace {

constexpr std::size_t BlockSize = 64000;
constexpr int Width = 820, Height = 500;
constexpr double Baud = 38400;
constexpr double FrameSeconds = 1.0 / 60;

// A press stroke of 8000 points in the block's layout: X words, then Y words.
std::string Block() {
  std::string block(BlockSize, '\0');
  const std::size_t half = BlockSize / 2;
  for (std::size_t i = 0; 4 * i + 3 < half; ++i) {
    const auto x = static_cast<std::int32_t>(i * 7);
    const auto y = static_cast<std::int32_t>(2600 * std::sin(static_cast<double>(i) / 900));
    for (int b = 0; b < 4; ++b) {
      block[4 * i + b] = static_cast<char>(static_cast<std::uint32_t>(x) >> (8 * b));
      block[half + 4 * i + b] = static_cast<char>(static_cast<std::uint32_t>(y) >> (8 * b));
    }
  }
  return block;
}

void BM_DecodeBlock(benchmark::State& State) {
  const std::string block = Block();
  for (auto _ : State) {
    TProcMonCurve curve;
    benchmark::DoNotOptimize(curve.FillCurveData(block, 3, 1));
  }
}
BENCHMARK(BM_DecodeBlock);

void BM_CursorMove(benchmark::State& State) {
  TProcMonCurve curve;
  curve.FillCurveData(Block(), 3, 3);
  const TProcMonMapping map = *SetAutoScaleXY(curve, TProcMonWindowList(), Width, Height);
  QImage graph(Width, Height, QImage::Format_RGB32);
  graph.fill(Qt::lightGray);
  QImage screen(Width, Height, QImage::Format_RGB32);
  int column = 10;
  for (auto _ : State) {
    // The mouse sweeps across the graph, one column a move.
    column = column >= Width - 10 ? 10 : column + 1;
    const int nearest = NearestPoint(curve, map.RawX(column), map.RawY(Height / 3));
    QImage overlay(Width, Height, QImage::Format_ARGB32);
    overlay.fill(Qt::transparent);
    {
      QPainter painter(&overlay);
      painter.setPen(QPen(Qt::red, 1));
      const TProcMonPoint& p = curve.Point(nearest);
      painter.drawRect(map.PixelX(p.XValue) - 2, map.PixelY(p.YValue) - 2, 4, 4);
    }
    QPainter painter(&screen);
    painter.drawImage(0, 0, graph);
    painter.drawImage(0, 0, overlay);
  }
}
BENCHMARK(BM_CursorMove);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitializeRounds(&argc, argv);
  TMeanTimes times;
  RunRounds(times);
  const double move = times.CpuSeconds["BM_CursorMove"];
  const double decode = times.CpuSeconds["BM_DecodeBlock"];
  const double line = BlockSize * 10 / Baud;
  std::printf("\n");
  const double moveShare = 100 * move / FrameSeconds, decodeShare = 100 * decode / line;
  PrintGoalLine(moveShare, AtMost(25), "cursor move over 8000 points: %.3f ms, %.1f %% of a 60 Hz frame", move * 1e3,
                moveShare);
  PrintGoalLine(decodeShare, AtMost(0.1),
                "64000-byte curve block decoded: %.3f ms, %.4f %% of its %.1f s at 38400 baud", decode * 1e3,
                decodeShare, line);
  benchmark::Shutdown();
  return 0;
}
