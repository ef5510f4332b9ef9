// The curve graph's chart control per repaint: a visible curve of 16001 setpoints, the
// most a curve holds, pulled point by point through its graph object and drawn with the
// grid into an image of the graph window's size; beside it, in the same run and into an
// image of the same size, QPainter::drawPolyline of the same points, already in pixels.
// Printed as the ratio of the two rates (processor time); goal: the chart at least half
// the polyline's rate.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchSummary.h"
#include "curves/forms/Graph10.h"

using namespace vt;

namespace {

constexpr int SetPoints = 16001;
constexpr int Width = 688, Height = 446;  // the graph window's client size

// The chart fitted to a sine of SetPoints values over 1000 ms, as the graph window fits it.
struct TChartRig {
  TChartRig() : Chart(nullptr) {
    Chart.resize(Width, Height);
    Chart.Resize();
    for (int i = 0; i < SetPoints; ++i) Values.push_back(5 * std::sin(i * 6.283185307179586 / (SetPoints - 1)));
    Graph.Color = Qt::red;
    Graph.OnSetFirst = [this](double X) { Next = std::max(0, static_cast<int>(std::lround(X / Step()))); };
    Graph.OnGetValue = [this](double& X, double& Y, bool& Valid) {
      Valid = Next < SetPoints;
      if (!Valid) return;
      X = Next * Step();
      Y = Values[static_cast<std::size_t>(Next++)];
    };
    Chart.SetGraph(1, &Graph);
    const int n = Chart.DivCountY();
    Chart.SetDivValueY1(10.0 / n * 1.1);
    Chart.SetOriginY1(-5.5);
    Chart.SetDivValueX(1000.0 / Chart.DivCountX());
    // The same points in pixels for the polyline.
    for (int i = 0; i < SetPoints; ++i)
      Pixels.emplace_back(
          static_cast<int>(std::lround(i * Step() / Chart.PixValX)),
          Chart.GraphY - static_cast<int>(std::lround((Values[static_cast<std::size_t>(i)] + 5.5) / Chart.PixValY1)));
  }
  static double Step() { return 1000.0 / (SetPoints - 1); }

  TGraphControl Chart;
  TGraphObject Graph;
  std::vector<double> Values;
  std::vector<QPoint> Pixels;
  int Next = 0;
};

std::unique_ptr<TChartRig> TheRig;

void BM_ChartRepaint(benchmark::State& State) {
  QImage image(TheRig->Chart.Diagram->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : State) {
    image.fill(Qt::white);
    TheRig->Chart.Diagram->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BM_Polyline(benchmark::State& State) {
  QImage image(TheRig->Chart.Diagram->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : State) {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::red, 0));
    painter.drawPolyline(TheRig->Pixels.data(), static_cast<int>(TheRig->Pixels.size()));
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

BENCHMARK(BM_ChartRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Polyline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitializeRounds(&argc, argv);
  TheRig = std::make_unique<TChartRig>();
  TMeanTimes times;
  RunRounds(times);
  TheRig.reset();
  const double chart = times.CpuSeconds["BM_ChartRepaint"], polyline = times.CpuSeconds["BM_Polyline"];
  std::printf("\n");
  if (const TRatio rate = times.Ratio("BM_Polyline", "BM_ChartRepaint", CpuTime))
    PrintRatioLine(rate, AtLeast(0.5),
                   "chart repaint, 16001 setpoints %9.3f ms   drawPolyline %9.3f ms   rate %.2fx of the polyline's",
                   chart * 1e3, polyline * 1e3, rate.Value);
  benchmark::Shutdown();
  return 0;
}
