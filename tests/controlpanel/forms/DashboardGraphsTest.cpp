// The dashboard's drawing on a recording canvas: the scale of a flat window, the axis
// labels, the clock labels' step, the value line's trimming at the plot's left edge, the
// temperature gauges' colours and the missing-variable message.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "RuntimeTestUtil.h"
#include "controlpanel/forms/DashCanvas.h"
#include "controlpanel/forms/DashboardGraphs.h"

using namespace vt;

namespace {

const QSizeF Frame(1800, 1000);

class DashboardGraphsTest : public ::testing::Test {
 protected:
  // The fonts need the application before the graph is made: the first member makes it.
  QCoreApplication& App = TestApp();
  TRecordingCanvas Canvas;
  TDrawDashGraph Graph;
};

TEST_F(DashboardGraphsTest, AFlatWindowGetsTheSmallestStep) {
  Graph.CalcDataRatio(12.345f, 12.345f);
  EXPECT_DOUBLE_EQ(Graph.IncVal, 0.01);
  EXPECT_NEAR(Graph.StartVal, 12.34, 1e-9);  // 12.337 to two decimals
  EXPECT_DOUBLE_EQ(Graph.YDataRatio, 740 / (10 * 0.01));
  // A window of 0 to 100: a step of 11.01, the plot spanning more than 1.1 times the range.
  Graph.CalcDataRatio(0, 100);
  EXPECT_NEAR(Graph.IncVal, 11.01, 1e-9);
  EXPECT_NEAR(Graph.StartVal, -5.5, 1e-9);  // half of 11.01 to two decimals, ties to even
  EXPECT_GT(Graph.GridRow * Graph.IncVal, 110);
  // An empty window (no extremes) scales a flat line at 0 instead of "nan" labels.
  Graph.CalcDataRatio(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN());
  EXPECT_DOUBLE_EQ(Graph.IncVal, 0.01);
  Graph.DrawGraphStatic(Canvas, Frame);
  for (const auto& text : Canvas.Log().Texts) EXPECT_FALSE(text.Text.contains("nan")) << text.Text.toStdString();
}

TEST_F(DashboardGraphsTest, AxisLabelsByTheirIntegerDigits) {
  const std::pair<double, const char*> cases[] = {{-5, "-5.00"},  {999.99, "999.99"}, {1000, "1000"},
                                                  {99999, "99999"}, {250000, "250k"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(AxisLabelText(value).toStdString(), text) << value;
  // The recorded labels: unit, title, eleven axis values from the bottom up.
  Graph.CalcDataRatio(-5, -5);
  Graph.DrawGraphStatic(Canvas, Frame);
  const auto* bottom = Canvas.FindText("-5.01");
  ASSERT_NE(bottom, nullptr);
  EXPECT_NEAR(bottom->Y, 1000 - (120 + 40), 1e-9);
  ASSERT_NE(Canvas.FindText("Position"), nullptr);
  ASSERT_NE(Canvas.FindText("mm"), nullptr);
  EXPECT_NE(Canvas.FindText("Current window:"), nullptr);
}

TEST_F(DashboardGraphsTest, ClockLabelsStepByTheWindow) {
  const QDateTime now(QDate(2026, 1, 2), QTime(0, 0, 3));
  Graph.WallNow = [now] { return now; };
  Graph.TimeWindow = 10000;
  // The clock labels are the static layer's last texts.
  const auto clock = [&] {
    Canvas.Clear();
    Graph.DrawGraphStatic(Canvas, Frame);
    QStringList labels;
    for (const auto& text : Canvas.Log().Texts) labels << text.Text;
    return labels.mid(labels.size() - 7);
  };
  EXPECT_EQ(clock(), QStringList({"00:00:03", "00:00:01", "23:59:59", "23:59:57", "23:59:55", "23:59:53", "23:59:51"}));
  Graph.TimeWindow = 300000;
  EXPECT_EQ(clock()[1], "23:59:13");
}

TEST_F(DashboardGraphsTest, TheLineDropsSamplesAtTheLeftEdge) {
  Graph.Now = [] { return 1000000.0; };
  Graph.TimeWindow = 10000;
  Graph.CalcDataRatio(0, 10);
  // At x = 180 exactly, just inside, in the middle, newest.
  TGraphValueList values{{990000, 1}, {990001, 2}, {995000, 3}, {1000000, 4}};
  Graph.DrawGraphDynamic(Canvas, Frame, values);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values.front().Value, 2);
  ASSERT_EQ(Canvas.Log().Paths.size(), 1u);
  const QPainterPath& path = Canvas.Log().Paths[0].Path;
  ASSERT_EQ(path.elementCount(), 3);
  EXPECT_GT(path.elementAt(0).x, 180);
  EXPECT_DOUBLE_EQ(path.elementAt(2).x, 1620);
  EXPECT_DOUBLE_EQ(path.elementAt(1).x, 900);
  // The value 4 lies 4 - StartVal above the plot's bottom.
  EXPECT_NEAR(path.elementAt(2).y, 1000 - (170 + (4 - Graph.StartVal) * Graph.YDataRatio), 1e-9);
  // The pen: 5 units wide where that is two pixels or more, else one pixel.
  EXPECT_EQ(Canvas.Log().Paths[0].Pen.widthF(), 5);
  EXPECT_FALSE(Canvas.Log().Paths[0].Pen.isCosmetic());
  Graph.DrawGraphDynamic(Canvas, QSizeF(540, 300), values);
  EXPECT_EQ(Canvas.Log().Paths[1].Pen.widthF(), 1);
  EXPECT_TRUE(Canvas.Log().Paths[1].Pen.isCosmetic());
}

TEST_F(DashboardGraphsTest, TheMissingMessageNamesTheGraph) {
  Graph.NameOfGraph = "Velocity";
  Graph.DrawUPIDMissingLabel(Canvas, Frame, "");
  Graph.DrawUPIDMissingLabel(Canvas, Frame, "Temperature");
  ASSERT_EQ(Canvas.Log().Texts.size(), 2u);
  EXPECT_EQ(Canvas.Log().Texts[0].Text, "Missing UPID for Velocity graph");
  EXPECT_EQ(Canvas.Log().Texts[1].Text, "Missing UPID for Temperature graph");
}

// The gauges' arcs and boxes for one set of temperatures.
struct TGaugeCase {
  const char* Name;
  float Coil, CoilMax, CoilAvg;
  QRgb Track, Range, Box, Text;
  bool MeanTick;
};

TEST_F(DashboardGraphsTest, GaugesColourByThresholds) {
  // Coil: warning 100, error 120, margin 20, full scale 140.
  const TGaugeCase cases[] = {
      {"cold", -1, 0, 0, TDrawDashGraph::IceBlue, 0, TDrawDashGraph::Hollow, TDrawDashGraph::IceBlue, false},
      {"overrange", 141, 141, 50, TDrawDashGraph::Red, 0, TDrawDashGraph::Red, TDrawDashGraph::Red, false},
      {"maximum at warning", 50, 100, 40, TDrawDashGraph::Gray, TDrawDashGraph::Yellow, TDrawDashGraph::Yellow,
       TDrawDashGraph::DarkGreen, true},
      {"normal", 50, 60, 45, TDrawDashGraph::Gray, TDrawDashGraph::Green, TDrawDashGraph::Hollow,
       TDrawDashGraph::DarkGreen, true},
      {"mean below zero", 50, 60, -3, TDrawDashGraph::Gray, TDrawDashGraph::Green, TDrawDashGraph::Hollow,
       TDrawDashGraph::DarkGreen, false},
  };
  for (const TGaugeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Canvas.Clear();
    TGraphTemps temps;
    temps.MotCoil = c.Coil;
    temps.MotCoilMin = 0;
    temps.MotCoilMax = c.CoilMax;
    temps.MotCoilAvg = c.CoilAvg;
    temps.MotCoilWarn = 100;
    temps.MotCoilError = 120;
    temps.DrivePcbWarn = temps.DriveCpuWarn = 80;
    temps.DrivePcbError = temps.DriveCpuError = 95;
    Graph.DrawDonutPanel(Canvas, Frame, &temps);
    // The coil gauge's arcs come first: three of the scale ring, then its inner ones.
    std::vector<TRecordingCanvas::TArc> coil;
    for (const auto& arc : Canvas.Log().Arcs)
      if (arc.Oval.left() < 600) coil.push_back(arc);
    ASSERT_GE(coil.size(), 4u);
    EXPECT_EQ(coil[0].Color.rgba(), TDrawDashGraph::Red);
    EXPECT_DOUBLE_EQ(coil[0].Start, -45);
    EXPECT_NEAR(coil[2].Start + coil[2].Sweep, 225, 1e-9);  // green ends at 225
    EXPECT_EQ(coil[3].Color.rgba(), c.Track);
    EXPECT_DOUBLE_EQ(coil[3].Sweep, -270);
    const bool inRange = c.Range != 0;
    ASSERT_EQ(coil.size(), inRange ? (c.MeanTick ? 7u : 6u) : 4u);
    if (inRange) { EXPECT_EQ(coil[4].Color.rgba(), c.Range); }
    if (c.MeanTick) { EXPECT_EQ(coil[6].Color.rgba(), TDrawDashGraph::Black); }
    EXPECT_EQ(Canvas.Log().Boxes[0].Color.rgba(), c.Box);
    const auto* value = Canvas.FindText(QString::number(c.Coil, 'f', 1) + QString::fromUtf8("°C"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->Color.rgba(), c.Text);
  }
}

// A time graph's box above the gauge panel's, each at a whole-pixel offset so that their
// kept layers are copied.
QImage Boxes(TDrawDashGraph& Graph, const TGraphTemps& Temps) {
  QImage image(600, 668, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  TPainterCanvas canvas(painter);
  Graph.DrawGraphStatic(canvas, QSizeF(600, 334));
  painter.translate(0, 334);
  Graph.DrawDonutPanel(canvas, QSizeF(600, 334), &Temps);
  return image;
}

TEST_F(DashboardGraphsTest, KeptLayersFollowTheScaleTheThresholdsAndTheClock) {
  TGraphTemps temps;
  temps.MotCoil = 50, temps.MotCoilMax = 60, temps.MotCoilAvg = 45, temps.MotCoilWarn = 100, temps.MotCoilError = 120;
  temps.DrivePcbWarn = temps.DriveCpuWarn = 80;
  temps.DrivePcbError = temps.DriveCpuError = 95;
  QDateTime wall(QDate(2026, 1, 2), QTime(0, 0, 3));
  const auto clock = [&wall] { return wall; };
  Graph.WallNow = clock;
  Graph.CalcDataRatio(0, 10);
  const QImage first = Boxes(Graph, temps);
  EXPECT_EQ(Boxes(Graph, temps), first);
  // A new scale once the owner marks the layers stale; new thresholds and a new range at once.
  Graph.CalcDataRatio(0, 500);
  Graph.InvalidateStatic();
  temps.MotCoilWarn = 55;
  temps.MotCoilMax = 70;
  const QImage kept = Boxes(Graph, temps);
  TDrawDashGraph fresh;
  fresh.WallNow = clock;
  fresh.CalcDataRatio(0, 500);
  EXPECT_NE(kept, first);
  EXPECT_EQ(kept, Boxes(fresh, temps));
  // Thresholds alone, with nothing marked stale.
  temps.DrivePcbError = 110;
  TDrawDashGraph other;
  other.WallNow = clock;
  other.CalcDataRatio(0, 500);
  EXPECT_EQ(Boxes(Graph, temps), Boxes(other, temps));
  // The clock's next second, with nothing marked stale.
  wall = wall.addSecs(1);
  TDrawDashGraph later;
  later.WallNow = clock;
  later.CalcDataRatio(0, 500);
  EXPECT_EQ(Boxes(Graph, temps), Boxes(later, temps));
}

// Texts drawn from their kept shapes, the second time from the cache, land on the pixels
// the painter's own text drawing gives, in the graphs' fonts at the boxes' scales.
TEST_F(DashboardGraphsTest, KeptTextsDrawAsThePainterDrawsThem) {
  const QStringList texts = {"Min:", "12.34", "Since 12:00:07:", QString::fromUtf8("-3.5°C"), "Avarage", "W"};
  // The graphs' fonts: unhinted, of pixel sizes.
  const auto font = [](int Size, bool Bold) {
    QFont f = QApplication::font();
    f.setPixelSize(Size);
    f.setBold(Bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
  };
  const QFont fonts[] = {font(40, false), font(28, false), font(52, true)};
  struct TCase {
    double Sx, Sy, X, Y;
  } cases[] = {{1, 1, 10, 60}, {600 / 1800.0, 334 / 1000.0, 655, 938}, {0.3337, 0.3341, 103.7, 455.5},
               {1.25, 1.25, 20.015625, 80.25}, {0.5, 0.5, 33.3, 120.3}};
  for (const TCase& c : cases)
    for (const QFont& f : fonts) {
      const auto draw = [&](bool Canvas) {
        QImage image(700, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(7, 3);
        painter.scale(c.Sx, c.Sy);
        TPainterCanvas canvas(painter);
        for (int i = 0; i < texts.size(); ++i) {
          const QPointF at(c.X + 37 * i, c.Y / 2 + 20 * i);
          if (Canvas) {
            canvas.DrawText(at.x(), at.y(), texts[i], f, Qt::darkBlue);
          } else {
            painter.setFont(f);
            painter.setPen(Qt::darkBlue);
            painter.drawText(at, texts[i]);
          }
        }
        return image;
      };
      const QImage expected = draw(false);
      EXPECT_EQ(draw(true), expected) << c.Sx << " " << c.X << " " << c.Y << " " << f.pixelSize();
      EXPECT_EQ(draw(true), expected) << "kept: " << c.Sx << " " << c.X << " " << c.Y << " " << f.pixelSize();
    }
}

}  // namespace
