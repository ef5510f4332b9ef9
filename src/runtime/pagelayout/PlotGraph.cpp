// See PlotGraph.h.
//
// A graph may hold far more points than the device has pixel columns (the oscilloscope
// draws 65,535 per channel), and one wide-pen polyline through all of them takes
// seconds. So the points are drawn in device space: in line modes the points of one
// pixel column become its first, lowest, highest and last point, which covers the same
// pixels, and in dot modes each pixel gets one dot. A crowded column is drawn as one line
// over its span and the line that comes in to its first point, left out where it lies
// within both columns' spans: its first and last point lie in the span, so the same
// pixels show while the pen goes over the span once, not up to three times. The callbacks are opaque calls that
// would push the mapping out of the registers at every point, so the points are gathered
// in batches (an owner with arrays hands them over a block at a time) and each batch is
// merged in one tight loop. A plain line's point that falls into the open pixel column,
// most of them, is not even mapped: the column knows the x values that map into it, and
// keeps the y values as they come; its extremes are mapped once the column closes.
#include "runtime/pagelayout/PlotGraph.h"

#include <QLine>
#include <QRect>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "runtime/pagelayout/Context.h"
#include "runtime/pagelayout/LayoutLimits.h"
#include "runtime/pagelayout/PlotBox.h"

namespace vt {

namespace {

// Sizes of the marks, logical units: a point that meets a cursor, a dot.
constexpr int CursorMarkSize = 200;
constexpr int DotSize = 150;

// Two doubles that the processor works on at once.
using TDoublePair = double __attribute__((vector_size(2 * sizeof(double))));

TDoublePair LoadPair(const double* At) {
  TDoublePair pair;
  std::memcpy(&pair, At, sizeof pair);
  return pair;
}

// Values to logical points the way the axes map them, and on to device pixels.
class TPointMapping {
 public:
  TPointMapping(const TPLPlotAxis& Horz, const TPLPlotAxis& Vert, const TPLContext& Context)
      : FOriginX(Horz.FOrigin.x()),
        FOriginY(Vert.FOrigin.y()),
        FStartX(Horz.FStartValue),
        FStartY(Vert.FStartValue),
        FFactorX(Horz.FVector.x() / Horz.FSpaceValue),
        FFactorY(Vert.FVector.y() / Vert.FSpaceValue),
        FDeviceX(Context.MappingX()),
        FDeviceY(Context.MappingY()) {}

  QPoint Logical(double X, double Y) const { return QPoint(LogicalX(X), LogicalY(Y)); }
  QPoint Device(QPoint L) const { return QPoint(FDeviceX.Map(L.x()), FDeviceY.Map(L.y())); }
  int DeviceY(double Y) const { return FDeviceY.Map(LogicalY(Y)); }

  // The x values that map to the device column Column, [Lo, Hi], a little inside the
  // column's edges and checked at both ends: the mapping is monotonic, so every x
  // between maps there too. Empty (Lo > Hi) where that cannot be made sure of.
  std::pair<double, double> ColumnSpan(int Column) const {
    constexpr std::pair<double, double> none{1, 0};
    // The logical positions of the column, then the offsets that round to them.
    const double first = std::ceil((Column - FDeviceX.DevOffs - 0.5) / FDeviceX.Scale - FDeviceX.LogOffs);
    const double last = std::floor((Column - FDeviceX.DevOffs + 0.5) / FDeviceX.Scale - FDeviceX.LogOffs);
    constexpr double inside = 1e-6;
    double lo = FStartX + (first - FOriginX - 0.5 + inside) / FFactorX;
    double hi = FStartX + (last - FOriginX + 0.5 - inside) / FFactorX;
    if (lo > hi) std::swap(lo, hi);
    if (!std::isfinite(lo) || !std::isfinite(hi)) return none;
    if (DeviceX(lo) != Column || DeviceX(hi) != Column) return none;
    return {lo, hi};
  }

 private:
  int LogicalX(double X) const { return PlotPosition(FOriginX, (X - FStartX) * FFactorX); }
  int LogicalY(double Y) const { return PlotPosition(FOriginY, (Y - FStartY) * FFactorY); }
  int DeviceX(double X) const { return FDeviceX.Map(LogicalX(X)); }

  int FOriginX, FOriginY;
  double FStartX, FStartY, FFactorX, FFactorY;
  TPLAxisMapping FDeviceX, FDeviceY;
};

}  // namespace

// One drawing pass of a graph. The mapping, the mode and the marking cursors are read
// once: the callbacks may only change the pen, and a pen change draws everything gathered
// before it first. Pending are the gathered points, the polyline built so far (its last
// pixel column still open) and the dots not yet drawn.
class TPLPlotGraph::TStroke {
 public:
  TStroke(const TPLPlotGraph& Graph, TPLContext& Context)
      : FGraph(Graph),
        FContext(Context),
        FMapping(*Graph.FHorzAxis, *Graph.FVertAxis, Context),
        FMode(Graph.FMode),
        FTolerance(Graph.FOwner->FIncrTime / 100) {
    const TPLPlotGrid& grid = Graph.FOwner->Grid();
    for (const TPLYCursor* cursor : {&grid.FYCursor1, &grid.FYCursor2})
      if (cursor->FShow) FMarking[FMarkingCount++] = {cursor->FIndex, cursor->FColor};
    FPath.reserve(4096);
    FLines.reserve(4096);
    if (FMode == pgmDrawDot || FMode == pgmDrawDotLine) SetDotArea(grid);
  }

  // The first point: the pen moves there.
  void Start(double X, double Y) { MoveTo(FMapping.Device(FMapping.Logical(X, Y))); }

  void Add(double X, double Y) {
    FPendingX[FPendingCount] = X;
    FPendingY[FPendingCount] = Y;
    if (++FPendingCount == PLGraphBatchSize) ProcessPending();
  }

  // Where an owner's block goes; nothing may be pending while it is filled.
  double* BlockX() { return FPendingX.data(); }
  double* BlockY() { return FPendingY.data(); }
  // The Count points of a block from From on, as if added one by one.
  void AddBlock(int From, int Count) { Process(FPendingX.data() + From, FPendingY.data() + From, Count - From); }

  // The point that came with the stop is only marked; then everything is drawn.
  void Finish(double X, double Y) {
    ProcessPending();
    Mark(X, FMapping.Logical(X, Y));
    DrawPending();
  }

  void Flush() {
    ProcessPending();
    DrawPending();
  }

 private:
  // A run of y values as the line stands for it: the first, the lowest and the highest
  // in the order they came, the last.
  template <class T>
  struct TYRun {
    T FirstY{}, MinY{}, MaxY{}, LastY{};
    bool LowFirst = true;  // the lowest came before the highest

    // Noisy data makes these comparisons unpredictable: selects, not branches.
    void Take(T Y) {
      const bool lower = Y < MinY;
      const bool higher = Y > MaxY;
      MinY = lower ? Y : MinY;
      MaxY = higher ? Y : MaxY;
      LowFirst = higher || (LowFirst && !lower);
      LastY = Y;
    }
    // The run's four values, in the order they came.
    template <class TVisit>
    void Each(TVisit Visit) const {
      Visit(FirstY);
      Visit(LowFirst ? MinY : MaxY);
      Visit(LowFirst ? MaxY : MinY);
      Visit(LastY);
    }
  };

  // The points of one pixel column: where the line came in, its range, where it left.
  struct TColumn : TYRun<int> {
    int X = 0;
    bool Open = false;
    int Points = 0;  // the points it took, up to 3
  };

  // The y values a plain line's open column took since its device state was last
  // brought up to date, unmapped; extremes in value order, which the mapping keeps or
  // turns round as a whole.
  struct TValueColumn : TYRun<double> {
    int Count = 0;

    TValueColumn()
        : TYRun<double>{0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0,
                        true} {}
    // The N values from Y on, none of them NaN, as if taken one by one. The last new
    // extreme decides which came first; each was set where its value first shows.
    void TakeRun(const double* Y, int N) {
      if (Count == 0) FirstY = Y[0];
      Count += N;
      LastY = Y[N - 1];
      const std::pair<double, double> extremes = Extremes(Y, N);
      const double low = extremes.first, high = extremes.second;
      const bool lower = low < MinY, higher = high > MaxY;
      if (lower && higher)
        LowFirst = *std::find_if(Y, Y + N, [&](double V) { return V == low || V == high; }) == low;
      else if (lower || higher)
        LowFirst = higher;
      MinY = lower ? low : MinY;
      MaxY = higher ? high : MaxY;
    }

   private:
    // The lowest and highest of N values, none NaN, two pairs at a time.
    static std::pair<double, double> Extremes(const double* Y, int N) {
      TDoublePair low[2], high[2];
      low[0] = low[1] = high[0] = high[1] = TDoublePair{Y[0], Y[0]};
      int i = 0;
      for (; i + 4 <= N; i += 4)
        for (int k = 0; k < 2; ++k) {
          const TDoublePair y = LoadPair(Y + i + 2 * k);
          low[k] = y < low[k] ? y : low[k];
          high[k] = y > high[k] ? y : high[k];
        }
      double lowest = std::min({low[0][0], low[0][1], low[1][0], low[1][1]});
      double highest = std::max({high[0][0], high[0][1], high[1][0], high[1][1]});
      for (; i < N; ++i) {
        lowest = std::min(lowest, Y[i]);
        highest = std::max(highest, Y[i]);
      }
      return {lowest, highest};
    }
  };

  // Dots are kept where they can show: the grid's device area and half a dot around it.
  void SetDotArea(const TPLPlotGrid& Grid) {
    const int margin = FContext.LsToDsX(DotSize) / 2 + 1;
    FDotArea = QRect(FMapping.Device(QPoint(Grid.FLeft, Grid.FTop)),
                     FMapping.Device(QPoint(Grid.FLeft + Grid.FWidth, Grid.FTop + Grid.FHeight)))
                   .normalized()
                   .adjusted(-margin, -margin, margin, margin);
    FDotSeen.assign((static_cast<std::size_t>(FDotArea.width()) * FDotArea.height() + 63) / 64, 0);
  }

  void ProcessPending() { Process(FPendingX.data(), FPendingY.data(), std::exchange(FPendingCount, 0)); }

  // A plain line whose last column held a point or two (a zoomed view: a column to a
  // point) maps its batch first, as the other modes do; a crowded one merges unmapped.
  void Process(const double* X, const double* Y, int Count) {
    if (FMode == pgmNormal && (FDense || FValueColumn.Count > 0))
      ProcessPlainLine(X, Y, Count);
    else
      ProcessMapped(X, Y, Count);
  }

  // A run of points inside the open column's span only joins its value column, as a
  // whole; any other point is marked where it meets a cursor, mapped and drawn to, which
  // may open a column.
  void ProcessPlainLine(const double* X, const double* Y, int Count) {
    std::pair<double, double> span = OpenSpan();
    for (int i = 0; i < Count;) {
      const int run = span.first <= span.second ? RunInSpan(X + i, Y + i, Count - i, span) : 0;
      if (run > 0) {
        FValueColumn.TakeRun(Y + i, run);
        i += run;
        continue;
      }
      const double x = X[i], y = Y[i];
      Settle();
      const QPoint logical = FMapping.Logical(x, y);
      if (FMarkingCount > 0) Mark(x, logical);
      LineTo(FMapping.Device(logical));
      span = OpenSpan();
      ++i;
    }
  }

  // How many of the Count points from X, Y on lie in Span with a value that is a number;
  // looked at four at a time, in pairs, then one by one.
  static int RunInSpan(const double* X, const double* Y, int Count, std::pair<double, double> Span) {
    const TDoublePair first{Span.first, Span.first}, last{Span.second, Span.second};
    const auto inside = [&](const double* At) {
      const TDoublePair x = LoadPair(X + (At - Y)), y = LoadPair(At);
      return (x >= first) & (x <= last) & (y == y);
    };
    int n = 0;
    for (; n + 4 <= Count; n += 4) {
      const auto both = inside(Y + n) & inside(Y + n + 2);
      if (!(both[0] & both[1])) break;
    }
    while (n < Count && X[n] >= Span.first && X[n] <= Span.second && Y[n] == Y[n]) ++n;
    return n;
  }

  // The span of the open column, found once per column that gets a third point, or at
  // once after a column that got one (a zoomed view has a point or two per column: the
  // span would be found for nothing); none where a cursor may mark a point of it, so
  // that each of those points is looked at.
  std::pair<double, double> OpenSpan() {
    if (!FColumn.Open || FColumn.Points < (FDense ? 1 : 3)) return {1, 0};
    if (FSpanColumn != FColumn.X) {
      FSpanColumn = FColumn.X;
      FSpan = FMapping.ColumnSpan(FColumn.X);
      for (int i = 0; i < FMarkingCount; ++i)
        if (FSpan.first <= FMarking[i].At + FTolerance && FSpan.second >= FMarking[i].At - FTolerance)
          FSpan = {1, 0};
    }
    return FSpan;
  }

  // The value column's points become part of the device column, in the order they came.
  void Settle() {
    if (FValueColumn.Count == 0) return;
    std::exchange(FValueColumn, TValueColumn{}).Each([this](double Y) { FColumn.Take(FMapping.DeviceY(Y)); });
    FColumn.Points = 3;
  }

  // First all points are mapped, a loop of independent steps that the processor runs
  // side by side, then they are merged in order.
  void ProcessMapped(const double* X, const double* Y, int Count) {
    const TPointMapping mapping = FMapping;
    for (int i = 0; i < Count; ++i) {
      FLogical[i] = mapping.Logical(X[i], Y[i]);
      FDevice[i] = mapping.Device(FLogical[i]);
    }
    for (int i = 0; i < Count; ++i) Step(X[i], i);
  }

  void Step(double X, int I) {
    const QPoint l = FLogical[I], d = FDevice[I];
    if (FMarkingCount > 0) Mark(X, l);
    switch (FMode) {
      case pgmNormal: LineTo(d); break;
      case pgmNoDraw: MoveTo(d); break;
      case pgmDrawDot: MoveTo(d), Dot(l, d); break;
      case pgmDrawDotLine: LineTo(d), Dot(l, d); break;
    }
  }

  // A point at X, logical L, that meets a cursor gets a square in the cursor's colour
  // over what is drawn so far. Asked of every point: the test stays in the loop.
  void Mark(double X, QPoint L) {
    for (int i = 0; i < FMarkingCount; ++i)
      if (std::fabs(FMarking[i].At - X) < FTolerance) MarkInColour(FMarking[i].Colour, L);
  }

  void MarkInColour(TColor Colour, QPoint L) {
    DrawPending();
    const int half = CursorMarkSize / 2;
    FContext.Canvas().SetPenColor(Colour);
    FContext.Rectangle(L.x() - half, L.y() - half, L.x() + half, L.y() + half);
    FContext.Canvas().SetPenColor(FGraph.FColor);
    ClearVectorUpperHalves();
  }

  // The pen moves to P without drawing; the polyline so far is drawn, dots stay pending.
  void MoveTo(QPoint P) {
    DrawPath();
    OpenColumn(P);
  }

  void LineTo(QPoint P) {
    if (P.x() != FColumn.X) {
      CloseColumn();
      OpenColumn(P);
      return;
    }
    FColumn.Take(P.y());
    FColumn.Points = std::min(FColumn.Points + 1, 3);
  }

  // A dot at the logical point L, whose device pixel is P: one per pixel.
  void Dot(QPoint L, QPoint P) {
    if (!FDotArea.contains(P)) return;  // wholly outside the clipped area
    const std::size_t bit =
        static_cast<std::size_t>(P.y() - FDotArea.top()) * FDotArea.width() + (P.x() - FDotArea.left());
    std::uint64_t& word = FDotSeen[bit / 64];
    const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
    if (word & mask) return;
    word |= mask;
    FDots.push_back(L);
  }

  // Draws the polyline and the dots with the canvas pen of now; the polyline goes on
  // from the pen's place.
  void DrawPending() {
    Settle();
    const QPoint pen(FColumn.X, FColumn.LastY);
    DrawPath();
    const int half = DotSize / 2;
    for (const QPoint& l : FDots) FContext.Rectangle(l.x() - half, l.y() - half, l.x() + half, l.y() + half);
    if (!FDots.empty()) ClearVectorUpperHalves();
    FDots.clear();
    OpenColumn(pen);
  }

  void DrawPath() {
    CloseColumn();
    if (!FLines.empty()) EndPiece();
    DrawPiece();
    if (!FLines.empty()) {
      FContext.Canvas().Lines(FLines.data(), static_cast<int>(FLines.size()));
      ClearVectorUpperHalves();
      FLines.clear();
    }
  }

  void DrawPiece() {
    if (FPath.size() > 1) {
      FContext.Canvas().Polyline(FPath.data(), static_cast<int>(FPath.size()));
      ClearVectorUpperHalves();
    }
    FPath.clear();
  }

  // The polyline so far ends; a single line of it joins the crowded columns' lines.
  void EndPiece() {
    if (FPath.size() == 2)
      FLines.emplace_back(FPath[0], FPath[1]);
    else
      DrawPiece();
    FPath.clear();
  }

  void OpenColumn(QPoint P) { FColumn = TColumn{{P.y(), P.y(), P.y(), P.y(), true}, P.x(), true, 1}; }

  // The column's first point, its extremes in the order they came, its last point: the
  // order of the points keeps the thin line's pixels at the turns as they were. A column
  // of three points or more is its span, one line, and the polyline comes in to its first
  // point and goes on from its last.
  void CloseColumn() {
    Settle();
    if (!FColumn.Open) return;
    FColumn.Open = false;
    FDense = FColumn.Points == 3;
    // A zoomed view's column mostly holds one point: its four values are one.
    if (FColumn.MinY == FColumn.MaxY) {
      Append(FColumn.FirstY);
    } else if (!FDense) {
      FColumn.Each([this](int Y) { Append(Y); });
    } else {
      if (!ComesInWithinSpans()) Append(FColumn.FirstY);
      EndPiece();
      FLines.emplace_back(FColumn.X, FColumn.MinY, FColumn.X, FColumn.MaxY);
      Append(FColumn.LastY);
    }
    FClosed = {FColumn.X, FColumn.MinY, FColumn.MaxY, FDense && FColumn.MinY != FColumn.MaxY};
  }

  // Whether the line from the pen's place in the column just before to the closing
  // column's first point lies within both columns' spans, where it would draw no pixel of
  // its own: noisy data mostly comes in so. A lone point that begins the line is drawn by
  // that line alone.
  bool ComesInWithinSpans() const {
    if (FPath.empty() || (FPath.size() == 1 && !FClosed.Spanned)) return false;
    const QPoint from = FPath.back();
    return from.x() == FClosed.X && std::abs(FColumn.X - FClosed.X) == 1 && from.y() >= FColumn.MinY &&
           from.y() <= FColumn.MaxY && FColumn.FirstY >= FClosed.MinY && FColumn.FirstY <= FClosed.MaxY;
  }

  // Made in place: a point put together on the stack and copied on was read back as one
  // word right after its two halves were written, which stalled every column.
  void Append(int Y) {
    if (FPath.empty() || FPath.back().x() != FColumn.X || FPath.back().y() != Y) FPath.emplace_back(FColumn.X, Y);
  }

  const TPLPlotGraph& FGraph;
  TPLContext& FContext;
  const TPointMapping FMapping;
  const TGraphMode FMode;
  const double FTolerance;
  struct {
    double At;
    TColor Colour;
  } FMarking[2] = {};  // the cursors that mark points
  int FMarkingCount = 0;
  std::array<double, PLGraphBatchSize> FPendingX, FPendingY;
  std::array<QPoint, PLGraphBatchSize> FLogical, FDevice;
  int FPendingCount = 0;
  QRect FDotArea;
  std::vector<std::uint64_t> FDotSeen;
  std::vector<QPoint> FPath;
  std::vector<QLine> FLines;  // crowded columns' spans and the lines that come in to them
  std::vector<QPoint> FDots;
  TColumn FColumn;
  struct {
    int X, MinY, MaxY;
    bool Spanned;  // drawn as the line over its span
  } FClosed{std::numeric_limits<int>::min(), 0, 0, false};  // the column closed last
  TValueColumn FValueColumn;
  bool FDense = false;  // the last column closed got three points or more
  int FSpanColumn = std::numeric_limits<int>::min();  // the column FSpan belongs to
  std::pair<double, double> FSpan{1, 0};
};

TPLPlotGraph::TPLPlotGraph(TPLPlotBox* Owner)
    : FOwner(Owner), FHorzAxis(Owner->FDefHorzAxis), FVertAxis(Owner->FDefVertAxis) {}

TPLPlotGraph::~TPLPlotGraph() = default;

// What was gathered is drawn with the old pen before the new one takes over.
void TPLPlotGraph::SetColor(TColor Value) {
  if (CurrentDrawContext) FStroke->Flush();
  FColor = Value;
  if (CurrentDrawContext) CurrentDrawContext->Canvas().SetPenColor(FColor);
}

void TPLPlotGraph::SetWidth(int Value) {
  if (CurrentDrawContext) FStroke->Flush();
  FWidth = Value;
  if (CurrentDrawContext) CurrentDrawContext->Canvas().SetPenWidth(CurrentDrawContext->LsToDsX(FWidth));
}

void TPLPlotGraph::ApplyPen(TPLContext& Context) const {
  Context.Canvas().SetPen(FColor, Context.LsToDsX(FWidth), psSolid, pmCopy);
}

void TPLPlotGraph::Execute(TGraphicAction Action, TPLContext& Context) {
  if (Action != gaDraw || !FVisible || (!FOnGetBlock && (!FOnGetFirst || !FOnGetNext))) return;
  // Whatever a callback raises, the graph leaves its drawing state.
  struct TReset {
    TPLPlotGraph& Graph;
    ~TReset() {
      Graph.CurrentDrawContext = nullptr;
      Graph.FStroke = nullptr;
    }
  } reset{*this};
  CurrentDrawContext = &Context;
  if (FOnGetBlock)
    DrawBlocks(Context);
  else
    Draw(Context);
}

void TPLPlotGraph::DrawBlocks(TPLContext& Context) {
  TStroke stroke(*this, Context);
  FStroke = &stroke;
  const auto fetch = [&](std::size_t First) {
    return std::min(FOnGetBlock(this, First, stroke.BlockX(), stroke.BlockY(), PLGraphBatchSize), PLGraphBatchSize);
  };
  int count = fetch(0);
  if (count <= 0) return;
  ApplyPen(Context);
  stroke.Start(stroke.BlockX()[0], stroke.BlockY()[0]);
  ClearVectorUpperHalves();
  std::size_t next = 0;
  for (int from = 1; count > 0; from = 0) {
    stroke.AddBlock(from, count);
    next += static_cast<std::size_t>(count);
    count = fetch(next);
  }
  stroke.Flush();
}

void TPLPlotGraph::Draw(TPLContext& Context) {
  double x = 0, y = 0;
  bool stop = false;
  FOnGetFirst(this, x, y, stop);
  if (stop) return;
  TStroke stroke(*this, Context);
  FStroke = &stroke;
  ApplyPen(Context);
  stroke.Start(x, y);
  ClearVectorUpperHalves();
  for (;;) {
    FOnGetNext(this, x, y, stop);
    if (stop) break;
    stroke.Add(x, y);
  }
  stroke.Finish(x, y);
}

}  // namespace vt
