// Plot boxes: axis layout and labels, the grid's cursors, and graphs (modes, cursor
// marks, the per-column drawing of dense data), on the fixed-metrics canvas at scale 1.
#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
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
  const auto lines = Drawn(TDrawn::Polyline);
  ASSERT_EQ(lines.size(), 1u);
  const std::vector<QPoint>& path = lines[0]->Points;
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
    if (i > 0) {
      EXPECT_GE(path[i].x(), path[i - 1].x());
    }
    auto [it, added] = drawn.try_emplace(path[i].x(), path[i].y(), path[i].y());
    it->second.first = std::min(it->second.first, path[i].y());
    it->second.second = std::max(it->second.second, path[i].y());
  }
  EXPECT_EQ(drawn, columns);
  EXPECT_LE(path.size(), 4 * columns.size());
  EXPECT_LT(path.size(), static_cast<std::size_t>(n) / 2);
}

// Each pixel column of a dense line is drawn as its first point, its lowest and highest
// in the order they first came, and its last, whichever way the column's points run.
TEST_F(PlotTest, DenseColumnsDrawTheirExtremesInTheOrderTheyCame) {
  TPLPlotGraph* graph = Box->CreateGraph();
  TSeries series;
  const int n = 30000;  // ten points a column
  for (int i = 0; i < n; ++i) series.Points.push_back({i / double(n - 1), (i * 7919 % 37 + 1) / 40.0});
  series.Attach(graph);
  Render();
  graph->Execute(gaDraw, Context);
  const auto lines = Drawn(TDrawn::Polyline);
  ASSERT_EQ(lines.size(), 1u);
  std::vector<QPoint> expected;
  const auto append = [&](QPoint P) {
    if (expected.empty() || expected.back() != P) expected.push_back(P);
  };
  std::vector<QPoint> column;
  const auto close = [&] {
    const auto byRow = [](QPoint A, QPoint B) { return A.y() < B.y(); };
    const auto low = std::min_element(column.begin(), column.end(), byRow);
    const auto high = std::max_element(column.begin(), column.end(), byRow);
    append(column.front());
    if (low->y() != high->y()) {
      append(*std::min(low, high));
      append(*std::max(low, high));
      append(column.back());
    }
    column.clear();
  };
  for (const auto& [x, y] : series.Points) {
    const QPoint p(Context.LcToDcX(Box->DefaultHorzAxis()->PcToLcX(x)),
                   Context.LcToDcY(Box->DefaultVertAxis()->PcToLcY(y)));
    if (!column.empty() && column.front().x() != p.x()) close();
    column.push_back(p);
  }
  close();
  EXPECT_EQ(lines[0]->Points, expected);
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
    const auto lines = Drawn(TDrawn::Polyline);
    ASSERT_EQ(lines.size(), 1u) << c.what;
    std::vector<QPoint> points;
    for (const auto& [x, y] : series.Points)
      points.emplace_back(Context.LcToDcX(Box->DefaultHorzAxis()->PcToLcX(x)),
                          Context.LcToDcY(Box->DefaultVertAxis()->PcToLcY(y)));
    const auto columns = ColumnRanges(points);
    EXPECT_EQ(ColumnRanges(lines[0]->Points), columns) << c.what;
    if (!c.backAndForth) {
      EXPECT_LE(lines[0]->Points.size(), 4 * columns.size()) << c.what;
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
      for (std::size_t i = First; i < end; ++i) {
        X[i - First] = series.Points[i].first;
        Y[i - First] = series.Points[i].second;
      }
      return static_cast<int>(end - std::min(First, end));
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
  for (int i = 0; i < 20000; ++i) series.Points.push_back({i / 19999.0, 0.5 + 0.4 * std::sin(i * 0.05) + 0.05 * std::sin(i * 1.3)});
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
  int differ = 0;
  for (int y = 0; y < ours.height(); ++y)
    for (int x = 0; x < ours.width(); ++x) differ += ours.pixel(x, y) != joined.pixel(x, y);
  EXPECT_EQ(differ, 0);
}

TEST_F(PlotTest, DotsComeOncePerPixelAndDotLinesDrawBoth) {
  TPLPlotGraph* graph = Box->CreateGraph();
  TSeries series{{{0.1, 0.1}, {0.1, 0.1}, {0.1000001, 0.1}, {0.5, 0.5}, {0.5, 0.5}, {7, 7}}};  // the last lies far outside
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
