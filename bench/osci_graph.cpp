// The oscilloscope graph window's cost per frame: one render of the window offscreen
// (1461 x 800 at 96 dpi) with 8 channels of 65,535 samples as lines with the 0.4 mm pen,
// its nine axes and two cursors, the curves pulled point by point through the window's
// data sources; beside it, in the same plot rectangle of an image of the same size and
// with the same pen, QPainter::drawPolyline of the samples in view and a min/max envelope
// (per pixel column the first, lowest, highest and last sample, as PulseView and
// PlotJuggler draw). Goal: within one 60 Hz frame (16.7 ms) and at most 1.5x the
// envelope, for the whole recording, zoomed to a hundredth of it, and per pan step.
// The recording is made here, not on drivesim: the simulated drive's oscilloscope buffer
// of 64,000 bytes holds far fewer than 8 x 65,535 samples. Each figure is processor time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSummary.h"
#include "oscilloscope/ChannelData.h"
#include "oscilloscope/GraphPlotting.h"
#include "oscilloscope/forms/OsciGraphView.h"
#include "runtime/forms/ViewControl.h"
#include "runtime/pagelayout/Canvas.h"
#include "runtime/pagelayout/PlotBox.h"

using namespace vt;

namespace {

constexpr int Samples = 65535;
constexpr double SamplePeriod = 1e-4;  // seconds
constexpr int PixelsPerCm = 38;        // 96 dpi
constexpr int GraphWidth = 40;         // 0.4 mm
constexpr int ZoomFactor = 100;
constexpr int PanStep = 10;  // pixels the pointer moves between two frames
constexpr TColor Colors[GraphChannels] = {0x0000FF, 0x008000, 0xFF0000, 0x800080,
                                          0x008080, 0x000080, 0x808000, 0x404040};

// The whole recording, a hundredth of it, a pan step; the whole without cursors, for
// what the cursors' marks cost.
enum TView { vwWhole, vwZoomed, vwPanned, vwNoCursors };

// Noisy sines of a 16-bit channel, one frequency each.
std::shared_ptr<TChanData> MakeChannel(int Index) {
  auto channel = std::make_shared<TChanData>();
  channel->FChannelOn = true;
  channel->FVarType = ovtSInt16;
  channel->FVarSize = 2;
  channel->FVarUnit = "mm";
  channel->FVarScale = 1e-3;
  channel->FTimePerIndex = SamplePeriod;
  channel->SetNumberOfValues(Samples);
  unsigned noise = 12345 + Index;
  for (int i = 0; i < Samples; ++i) {
    noise = noise * 1103515245 + 12345;
    const double v = std::sin(i * (Index + 1) * 2e-4) * 0.8 + ((noise >> 16) % 1000) / 1e4;
    channel->SetData(i, std::lround(v * 20000));
  }
  return channel;
}

// The window laid out as a commander shows it, its data sources on the channels, the
// axes fitted, both cursors in view.
struct TGraphRig {
  TOsciGraphView View{nullptr};
  std::vector<std::shared_ptr<TChanData>> Channels;
  QImage Image;

  TGraphRig() {
    View.resize(1461, 800);
    View.ApplicationExecute(vaCreate);
    View.show();
    QApplication::processEvents();
    View.ViewControl->Setup(1000, PixelsPerCm);
    View.ViewCtrlResize();
    for (int i = 0; i < GraphChannels; ++i) {
      Channels.push_back(MakeChannel(i));
      TChanDataViewer& viewer = View.GetChanDataViews(i);
      viewer.FChanData = Channels.back();
      TPLPlotGraph& graph = *viewer.FGraph;
      graph.FVisible = true;
      graph.FColor = Colors[i];
      graph.FWidth = GraphWidth;
      graph.FMode = pgmNormal;
      TPLPlotAxis& axis = *graph.FVertAxis;
      axis.FVisible = true;
      axis.FColor = Colors[i];
      axis.FCaption = "mm";
      axis.FStyle = i < GraphChannels / 2 ? pasLeft : pasRight;
      double max = 0, min = 0;
      Channels.back()->GetMaxMin(max, min);
      SetupYAxis(axis, min, max, 10);
    }
    Whole();
    TPLPlotGrid& grid = View.Plotbox->Grid();
    for (auto [cursor, at] : {std::pair{&grid.FYCursor1, 1.0 / 3}, std::pair{&grid.FYCursor2, 2.0 / 3}}) {
      cursor->FShow = true;
      cursor->FXPosition = cursor->FIndex = Time().FSpaceValue * at;
    }
    Image = QImage(View.ViewControl->size(), QImage::Format_RGB32);
  }
  TPLPlotAxis& Time() const { return *View.Plotbox->DefaultHorzAxis(); }
  void SetTime(double Start, double Span) {
    TPLPlotAxis& time = Time();
    time.FStartValue = time.FDivOrigin = Start;
    time.FSpaceValue = Span;
    time.FDivWidth = Span / 10;
    time.FCaption = "s";
  }
  void Whole() { SetTime(0, (Samples - 1) * SamplePeriod); }
  void Zoomed() {
    const double span = (Samples - 1) * SamplePeriod / ZoomFactor;
    SetTime((Samples - 1) * SamplePeriod / 2 - span / 2, span);
  }
  // A frame as the window makes one: laid out, then painted.
  void Frame() {
    View.ViewControl->Render();
    View.ViewControl->render(&Image);
  }
  // One step of a Shift drag to the right by PanStep pixels, then its frame.
  void PanStepFrame() {
    const int y = View.ViewControl->height() / 2;
    if (!View.ShiftPermited) View.ViewCtrlMouseDown(Qt::LeftButton, Qt::ShiftModifier, false, 200, y);
    View.ViewCtrlMouseMove(Qt::LeftButton, Qt::ShiftModifier, View.FRect.Left + PanStep, y);
    View.ViewControl->render(&Image);
  }
  // The grid in pixels of the view control.
  QRect GridPixels() const {
    const TPLPlotGrid& grid = View.Plotbox->Grid();
    const TPLViewControl& control = *View.ViewControl;
    const int left = View.Document->GetBodyTextBox()->FLeft, top = View.Document->GetBodyTextBox()->FTop;
    return QRect(QPoint(control.GetLogToPxX(grid.FLeft + left), control.GetLogToPxY(grid.FTop + top)),
                 QPoint(control.GetLogToPxX(grid.FLeft + grid.FWidth + left),
                        control.GetLogToPxY(grid.FTop + grid.FHeight + top)));
  }
  QPen Pen(int Channel) const {
    QPen pen(ColorToQColor(Colors[Channel]), View.ViewControl->GetLogToPxX(GraphWidth));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
  }
};

// Made in main once the application stands, and freed before it goes.
std::unique_ptr<TGraphRig> TheRig;
TGraphRig& Rig() { return *TheRig; }

void Prepare(TGraphRig& R, TView View) {
  R.View.ShiftPermited = false;
  TPLPlotGrid& grid = R.View.Plotbox->Grid();
  grid.FYCursor1.FShow = grid.FYCursor2.FShow = View != vwNoCursors;
  if (View == vwZoomed)
    R.Zoomed();
  else
    R.Whole();
}

void BM_GraphWindow(benchmark::State& State) {
  TGraphRig& rig = Rig();
  const auto view = static_cast<TView>(State.range(0));
  Prepare(rig, view);
  for (auto _ : State) {
    if (view == vwPanned) {
      // Back to the start now and then, so that the curves stay in view.
      if (rig.View.FRect.Left > rig.GridPixels().right() - PanStep) rig.View.ShiftPermited = false, rig.Whole();
      rig.PanStepFrame();
    } else {
      rig.Frame();
    }
  }
}

// The samples in view with their pixel positions in the grid.
struct TMapped {
  std::array<std::vector<QPointF>, GraphChannels> Points;
};

TMapped MapSamples(TGraphRig& R) {
  const QRect grid = R.GridPixels();
  const TPLPlotAxis& time = R.Time();
  TMapped mapped;
  const int first = std::max(0, static_cast<int>(std::floor(time.FStartValue / SamplePeriod)));
  const int last = std::min(Samples - 1, static_cast<int>(std::ceil((time.FStartValue + time.FSpaceValue) / SamplePeriod)));
  for (int c = 0; c < GraphChannels; ++c) {
    const TPLPlotAxis& axis = *R.View.GetChanDataViews(c).FGraph->FVertAxis;
    const TChanData& channel = *R.Channels[static_cast<std::size_t>(c)];
    auto& points = mapped.Points[static_cast<std::size_t>(c)];
    points.reserve(static_cast<std::size_t>(last - first + 1));
    for (int i = first; i <= last; ++i)
      points.emplace_back(grid.left() + (i * SamplePeriod - time.FStartValue) / time.FSpaceValue * grid.width(),
                          grid.bottom() - (channel.GetData(i) - axis.FStartValue) / axis.FSpaceValue * grid.height());
  }
  return mapped;
}

void BM_Polyline(benchmark::State& State) {
  TGraphRig& rig = Rig();
  Prepare(rig, static_cast<TView>(State.range(0)));
  const TMapped mapped = MapSamples(rig);
  const QRect grid = rig.GridPixels();
  for (auto _ : State) {
    rig.Image.fill(Qt::white);
    QPainter painter(&rig.Image);
    painter.setClipRect(grid);
    for (int c = 0; c < GraphChannels; ++c) {
      painter.setPen(rig.Pen(c));
      const auto& points = mapped.Points[static_cast<std::size_t>(c)];
      painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
  }
}

// Per pixel column the first, lowest, highest and last sample, joined column to column.
void BM_Envelope(benchmark::State& State) {
  TGraphRig& rig = Rig();
  Prepare(rig, static_cast<TView>(State.range(0)));
  const TMapped mapped = MapSamples(rig);
  const QRect grid = rig.GridPixels();
  std::vector<QPointF> line;
  for (auto _ : State) {
    rig.Image.fill(Qt::white);
    QPainter painter(&rig.Image);
    painter.setClipRect(grid);
    for (int c = 0; c < GraphChannels; ++c) {
      painter.setPen(rig.Pen(c));
      const auto& points = mapped.Points[static_cast<std::size_t>(c)];
      line.clear();
      ClearVectorUpperHalves();
      for (std::size_t i = 0; i < points.size();) {
        const int column = static_cast<int>(points[i].x());
        double low = points[i].y(), high = low;
        std::size_t j = i;
        for (; j < points.size() && static_cast<int>(points[j].x()) == column; ++j) {
          low = std::min(low, points[j].y());
          high = std::max(high, points[j].y());
        }
        line.push_back(points[i]);
        if (j - i > 1) {
          line.emplace_back(column, low);
          line.emplace_back(column, high);
          line.push_back(points[j - 1]);
        }
        i = j;
      }
      painter.drawPolyline(line.data(), static_cast<int>(line.size()));
    }
  }
}

BENCHMARK(BM_GraphWindow)->ArgName("view")->Arg(vwWhole)->Arg(vwZoomed)->Arg(vwPanned)->Arg(vwNoCursors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Envelope)->ArgName("view")->Arg(vwWhole)->Arg(vwZoomed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Polyline)->ArgName("view")->Arg(vwWhole)->Arg(vwZoomed)->Unit(benchmark::kMillisecond);

void Compare(const char* What, double Ours, double Peer, const char* PeerName, const char* Goal) {
  if (Ours > 0 && Peer > 0)
    PrintSummaryLine("%-30s %9.2f ms   %-24s %9.2f ms   %.2fx   (goal: %s)", What, Ours * 1e3, PeerName, Peer * 1e3,
                     Ours / Peer, Goal);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  TheRig = std::make_unique<TGraphRig>();
  TMeanTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  TheRig.reset();
  std::map<std::string, double>& seconds = times.CpuSeconds;
  std::printf("\n");
  const char* goal = "at most 1.5x, and 16.7 ms";
  Compare("graph window, whole recording", seconds["BM_GraphWindow/view:0"], seconds["BM_Envelope/view:0"],
          "min/max envelope", goal);
  Compare("graph window, zoomed 1/100", seconds["BM_GraphWindow/view:1"], seconds["BM_Envelope/view:1"],
          "min/max envelope", goal);
  Compare("graph window, one pan step", seconds["BM_GraphWindow/view:2"], seconds["BM_Envelope/view:0"],
          "min/max envelope", goal);
  Compare("graph window without cursors", seconds["BM_GraphWindow/view:3"], seconds["BM_Envelope/view:0"],
          "min/max envelope", goal);
  Compare("graph window, whole recording", seconds["BM_GraphWindow/view:0"], seconds["BM_Polyline/view:0"],
          "drawPolyline", "none, for comparison");
  Compare("graph window, zoomed 1/100", seconds["BM_GraphWindow/view:1"], seconds["BM_Polyline/view:1"],
          "drawPolyline", "none, for comparison");
  benchmark::Shutdown();
  return 0;
}
