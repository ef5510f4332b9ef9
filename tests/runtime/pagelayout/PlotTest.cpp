// Plot boxes: axis layout and labels, the grid's cursors, and graphs (modes, cursor
// marks, the per-column drawing of dense data), on the fixed-metrics canvas at scale 1.
#include <gtest/gtest.h>

#include <QLine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "LayoutTestUtil.h"
#include "runtime/pagelayout/PlotBox.h"

using namespace vt;

namespace {

// Feeds a graph from a list of points; past the end it reports Stop.
struct TSeries {
  TSeries() = default;
  explicit TSeries(std::vector<std::pair<double, double>> APoints) : Points(std::move(APoints)) {}

  std::vector<std::pair<double, double>> Points;
  std::size_t Next = 0;
  std::function<void(TPLPlotGraph*, std::size_t)> OnPoint;  // called before point i is given

  void Attach(TPLPlotGraph* Graph) {
    Graph->FOnGetFirst = [this](TPLPlotGraph* G, double& X, double& Y, bool& Stop) {
      Next = 0;
      Get(G, X, Y, Stop);
    };
    Graph->FOnGetNext = [this](TPLPlotGraph* G, double& X, double& Y, bool& Stop) { Get(G, X, Y, Stop); };
  }
  void Get(TPLPlotGraph* G, double& X, double& Y, bool& Stop) {
    if (Next >= Points.size()) {
      Stop = true;
      return;
    }
    if (OnPoint) OnPoint(G, Next);
    X = Points[Next].first;
    Y = Points[Next].second;
    ++Next;
  }
  // Gives points First..End as a block source does; their count.
  int Block(std::size_t First, std::size_t End, double* X, double* Y) const {
    for (std::size_t i = First; i < End; ++i) {
      X[i - First] = Points[i].first;
      Y[i - First] = Points[i].second;
    }
    return static_cast<int>(End - std::min(First, End));
  }
};

const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);

}  // namespace

class PlotTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    Box = TRef<TPLPlotBox>(new TPLPlotBox);
    Box->FWidth = 3000;
    Box->FHeight = 4000;
  }
  void Render() {
    RenderFontsAndPens();
    Box->Execute(gaRender, Context);
  }
  std::vector<QString> LabelsOf(TPLPlotAxis* Axis) {
    Render();
    Canvas.Drawn.clear();
    Axis->Execute(gaDraw, Context);
    return Canvas.Texts();
  }
  std::vector<const TDrawn*> Drawn(TDrawn::TKind Kind) const {
    std::vector<const TDrawn*> out;
    for (const TDrawn& d : Canvas.Drawn)
      if (d.Kind == Kind) out.push_back(&d);
    return out;
  }

  // The points of the polylines and of the separate lines drawn, in the order drawn.
  std::vector<QPoint> DrawnPoints() const {
    std::vector<QPoint> points;
    for (const TDrawn& d : Canvas.Drawn)
      if (d.Kind == TDrawn::Polyline || d.Kind == TDrawn::Lines)
        points.insert(points.end(), d.Points.begin(), d.Points.end());
    return points;
  }

  TRef<TPLPlotBox> Box;
};

TEST_F(PlotTest, ANewBoxSpansZeroToOneBothWays) {
  TPLPlotAxis* horz = Box->DefaultHorzAxis();
  EXPECT_EQ(horz->FStyle, pasBottom);
  EXPECT_EQ(Box->DefaultVertAxis()->FStyle, pasLeft);
  EXPECT_EQ(LabelsOf(horz), (std::vector<QString>{"0", "1"}));
  EXPECT_EQ(horz->FDivWidth, 1.0);
  // Grid: the lines at 0 and 1 of both axes, then the outline.
  Canvas.Drawn.clear();
  Box->Execute(gaDraw, Context);
  const TPLPlotGrid& g = Box->Grid();
  EXPECT_EQ(g.FLeft, 1000);  // left labels 8 x 100 and spacing 200
  EXPECT_EQ(g.FWidth, 3000 - 1000 - 400);
  const auto lines = Drawn(TDrawn::Line);
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0]->Points, (std::vector<QPoint>{{g.FLeft, g.FTop}, {g.FLeft, g.FTop + g.FHeight}}));
  EXPECT_EQ(lines[1]->Points[0].x(), g.FLeft + g.FWidth);
}

TEST_F(PlotTest, DivisionsAndLabels) {
  struct {
    double Start, Span, DivOrigin, DivWidth;
    std::vector<QString> Labels;
  } cases[] = {
      {0, 10, 0, 2, {"0", "2", "4", "6", "8", "10"}},
      {0, 10, 1, 2, {"1", "3", "5", "7", "9"}},
      // -0.3 + 3 x 0.1 is dust; 0.6 / 0.1 is just below 6, and the end keeps its label.
      {0, 0.3, -0.3, 0.1, {"0", "0.1", "0.2", "0.3"}},
      // Both ends: -1.2 / 0.4 and 1.2 / 0.4 come out just beside 3.
      {-1.2, 2.4, 0, 0.4, {"-1.2", "-0.8", "-0.4", "0", "0.4", "0.8", "1.2"}},
      // A span of 0 becomes 0.0001, so does the width: both ends, shown with four digits.
      {5, 0, 5, 0, {"5", "5"}},
  };
  for (const auto& c : cases) {
    TPLPlotAxis* axis = Box->DefaultHorzAxis();
    axis->FStartValue = c.Start;
    axis->FSpaceValue = c.Span;
    axis->FDivOrigin = c.DivOrigin;
    axis->FDivWidth = c.DivWidth;
    EXPECT_EQ(LabelsOf(axis), c.Labels) << c.Span << " " << c.DivOrigin;
  }
}

TEST(PlotAxisTest, LabelsCarryFourSignificantDigits) {
  struct {
    double Value;
    const char* Text;
  } cases[] = {{0.5, "0.5"}, {1234.56, "1235"}, {12346, "1.235E4"}, {0.123456, "0.1235"},
               {-2.5, "-2.5"}, {0.0001, "0.0001"}, {0.00001, "1E-5"}, {100, "100"}};
  for (const auto& c : cases) EXPECT_EQ(TPLPlotAxis::ValueString(c.Value), c.Text) << c.Value;
}

TEST_F(PlotTest, AxesNeedTheirLabelsAndStackOutward) {
  TPLPlotAxis* first = Box->DefaultVertAxis();
  first->FDigits = 10;  // needs 10 x 100 + 200
  Box->FLeftAxisSpace = 2000;
  Render();
  EXPECT_EQ(first->FOrigin.x(), 2000);
  EXPECT_EQ(Box->Grid().FLeft, 2000);

  TPLPlotAxis* second = Box->CreateAxis(pasLeft);
  Box->FLeftAxisSpace = 0;
  Render();
  EXPECT_EQ(first->FOrigin.x(), 1200);  // the first in the list is the outer one
  EXPECT_EQ(second->FOrigin.x(), 2200);
  EXPECT_EQ(Box->Grid().FLeft, 2200);
}

// The axis shows 0 to 10 in five divisions: a cursor counts and is drawn within that
// span, ends included, never left or right of it (where it would fall outside the grid).
TEST_F(PlotTest, OnlyCursorsWithinTheShownSpanAreVisibleAndDrawn) {
  TPLPlotAxis& time = *Box->DefaultHorzAxis();
  time.FStartValue = time.FDivOrigin = 0;
  time.FSpaceValue = 10;
  time.FDivWidth = 2;
  TPLPlotGrid& grid = Box->Grid();
  grid.FYCursor1.FShow = true;
  Render();
  const struct {
    double X;
    bool Visible;
  } cases[] = {{0, true}, {10, true}, {10 + 1e-12, true}, {5, true}, {-0.5, false}, {10.5, false}, {11.9, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.X);
    grid.FYCursor1.FXPosition = c.X;
    EXPECT_EQ(grid.CursorVisible(grid.FYCursor1), c.Visible);
    Canvas.Drawn.clear();
    grid.Execute(gaDraw, Context);
    const auto lines = Drawn(TDrawn::Line);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const TDrawn* d) { return d->Pen == Red; }), c.Visible);
  }
  grid.FYCursor1.FShow = false;
  grid.FYCursor1.FXPosition = 5;
  EXPECT_FALSE(grid.CursorVisible(grid.FYCursor1));
}

TEST_F(PlotTest, PointsNearAShownCursorAreMarkedInItsColour) {
  Box->FIncrTime = 0.001;
  TPLPlotGrid& grid = Box->Grid();
  grid.FYCursor1.FShow = true;
  grid.FYCursor1.FIndex = 0.5;
  grid.FYCursor2.FIndex = 0.5;  // hidden: never marks
  TSeries series{{{0.4, 0.5}, {0.500005, 0.5}, {0.50002, 0.5}, {0.6, 0.5}}};
  TPLPlotGraph* graph = Box->CreateGraph();
  graph->FColor = 0x00FF00;
  series.Attach(graph);
  for (TGraphMode mode : {pgmNormal, pgmNoDraw}) {
    graph->FMode = mode;
    Render();
    Canvas.Drawn.clear();
    graph->Execute(gaDraw, Context);
    const auto rects = Drawn(TDrawn::Rect);
    ASSERT_EQ(rects.size(), 1u) << mode;
    EXPECT_EQ(rects[0]->Pen, Red);
    const QPoint centre((rects[0]->Points[0] + rects[0]->Points[1]) / 2);
    EXPECT_EQ(centre, QPoint(Box->DefaultHorzAxis()->PcToLcX(0.500005), Box->DefaultVertAxis()->PcToLcY(0.5)));
    EXPECT_EQ(rects[0]->Points[1].x() - rects[0]->Points[0].x(), 200);
    EXPECT_EQ(Drawn(TDrawn::Polyline).empty(), mode == pgmNoDraw) << mode;
    EXPECT_EQ(Canvas.Pen().color(), QColor(0, 255, 0));  // the pen returned to the graph's colour
  }
}

// A plain line folds the many points of a pixel column into four; the one point among
// them that meets a cursor is marked all the same.
TEST_F(PlotTest, APointInACrowdedPixelColumnIsMarked) {
  Box->FIncrTime = 1e-7;
  constexpr int Count = 50000, Marked = 25001;
  TSeries series;
  for (int i = 0; i < Count; ++i) series.Points.push_back({i / (Count - 1.0), 0.5 + 0.3 * std::sin(i * 0.01)});
  Box->Grid().FYCursor2.FShow = true;
  Box->Grid().FYCursor2.FIndex = series.Points[Marked].first;
  TPLPlotGraph* graph = Box->CreateGraph();
  series.Attach(graph);
  Render();
  Canvas.Drawn.clear();
  graph->Execute(gaDraw, Context);
  const auto rects = Drawn(TDrawn::Rect);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ((rects[0]->Points[0] + rects[0]->Points[1]) / 2,
            QPoint(Box->DefaultHorzAxis()->PcToLcX(series.Points[Marked].first),
                   Box->DefaultVertAxis()->PcToLcY(series.Points[Marked].second)));
  EXPECT_EQ(rects[0]->Pen, Blue);
}

TEST_F(PlotTest, AGraphStopsWithoutDrawingTheStopPoint) {
  TPLPlotGraph* graph = Box->CreateGraph();
  TSeries series{{{0, 0}, {1, 1}}};
  series.Attach(graph);
  Render();
  graph->Execute(gaDraw, Context);
  ASSERT_EQ(Drawn(TDrawn::Polyline).size(), 1u);
  EXPECT_EQ(Drawn(TDrawn::Polyline)[0]->Points.size(), 2u);
  series.Points.clear();  // the first call stops: nothing at all
  Canvas.Drawn.clear();
  graph->Execute(gaDraw, Context);
  EXPECT_TRUE(Canvas.Drawn.empty());
  graph->FOnGetNext = nullptr;  // without both callbacks: nothing
  series.Points = {{0, 0}, {1, 1}};
  graph->Execute(gaDraw, Context);
  EXPECT_TRUE(Canvas.Drawn.empty());
}

TEST_F(PlotTest, DenseLinesKeepEachColumnsFirstExtremesAndLast) {
  TPLPlotGraph* graph = Box->CreateGraph();
  TSeries series;
  const int n = 8000;
  for (int i = 0; i < n; ++i)
    series.Points.push_back({i / double(n - 1), 0.5 + 0.45 * std::sin(i * 0.37) * std::cos(i * 0.011)});
  series.Attach(graph);
  Render();
  graph->Execute(gaDraw, Context);
  for (const TDrawn& d : Canvas.Drawn)
    for (std::size_t i = 1; i < d.Points.size(); ++i) EXPECT_GE(d.Points[i].x(), d.Points[i - 1].x());
  const std::vector<QPoint> path = DrawnPoints();
  // The range of every pixel column, from the points themselves.
  std::map<int, std::pair<int, int>> columns;
  for (const auto& [x, y] : series.Points) {
    const int dx = Box->DefaultHorzAxis()->PcToLcX(x), dy = Box->DefaultVertAxis()->PcToLcY(y);
    auto [it, added] = columns.try_emplace(dx, dy, dy);
    it->second.first = std::min(it->second.first, dy);
    it->second.second = std::max(it->second.second, dy);
  }
  std::map<int, std::pair<int, int>> drawn;
  for (std::size_t i = 0; i < path.size(); ++i) {
    auto [it, added] = drawn.try_emplace(path[i].x(), path[i].y(), path[i].y());
    it->second.first = std::min(it->second.first, path[i].y());
    it->second.second = std::max(it->second.second, path[i].y());
  }
  EXPECT_EQ(drawn, columns);
  std::size_t segments = 0;  // a polyline's and the separate lines
  for (const TDrawn& d : Canvas.Drawn)
    segments += d.Kind == TDrawn::Lines ? d.Points.size() / 2 : d.Points.size() - 1;
  EXPECT_LE(segments, 4 * columns.size());
  EXPECT_LT(segments, static_cast<std::size_t>(n) / 2);
}

// The way dense graphs were drawn before: one polyline through each pixel column's first
// point, its lowest and highest in the order they came, and its last.
std::vector<QPoint> FourPointsAColumn(const std::vector<QPoint>& Points) {
  std::vector<QPoint> path;
  const auto append = [&](QPoint P) {
    if (path.empty() || path.back() != P) path.push_back(P);
  };
  const auto byRow = [](QPoint A, QPoint B) { return A.y() < B.y(); };
  for (std::size_t first = 0, end = 0; first < Points.size(); first = end) {
    while (end < Points.size() && Points[end].x() == Points[first].x()) ++end;
    const auto low = std::min_element(Points.begin() + first, Points.begin() + end, byRow);
    const auto high = std::max_element(Points.begin() + first, Points.begin() + end, byRow);
    append(Points[first]);
    if (low->y() == high->y()) continue;
    append(*std::min(low, high));
    append(*std::max(low, high));
    append(Points[end - 1]);
  }
  return path;
}

std::map<int, std::pair<int, int>> ColumnRanges(const std::vector<QPoint>& Points);

// What the old polyline drew, as lines, with each pixel column of three points or more
// (a crowded one) drawn as the single line over its span in place of its inner lines,
// and without the line that comes in to it from the column before where that line lies
// within both columns' spans.
std::vector<QLine> OnceOverEachSpan(const std::vector<QPoint>& Points) {
  std::map<int, int> count;
  for (const QPoint& p : Points) ++count[p.x()];
  const auto ranges = ColumnRanges(Points);
  const auto within = [&](int X, int Y) { return ranges.at(X).first <= Y && Y <= ranges.at(X).second; };
  const std::vector<QPoint> path = FourPointsAColumn(Points);
  std::vector<QLine> lines;
  std::map<int, std::pair<int, int>> spans;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const QPoint from = path[i - 1], to = path[i];
    const int x = to.x();
    const bool crowded = count[x] >= 3 && ranges.at(x).first < ranges.at(x).second;
    const bool fromDrawn = i >= 2 || count[from.x()] >= 3;  // by a line before or its column's span
    if (x != from.x() && crowded && fromDrawn && std::abs(x - from.x()) == 1 && within(x, from.y()) &&
        within(from.x(), to.y()))
      continue;
    if (x != from.x() || count[x] < 3) {
      lines.emplace_back(from, to);
      continue;
    }
    auto [it, added] = spans.try_emplace(x, path[i].y(), path[i].y());
    it->second = {std::min({it->second.first, path[i].y(), path[i - 1].y()}),
                  std::max({it->second.second, path[i].y(), path[i - 1].y()})};
  }
  for (const auto& [x, span] : spans) lines.emplace_back(x, span.first, x, span.second);
  return lines;
}

// The topmost and bottommost inked row of every pixel column.
std::map<int, std::pair<int, int>> InkedRows(const QImage& Image) {
  std::map<int, std::pair<int, int>> rows;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) {
      if ((Image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) continue;
      auto [it, added] = rows.try_emplace(x, y, y);
      it->second.second = y;
    }
  return rows;
}

// A picture of crowded columns drawn as spans and the lines between shows what Before
// shows, the old way, but for single pixels at the ends of the lines between columns:
// Qt's thin pen ends a line otherwise than it joins two lines of a polyline, by a pixel
// at most. So every column's ink reaches as far up and down within a pixel, and at most
// one pixel in a thousand differs (as a line between columns that crosses a column's
// ink band can move it by a pixel at each end; the band's own pixels stay).
void ExpectDrawnAsBefore(const QImage& Ours, const QImage& Before, int Width = 0) {
  const auto ours = InkedRows(Ours), before = InkedRows(Before);
  ASSERT_EQ(ours.size(), before.size()) << Width;
  for (const auto& [x, rows] : before) {
    const auto it = ours.find(x);
    ASSERT_NE(it, ours.end()) << Width << " " << x;
    EXPECT_LE(std::abs(it->second.first - rows.first), 1) << Width << " " << x;
    EXPECT_LE(std::abs(it->second.second - rows.second), 1) << Width << " " << x;
  }
  int differ = 0;
  for (int y = 0; y < Ours.height(); ++y)
    for (int x = 0; x < Ours.width(); ++x) differ += Ours.pixel(x, y) != Before.pixel(x, y);
  EXPECT_LE(differ, InkCount(Before, Before.rect()) / 1000) << Width;
}

// A crowded pixel column is drawn as one line over its span and the line that comes in to
// its first point, where the old polyline went over the span up to three times; sparse
// stretches stay one polyline. Every column's ink reaches just as far up and down as the
// old picture's, and the few pixels that differ lie at a line's end, where Qt ends two
// lines otherwise than it joins them in a polyline.
TEST_F(PlotTest, CrowdedColumnsDrawTheirSpanOnceAndTheLinesBetween) {
  Context.SetPage(QPoint(3000, 4000), QPoint(0, 0), QPoint(3000, 4000));
  Context.SetView(QPoint(0, 0), QPoint(600, 800));
  Context.ComputeScale();
  constexpr int Channels = 3, Crowded = 4000, Sparse = 40;
  std::vector<TSeries> channels(Channels);
  std::vector<TPLPlotGraph*> graphs;
  unsigned noise = 12345;
  for (int g = 0; g < Channels; ++g) {
    // Noise over slow sines across four fifths of the width, then a few points apart.
    for (int i = 0; i < Crowded + Sparse; ++i) {
      noise = noise * 1103515245 + 12345;
      const double x = i < Crowded ? 0.8 * i / Crowded : 0.8 + 0.2 * (i - Crowded) / Sparse;
      channels[g].Points.push_back({x, 0.5 + 0.3 * std::sin(x * (g + 2) * 5) + ((noise >> 16) % 1000) / 1e4});
    }
    graphs.push_back(Box->CreateGraph());
    graphs.back()->FColor = 0x2020C0 + g * 0x406000;
    channels[g].Attach(graphs.back());
  }
  Render();
  std::vector<std::vector<QPoint>> devicePoints(Channels);
  for (int g = 0; g < Channels; ++g)
    for (const auto& [x, y] : channels[g].Points)
      devicePoints[g].emplace_back(Context.LcToDcX(Box->DefaultHorzAxis()->PcToLcX(x)),
                                   Context.LcToDcY(Box->DefaultVertAxis()->PcToLcY(y)));
  const auto byEnds = [](const QLine& A, const QLine& B) {
    return std::make_tuple(A.x1(), A.y1(), A.x2(), A.y2()) < std::make_tuple(B.x1(), B.y1(), B.x2(), B.y2());
  };
  for (const int width : {0, 5, 10, 40}) {  // pens of 0 (cosmetic), 1, 2 and 8 pixels
    QImage ours(600, 800, QImage::Format_RGB32), old(600, 800, QImage::Format_RGB32);
    ours.fill(Qt::white);
    old.fill(Qt::white);
    QPainter painter(&ours), oldPainter(&old);
    Canvas.Drawn.clear();
    Canvas.BeginDraw(&painter);
    for (int g = 0; g < Channels; ++g) {
      graphs[g]->FWidth = width;
      graphs[g]->Execute(gaDraw, Context);
      QPen pen(ColorToQColor(graphs[g]->FColor), Context.LsToDsX(width));
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
      oldPainter.setPen(pen);
      const std::vector<QPoint> path = FourPointsAColumn(devicePoints[g]);
      oldPainter.drawPolyline(path.data(), static_cast<int>(path.size()));
    }
    Canvas.EndDraw();
    painter.end();
    oldPainter.end();
    // The lines drawn, a polyline's as well as the separate ones, are those expected.
    ASSERT_EQ(Canvas.Drawn.size(), 2u * Channels) << width;  // per graph a polyline and the lines
    for (int g = 0; g < Channels; ++g) {
      std::vector<QLine> drawn, expected = OnceOverEachSpan(devicePoints[g]);
      for (const TDrawn& d : {Canvas.Drawn[2 * g], Canvas.Drawn[2 * g + 1]}) {
        const std::size_t step = d.Kind == TDrawn::Lines ? 2 : 1;
        for (std::size_t i = 0; i + 1 < d.Points.size(); i += step) drawn.emplace_back(d.Points[i], d.Points[i + 1]);
      }
      std::sort(drawn.begin(), drawn.end(), byEnds);
      std::sort(expected.begin(), expected.end(), byEnds);
      EXPECT_EQ(drawn, expected) << width << " " << g;
      EXPECT_LT(expected.size(), FourPointsAColumn(devicePoints[g]).size() * 2 / 3) << width;
    }
    ExpectDrawnAsBefore(ours, old, width);
  }
}

// A stretch of a point or two a pixel column (zoomed in) maps its points a batch at a
// time, a crowded one merges them unmapped: a curve that goes from one to the other and
// back, wherever the batches end, draws the lines every point would.
TEST_F(PlotTest, SparseAndCrowdedStretchesInTurnsDrawTheLinesOfEveryPoint) {
  Context.SetPage(QPoint(3000, 4000), QPoint(0, 0), QPoint(3000, 4000));
  Context.SetView(QPoint(0, 0), QPoint(600, 800));
  Context.ComputeScale();
  TSeries series;
  unsigned noise = 12345;
  double x = 0;
  for (int i = 0; x < 1; ++i) {
    noise = noise * 1103515245 + 12345;
    x += i % 98 < 37 ? 1.2 / 600 : 0.05 / 600;  // 37 points a column or so apart, then 61 in three
    series.Points.push_back({x, 0.5 + 0.3 * std::sin(x * 9) + ((noise >> 16) % 1000) / 1e4});
  }
  TPLPlotGraph* graph = Box->CreateGraph();
  Render();
  std::vector<QPoint> points;
  for (const auto& [px, py] : series.Points)
    points.emplace_back(Context.LcToDcX(Box->DefaultHorzAxis()->PcToLcX(px)),
                        Context.LcToDcY(Box->DefaultVertAxis()->PcToLcY(py)));
  std::vector<QLine> expected = OnceOverEachSpan(points);
  const auto byEnds = [](const QLine& A, const QLine& B) {
    return std::make_tuple(A.x1(), A.y1(), A.x2(), A.y2()) < std::make_tuple(B.x1(), B.y1(), B.x2(), B.y2());
  };
  std::sort(expected.begin(), expected.end(), byEnds);
  for (const int blockSize : {1, 5, 7, 256}) {
    graph->FOnGetBlock = [&](TPLPlotGraph*, std::size_t First, double* X, double* Y, int Count) {
      return series.Block(First, std::min({series.Points.size(), First + blockSize, First + Count}), X, Y);
    };
    Canvas.Drawn.clear();
    graph->Execute(gaDraw, Context);
    std::vector<QLine> drawn;
    for (const TDrawn& d : Canvas.Drawn) {
      const std::size_t step = d.Kind == TDrawn::Lines ? 2 : 1;
      for (std::size_t i = 0; i + 1 < d.Points.size(); i += step) drawn.emplace_back(d.Points[i], d.Points[i + 1]);
    }
    std::sort(drawn.begin(), drawn.end(), byEnds);
    EXPECT_EQ(drawn, expected) << blockSize;
  }
}

// A lone first point, whose line goes on into a crowded column within its span, is drawn
// by that line alone.
TEST_F(PlotTest, ALoneFirstPointBeforeACrowdedColumnIsDrawn) {
  TPLPlotGraph* graph = Box->CreateGraph();
  TPLPlotAxis& horz = *Box->DefaultHorzAxis();
  Render();
  double next = 0.5;
  while (horz.PcToLcX(next) == horz.PcToLcX(0.5) && next < 1) next += 1e-6;
  TSeries series{{{0.5, 0.5}, {next, 0.5}, {next, 0.3}, {next, 0.7}, {next, 0.5}}};
  series.Attach(graph);
  graph->Execute(gaDraw, Context);
  const QPoint lone(horz.PcToLcX(0.5), Box->DefaultVertAxis()->PcToLcY(0.5));
  const std::vector<QPoint> drawn = DrawnPoints();
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), lone), drawn.end());
}

// The pixel column of each point, with the lowest and highest pixel row its points reach.
std::map<int, std::pair<int, int>> ColumnRanges(const std::vector<QPoint>& Points) {
  std::map<int, std::pair<int, int>> columns;
  for (const QPoint& p : Points) {
    auto [it, added] = columns.try_emplace(p.x(), p.y(), p.y());
    it->second.first = std::min(it->second.first, p.y());
    it->second.second = std::max(it->second.second, p.y());
  }
  return columns;
}

// A point that falls into the open pixel column joins it unmapped, by its x value alone:
// whatever the axes' directions, the device scale, the order of the x values or values
// off the axes, every column still spans exactly its own points' pixels.
TEST_F(PlotTest, DenseColumnsHoldExactlyTheirPointsWhateverTheMapping) {
  const struct {
    const char* what;
    double xSpan, ySpan;  // a negative span reverses the axis
    int viewWidth;        // device units the 3000 x 4000 page maps onto
    bool backAndForth, oddValues;
  } cases[] = {
      {"plain, scale 1", 1, 1, 3000, false, false},
      {"screen scale", 1, 1, 114, false, false},
      {"reversed axes", -1, -1, 114, false, false},
      {"x back and forth", 1, 1, 114, true, false},
      {"values off the axes and NaN", 1, 1, 114, false, true},
  };
  for (const auto& c : cases) {
    Box = TRef<TPLPlotBox>(new TPLPlotBox);
    Box->FWidth = 3000;
    Box->FHeight = 4000;
    Box->DefaultHorzAxis()->FStartValue = c.xSpan < 0 ? 1 : 0;
    Box->DefaultHorzAxis()->FSpaceValue = c.xSpan;
    Box->DefaultVertAxis()->FStartValue = c.ySpan < 0 ? 1 : 0;
    Box->DefaultVertAxis()->FSpaceValue = c.ySpan;
    Context.SetPage(QPoint(3000, 4000), QPoint(0, 0), QPoint(3000, 4000));
    Context.SetView(QPoint(0, 0), QPoint(c.viewWidth, c.viewWidth * 4 / 3));
    Context.ComputeScale();
    TPLPlotGraph* graph = Box->CreateGraph();
    TSeries series;
    const int n = 6000;
    for (int i = 0; i < n; ++i) {
      double x = i / double(n - 1);
      if (c.backAndForth && i % 50 >= 40) x -= 0.004;
      double y = 0.5 + 0.45 * std::sin(i * 0.37) * std::cos(i * 0.011);
      if (c.oddValues && i % 97 == 0) y = i % 2 ? 3.0 : std::nan("");
      if (c.oddValues && i % 89 == 0) y = -std::numeric_limits<double>::infinity();
      series.Points.push_back({x, y});
    }
    series.Attach(graph);
    Render();
    Canvas.Drawn.clear();
    graph->Execute(gaDraw, Context);
    const std::vector<QPoint> drawn = DrawnPoints();
    std::vector<QPoint> points;
    for (const auto& [x, y] : series.Points)
      points.emplace_back(Context.LcToDcX(Box->DefaultHorzAxis()->PcToLcX(x)),
                          Context.LcToDcY(Box->DefaultVertAxis()->PcToLcY(y)));
    const auto columns = ColumnRanges(points);
    EXPECT_EQ(ColumnRanges(drawn), columns) << c.what;
    if (!c.backAndForth) {
      EXPECT_LE(drawn.size(), 4 * columns.size()) << c.what;
    }
  }
}

// An owner with arrays hands its points over a block at a time; whatever the blocks'
// sizes, the graph draws what the point callbacks draw, a pen change in a block's call
// included, and a first call that gives nothing draws nothing.
TEST_F(PlotTest, BlocksDrawWhatThePointCallbacksDraw) {
  TPLPlotGraph* graph = Box->CreateGraph();
  TSeries series;
  for (int i = 0; i < 3000; ++i) series.Points.push_back({i / 2999.0, 0.5 + 0.4 * std::sin(i * 0.02)});
  for (int i = 1; i <= 20; ++i) series.Points.push_back({1 + i * 0.05, 0.5});  // sparse, off the axis
  const std::size_t recolourAt = 1000;
  series.OnPoint = [&](TPLPlotGraph* G, std::size_t I) {
    if (I == recolourAt) G->SetColor(0xFF0000);
  };
  series.Attach(graph);
  Render();
  graph->FColor = clBlack;
  graph->Execute(gaDraw, Context);
  const std::vector<TDrawn> byPoint = Canvas.Drawn;
  ASSERT_EQ(byPoint.size(), 2u);
  for (const int blockSize : {1, 7, 256}) {
    graph->FColor = clBlack;
    graph->FOnGetBlock = [&](TPLPlotGraph* G, std::size_t First, double* X, double* Y, int Count) {
      std::size_t end = std::min({series.Points.size(), First + blockSize, First + Count});
      // A block ends before the change; the one that begins there is drawn with the new pen.
      if (First < recolourAt && recolourAt < end) end = recolourAt;
      if (First == recolourAt) G->SetColor(0xFF0000);
      return series.Block(First, end, X, Y);
    };
    Canvas.Drawn.clear();
    graph->Execute(gaDraw, Context);
    ASSERT_EQ(Canvas.Drawn.size(), byPoint.size()) << blockSize;
    for (std::size_t i = 0; i < byPoint.size(); ++i) {
      EXPECT_EQ(Canvas.Drawn[i].Pen, byPoint[i].Pen) << blockSize;
      EXPECT_EQ(Canvas.Drawn[i].Points, byPoint[i].Points) << blockSize;
    }
  }
  graph->FOnGetBlock = [](TPLPlotGraph*, std::size_t, double*, double*, int) { return 0; };
  Canvas.Drawn.clear();
  graph->Execute(gaDraw, Context);
  EXPECT_TRUE(Canvas.Drawn.empty());
}

TEST_F(PlotTest, DenseLinesCoverTheSamePixelsAsEveryPointJoined) {
  TPLPlotGraph* graph = Box->CreateGraph();
  TSeries series;
  for (int i = 0; i < 20000; ++i)
    series.Points.push_back({i / 19999.0, 0.5 + 0.4 * std::sin(i * 0.05) + 0.05 * std::sin(i * 1.3)});
  series.Attach(graph);
  Render();
  QImage ours(3000, 4000, QImage::Format_RGB32), joined(3000, 4000, QImage::Format_RGB32);
  ours.fill(Qt::white);
  joined.fill(Qt::white);
  {
    QPainter p(&ours);
    TPLCanvas canvas;
    Context.SetCanvas(&canvas);
    canvas.BeginDraw(&p);
    graph->Execute(gaDraw, Context);
    canvas.EndDraw();
    Context.SetCanvas(&Canvas);
  }
  {
    QPainter p(&joined);
    p.setPen(QPen(Qt::black, 0));
    std::vector<QPoint> all;
    for (const auto& [x, y] : series.Points)
      all.emplace_back(Box->DefaultHorzAxis()->PcToLcX(x), Box->DefaultVertAxis()->PcToLcY(y));
    p.drawPolyline(all.data(), static_cast<int>(all.size()));
  }
  EXPECT_GT(InkCount(ours, ours.rect()), 1000);
  ExpectDrawnAsBefore(ours, joined);
}

TEST_F(PlotTest, DotsComeOncePerPixelAndDotLinesDrawBoth) {
  TPLPlotGraph* graph = Box->CreateGraph();
  TSeries series{
      {{0.1, 0.1}, {0.1, 0.1}, {0.1000001, 0.1}, {0.5, 0.5}, {0.5, 0.5}, {7, 7}}};  // the last lies far outside
  series.Attach(graph);
  graph->FMode = pgmDrawDot;
  Render();
  graph->Execute(gaDraw, Context);
  EXPECT_EQ(Canvas.Count(TDrawn::Rect), 2);
  EXPECT_EQ(Canvas.Count(TDrawn::Polyline), 0);
  const auto rect = Drawn(TDrawn::Rect)[0];
  EXPECT_EQ(rect->Points[1] - rect->Points[0], QPoint(150, 150));
  graph->FMode = pgmDrawDotLine;
  Canvas.Drawn.clear();
  graph->Execute(gaDraw, Context);
  EXPECT_EQ(Canvas.Count(TDrawn::Rect), 2);
  EXPECT_EQ(Canvas.Count(TDrawn::Polyline), 1);
}

TEST_F(PlotTest, ACallbackMayRecolourTheRestOfTheCurve) {
  TPLPlotGraph* graph = Box->CreateGraph();
  TSeries series{{{0, 0}, {0.25, 1}, {0.5, 0}, {0.75, 1}, {1, 0}}};
  series.OnPoint = [](TPLPlotGraph* G, std::size_t I) {
    if (I == 2) G->SetColor(0xFF0000);
  };
  series.Attach(graph);
  Render();
  graph->Execute(gaDraw, Context);
  const auto lines = Drawn(TDrawn::Polyline);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->Pen, QColor(Qt::black));
  EXPECT_EQ(lines[1]->Pen, Blue);
  EXPECT_EQ(lines[0]->Points.back(), lines[1]->Points.front());
  EXPECT_EQ(lines[1]->Points.size(), 4u);
  EXPECT_EQ(graph->CurrentDrawContext, nullptr);
}

// Points are gathered in batches: a mark and then a pen change far into the curve, in one
// batch, still split it exactly where they come, each piece in its pen, and the pieces join.
TEST_F(PlotTest, MarksAndPenChangesSplitALongCurveInPlace) {
  Box->FIncrTime = 0.001;
  Box->Grid().FYCursor1.FShow = true;
  Box->Grid().FYCursor1.FIndex = 280 / 999.0;
  TPLPlotGraph* graph = Box->CreateGraph();
  TSeries series;
  for (int i = 0; i < 1000; ++i) series.Points.push_back({i / 999.0, 0.5 + 0.3 * std::sin(i * 0.1)});
  series.OnPoint = [](TPLPlotGraph* G, std::size_t I) {
    if (I == 300) G->SetColor(0xFF0000);
  };
  series.Attach(graph);
  Render();
  graph->Execute(gaDraw, Context);
  const auto point = [&](int I) {
    return QPoint(Box->DefaultHorzAxis()->PcToLcX(series.Points[I].first),
                  Box->DefaultVertAxis()->PcToLcY(series.Points[I].second));
  };
  struct {
    TDrawn::TKind Kind;
    QColor Pen;
    int From, To;  // the polyline's first and last point; a mark's centre in From
  } expected[] = {{TDrawn::Polyline, Qt::black, 0, 279},
                  {TDrawn::Rect, Red, 280, 280},
                  {TDrawn::Polyline, Qt::black, 279, 299},
                  {TDrawn::Polyline, Blue, 299, 999}};
  ASSERT_EQ(Canvas.Drawn.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const TDrawn& d = Canvas.Drawn[i];
    EXPECT_EQ(d.Kind, expected[i].Kind) << i;
    EXPECT_EQ(d.Pen, expected[i].Pen) << i;
    if (d.Kind == TDrawn::Rect) {
      EXPECT_EQ((d.Points[0] + d.Points[1]) / 2, point(expected[i].From));
    } else {
      EXPECT_EQ(d.Points.front(), point(expected[i].From)) << i;
      EXPECT_EQ(d.Points.back(), point(expected[i].To)) << i;
    }
  }
}

TEST_F(PlotTest, ABoxInADocumentWithOnePenIsRefusedAtRender) {
  Doc->FPens->Delete(1);
  Doc->GetBodyTextBox()->AddFrame(Box.get());
  EXPECT_THROW(Context.Render(), EPLError);
}

TEST_F(PlotTest, AnAxisWithEndlessDivisionsIsAnError) {
  Box->DefaultHorzAxis()->FSpaceValue = 1e9;
  Box->DefaultHorzAxis()->FDivWidth = 1e-3;
  EXPECT_THROW(Render(), EPLError);
}
