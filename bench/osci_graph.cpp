// The oscilloscope graph window's cost per frame: one render of the window offscreen
// (1461 x 800 at 96 dpi) with 8 channels of 65,535 samples as lines with the 0.4 mm pen,
// its nine axes and two cursors, the curves pulled block by block through the window's
// data sources; beside it, in the same plot rectangle of an image of the same size and
// with the same pen, QPainter::drawPolyline of the samples in view and a min/max envelope
// (per pixel column the first, lowest, highest and last sample, as PulseView and
// PlotJuggler draw), both mapping the raw 16-bit samples to pixels inside their timing.
// Every side draws one frame untimed first. Goal: at most 1.3x the envelope, for the
// whole recording, zoomed to a hundredth of it, and per pan step.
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
#include <cstdint>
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
    // The scale takes effect with a layout; the window's size in logical units needs it.
    View.ViewControl->Render();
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
  const auto frame = [&rig, view] {
    if (view != vwPanned) return rig.Frame();
    // Back to the start now and then, so that the curves stay in view.
    if (rig.View.FRect.Left > rig.GridPixels().right() - PanStep) rig.View.ShiftPermited = false, rig.Whole();
    rig.PanStepFrame();
  };
  frame();  // warm, as the peers' first frame is
  for (auto _ : State) frame();
}

// The raw 16-bit samples of each channel as the drive sent them, which the peers map
// to pixels inside their timing as the window decodes and maps them inside its own.
struct TRawSamples {
  std::array<std::vector<std::int16_t>, GraphChannels> Values;
  explicit TRawSamples(const TGraphRig& R) {
    for (int c = 0; c < GraphChannels; ++c)
      for (int i = 0; i < Samples; ++i)
        Values[static_cast<std::size_t>(c)].push_back(
            static_cast<std::int16_t>(std::lround(R.Channels[static_cast<std::size_t>(c)]->GetData(i) / 1e-3)));
  }
};

// Maps the samples in view of one channel to their pixel positions in the grid.
class TSampleMapping {
 public:
  TSampleMapping(TGraphRig& R, int Channel) : FGrid(R.GridPixels()), FTime(R.Time()) {
    const TPLPlotAxis& axis = *R.View.GetChanDataViews(Channel).FGraph->FVertAxis;
    const TChanData& channel = *R.Channels[static_cast<std::size_t>(Channel)];
    FFirst = std::max(0, static_cast<int>(std::floor(FTime.FStartValue / SamplePeriod)));
    FLast = std::min(Samples - 1, static_cast<int>(std::ceil((FTime.FStartValue + FTime.FSpaceValue) / SamplePeriod)));
    FScaleY = channel.FVarScale / axis.FSpaceValue * FGrid.height();
    FOffsetY = FGrid.bottom() + axis.FStartValue / axis.FSpaceValue * FGrid.height();
  }
  int First() const { return FFirst; }
  int Last() const { return FLast; }
  QPointF Map(int Index, std::int16_t Raw) const {
    return QPointF(FGrid.left() + (Index * SamplePeriod - FTime.FStartValue) / FTime.FSpaceValue * FGrid.width(),
                   FOffsetY - Raw * FScaleY);
  }

 private:
  QRect FGrid;
  const TPLPlotAxis& FTime;
  int FFirst = 0, FLast = -1;
  double FScaleY = 0, FOffsetY = 0;
};

// One peer frame: the grid cleared, each channel's raw samples in view mapped into
// Points and Draw called with them and the channel's pen.
template <class TDraw>
void PeerFrame(TGraphRig& R, const TRawSamples& Raw, std::vector<QPointF>& Points, TDraw Draw) {
  R.Image.fill(Qt::white);
  QPainter painter(&R.Image);
  painter.setClipRect(R.GridPixels());
  for (int c = 0; c < GraphChannels; ++c) {
    const TSampleMapping mapping(R, c);
    const std::vector<std::int16_t>& raw = Raw.Values[static_cast<std::size_t>(c)];
    Points.clear();
    ClearVectorUpperHalves();  // after the previous channel's painting
    for (int i = mapping.First(); i <= mapping.Last(); ++i)
      Points.push_back(mapping.Map(i, raw[static_cast<std::size_t>(i)]));
    painter.setPen(R.Pen(c));
    Draw(painter, Points);
  }
}

void BM_Polyline(benchmark::State& State) {
  TGraphRig& rig = Rig();
  Prepare(rig, static_cast<TView>(State.range(0)));
  const TRawSamples raw(rig);
  std::vector<QPointF> points;
  const auto draw = [](QPainter& Painter, const std::vector<QPointF>& Points) {
    Painter.drawPolyline(Points.data(), static_cast<int>(Points.size()));
  };
  PeerFrame(rig, raw, points, draw);  // warm, as the window's first frame is
  for (auto _ : State) PeerFrame(rig, raw, points, draw);
}

// Per pixel column the first, lowest, highest and last sample, joined column to column.
void BM_Envelope(benchmark::State& State) {
  TGraphRig& rig = Rig();
  Prepare(rig, static_cast<TView>(State.range(0)));
  const TRawSamples raw(rig);
  std::vector<QPointF> points, line;
  const auto draw = [&line](QPainter& Painter, const std::vector<QPointF>& Points) {
    line.clear();
    for (std::size_t i = 0; i < Points.size();) {
      const int column = static_cast<int>(Points[i].x());
      double low = Points[i].y(), high = low;
      std::size_t j = i;
      for (; j < Points.size() && static_cast<int>(Points[j].x()) == column; ++j) {
        low = std::min(low, Points[j].y());
        high = std::max(high, Points[j].y());
      }
      line.push_back(Points[i]);
      if (j - i > 1) {
        line.emplace_back(column, low);
        line.emplace_back(column, high);
        line.push_back(Points[j - 1]);
      }
      i = j;
    }
    Painter.drawPolyline(line.data(), static_cast<int>(line.size()));
  };
  PeerFrame(rig, raw, points, draw);  // warm, as the window's first frame is
  for (auto _ : State) PeerFrame(rig, raw, points, draw);
}

BENCHMARK(BM_GraphWindow)
    ->ArgName("view")
    ->Arg(vwWhole)
    ->Arg(vwZoomed)
    ->Arg(vwPanned)
    ->Arg(vwNoCursors)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Envelope)->ArgName("view")->Arg(vwWhole)->Arg(vwZoomed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Polyline)->ArgName("view")->Arg(vwWhole)->Arg(vwZoomed)->Unit(benchmark::kMillisecond);

// The window's frame beside a peer's; Goal bounds the ratio when there is one.
void Compare(const TMeanTimes& Times, const char* What, const std::string& Ours, const std::string& Peer,
             const char* PeerName, const TGoal* Goal) {
  const TRatio ratio = Times.Ratio(Ours, Peer, CpuTime);
  if (!ratio) return;
  const double ours = Times.CpuSeconds.at(Ours), peer = Times.CpuSeconds.at(Peer);
  PrintRatioLine(ratio, Goal ? std::optional(*Goal) : std::nullopt, "%-30s %9.2f ms   %-24s %9.2f ms   %.2fx%s", What,
                 ours * 1e3, PeerName, peer * 1e3, ratio.Value, Goal ? "" : "   (for comparison)");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitializeRounds(&argc, argv);
  TheRig = std::make_unique<TGraphRig>();
  TMeanTimes times;
  RunRounds(times);
  TheRig.reset();
  std::printf("\n");
  const TGoal goal = AtMost(1.3);
  const auto envelope = [&](const char* What, const char* Ours, const char* Peer) {
    Compare(times, What, Ours, Peer, "min/max envelope", &goal);
  };
  envelope("graph window, whole recording", "BM_GraphWindow/view:0", "BM_Envelope/view:0");
  envelope("graph window, zoomed 1/100", "BM_GraphWindow/view:1", "BM_Envelope/view:1");
  envelope("graph window, one pan step", "BM_GraphWindow/view:2", "BM_Envelope/view:0");
  envelope("graph window without cursors", "BM_GraphWindow/view:3", "BM_Envelope/view:0");
  Compare(times, "graph window, whole recording", "BM_GraphWindow/view:0", "BM_Polyline/view:0", "drawPolyline",
          nullptr);
  Compare(times, "graph window, zoomed 1/100", "BM_GraphWindow/view:1", "BM_Polyline/view:1", "drawPolyline", nullptr);
  benchmark::Shutdown();
  return 0;
}
