// The dashboard's cost per frame: its six boxes (five time graphs with 5-minute windows of
// 3000 samples each, their labels, grid, clock labels and statistics, and the three
// temperature gauges) drawn into a 1920 x 1080 image laid out as the page lays them out;
// beside it, in the same boxes with the same pen (lines thinner than two pixels are
// stroked one pixel wide), QPainter::drawPolyline of the same samples. Goal: at most
// 1.5x the polylines. Processor time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

#include "BenchSummary.h"
#include "controlpanel/forms/DashCanvas.h"
#include "controlpanel/forms/DashboardGraphs.h"

using namespace vt;

namespace {

constexpr int Samples = 3000;
constexpr int WindowMs = 300000;
constexpr double Now = 1e9;

const QDateTime WallNow(QDate(2026, 1, 2), QTime(12, 0, 0));

int Up(double Value) { return static_cast<int>(std::ceil(Value)); }

// The page's fitting layout of 1920 x 1080: three boxes a row at the frame's ratio, on
// whole pixels as the page places its widgets.
QRectF Box(int Index) {
  const double w = (1920 - 1920 * 0.06896) / 3, h = w / 1.8, gap = 1920 * 0.06896 / 4;
  const int lefts[] = {30, Up(30 + w + gap), Up(30 + 2 * (w + gap))};
  return QRectF(lefts[Index % 3], Index < 3 ? 210 : Up(210 + h + 1080 * 0.05617), Up(w), Up(h));
}

struct TRig {
  std::array<std::unique_ptr<TDrawDashGraph>, 5> Graphs;
  std::array<TGraphValueList, 5> Values;
  TGraphStats Stats;
  TGraphTemps Temps;
  QImage Image{1920, 1080, QImage::Format_ARGB32_Premultiplied};
  // The wall clock moves a second every 25 frames, as the page's 40 ms frames see it.
  int Frames = 0;

  TRig() {
    for (int g = 0; g < 5; ++g) {
      Graphs[g] = std::make_unique<TDrawDashGraph>();
      Graphs[g]->TimeWindow = WindowMs;
      Graphs[g]->Now = [] { return Now; };
      Graphs[g]->WallNow = [this] { return WallNow.addSecs(Frames / 25); };
      for (int i = 0; i < Samples; ++i)
        Values[g].push_back({Now - WindowMs + (i + 1) * 100.0, 50 + 40 * std::sin(i * 0.01 * (g + 1))});
      Graphs[g]->CalcDataRatio(10, 90);
    }
    Stats = {10, 90, 50, 5000, 100, 10, 90, 50, WallNow};
    Temps.MotCoil = 60, Temps.MotCoilMax = 80, Temps.MotCoilAvg = 55, Temps.MotCoilWarn = 100, Temps.MotCoilError = 120;
    Temps.DrivePcb = 45, Temps.DrivePcbMax = 50, Temps.DrivePcbAvg = 40, Temps.DrivePcbWarn = 80,
    Temps.DrivePcbError = 95;
    Temps.DriveCpu = 55, Temps.DriveCpuMax = 60, Temps.DriveCpuAvg = 50, Temps.DriveCpuWarn = 90,
    Temps.DriveCpuError = 120;
    // The static layers drawn once, as the page does.
    Frame();
  }

  void Frame() {
    ++Frames;
    Image.fill(QColor(255, 250, 250));
    QPainter painter(&Image);
    TPainterCanvas canvas(painter);
    for (int g = 0; g < 5; ++g) {
      const QSizeF dest = Box(g).size();
      painter.save();
      painter.translate(Box(g).topLeft());
      Graphs[g]->DrawGraphStatic(canvas, dest);
      Graphs[g]->DrawMinMaxLabels(canvas, dest, Stats);
      Graphs[g]->DrawGraphDynamic(canvas, dest, Values[g]);
      painter.restore();
    }
    painter.translate(Box(5).topLeft());
    Graphs[0]->DrawDonutPanel(canvas, Box(5).size(), &Temps);
  }

  void Polylines() {
    Image.fill(QColor(255, 250, 250));
    QPainter painter(&Image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int g = 0; g < 5; ++g) {
      const QRectF box = Box(g);
      QPolygonF line;
      line.reserve(Samples);
      for (const TGraphValue& v : Values[g])
        line << QPointF(box.left() + (v.Time - (Now - WindowMs)) / WindowMs * box.width(),
                        box.bottom() - v.Value / 100 * box.height());
      // The pen the dashboard strokes with at this size: one pixel, as thinner than two.
      QPen pen(Qt::darkGreen, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
      pen.setCosmetic(true);
      painter.setPen(pen);
      painter.drawPolyline(line);
    }
  }
};

std::unique_ptr<TRig> TheRig;

void BM_DashboardFrame(benchmark::State& State) {
  for (auto _ : State) TheRig->Frame();
}

void BM_Polyline(benchmark::State& State) {
  for (auto _ : State) TheRig->Polylines();
}

BENCHMARK(BM_DashboardFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Polyline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitializeRounds(&argc, argv);
  TheRig = std::make_unique<TRig>();
  // A frame drawn from the kept layers, saved for a look beside another build's.
  if (const QString shot = qEnvironmentVariable("VT_DASHBOARD_FRAME"); !shot.isEmpty()) {
    TheRig->Frame();
    TheRig->Frame();
    TheRig->Image.save(shot);
  }
  TMeanTimes times;
  RunRounds(times);
  TheRig.reset();
  const double frame = times.CpuSeconds["BM_DashboardFrame"], polyline = times.CpuSeconds["BM_Polyline"];
  std::printf("\n");
  if (const TRatio ratio = times.Ratio("BM_DashboardFrame", "BM_Polyline", CpuTime))
    PrintRatioLine(ratio, AtMost(1.5), "%-30s %9.2f ms   %-24s %9.2f ms   %.2fx", "dashboard frame, six boxes",
                   frame * 1e3, "drawPolyline", polyline * 1e3, ratio.Value);
  benchmark::Shutdown();
  return 0;
}
