// The chart control and the curve graph window offscreen: the layout of a narrow
// control, the graph slots, the fit of the Y axes, a view past the curve's end, a
// vertical pan of both Y axes, a curve of one setpoint, a curve freed while shown.
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>

#include "CurveWindowsFixture.h"
#include "Screenshots.h"
#include "curves/forms/CurveViewForm.h"
#include "curves/forms/Graph10.h"
#include "platform/Exceptions.h"

namespace {

using namespace vt;

class CurveGraphTest : public CurveWindowsFixture {
 protected:
  // The graph window on Curve, shown and fitted.
  TCurveViewForm& Graph(TCurve* Curve, const TCurveService& Service) {
    TCurveViewForm& graph = *CurveViewForm();
    graph.SetCurve(Curve);
    graph.show();
    graph.FitViewExecute();
    QApplication::processEvents();
    return graph;
  }
  static int RedPixels(TCurveViewForm& Graph) {
    QImage image(Graph.GraphControl->Diagram->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    Graph.GraphControl->Diagram->render(&image);
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == QColor(255, 0, 0)) ++red;
    return red;
  }
};

TEST_F(CurveGraphTest, ANarrowChartKeepsOneDivisionAndFourSlots) {
  TGraphControl chart(nullptr);
  chart.resize(10, 10);
  chart.Resize();
  EXPECT_EQ(chart.DivCountX(), 1);
  EXPECT_EQ(chart.DivCountY(), 1);
  EXPECT_EQ(chart.GraphX, chart.DivPixX);
  EXPECT_EQ(chart.XLabels.Count(), 2);
  TGraphObject graph;
  chart.SetGraph(4, &graph);
  for (int slot : {0, 5}) {
    try {
      chart.SetGraph(slot, &graph);
      ADD_FAILURE() << slot;
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), "Index Error");
    }
  }
  // No digits: no labels.
  chart.SetLabDigitsY2(0);
  EXPECT_EQ(chart.Y2Labels.Count(), 0);
}

TEST_F(CurveGraphTest, TheFitPlacesTheCurveInTheMiddleOfItsRange) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  TCurveViewForm& graph = Graph(nullptr, *service);
  const int n = graph.GraphControl->DivCountY();
  ASSERT_GT(n, 2);
  const double range = 100.0;  // millimetres of the steep case, more than n
  const struct {
    const char* Kind;
    std::vector<std::int32_t> Raw;  // 0.1 µm
    double Division, Origin;
  } cases[] = {
      {"all 0", {0, 0, 0}, 1, -std::trunc(n / 2.0)},
      {"all 0.5", {5000, 5000}, 0.5, 0.5 - n / 2.0 * 0.5},
      {"range above n", {0, 1000000}, std::trunc(range / n * 1.1) + 1, -5},
      {"range within n", {0, 10000}, 1.0 / n * 1.1, -0.05},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    Graph(HelpCurve(*service, c.Raw, 1.0), *service);
    EXPECT_NEAR(graph.GraphControl->DivValueY1(), c.Division, 1e-9);
    EXPECT_NEAR(graph.GraphControl->OriginY1(), c.Origin, 1e-9);
    EXPECT_EQ(graph.GraphControl->DivValueY2(), graph.GraphControl->DivValueY1());
    EXPECT_EQ(graph.GraphControl->OriginY2(), graph.GraphControl->OriginY1());
    EXPECT_EQ(graph.GraphControl->OriginX(), 0);
    // The grid spans the curve's length: 1 s in milliseconds.
    EXPECT_NEAR(graph.GraphControl->DivValueX() * graph.GraphControl->DivCountX(), 1000.0, 1e-9);
  }
  EXPECT_EQ(graph.GraphControl->XLabels.Caption->text(), "Time [ms]");
  EXPECT_EQ(graph.GraphControl->Y1Labels.Caption->text(), "Position [mm]");
}

TEST_F(CurveGraphTest, TheViewDrawsWhatLiesInItAndPansBothYAxesAlike) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  std::vector<std::int32_t> sine;
  for (int i = 0; i <= 200; ++i) sine.push_back(static_cast<std::int32_t>(std::lround(5000 * std::sin(i / 20.0))));
  TCurve* curve = HelpCurve(*service, sine, 1.0);
  TCurveViewForm& graph = Graph(curve, *service);
  KeepScreenshot(&graph, "CurveGraph");
  EXPECT_GT(RedPixels(graph), 100);
  // Past the end nothing; before the start the line begins at the first setpoint.
  graph.GraphControl->SetOriginX(2000);
  EXPECT_EQ(RedPixels(graph), 0);
  graph.GraphControl->SetOriginX(-500);
  EXPECT_GT(RedPixels(graph), 50);

  TGraphControl& chart = *graph.GraphControl;
  chart.SetDivValueY2(chart.DivValueY1() * 2);
  const double y1 = chart.OriginY1(), y2 = chart.OriginY2(), x = chart.OriginX();
  TDiagram* diagram = chart.Diagram;
  const QPoint start(40, 40), global = diagram->mapToGlobal(start);
  QMouseEvent press(QEvent::MouseButtonPress, start, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(diagram, &press);
  EXPECT_TRUE(diagram->Panning());
  // Ten pixels up: both Y origins move down by ten pixels of their own axis.
  QMouseEvent move(QEvent::MouseMove, start - QPoint(0, 10), global - QPoint(0, 10), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(diagram, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, start - QPoint(0, 10), global - QPoint(0, 10), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(diagram, &release);
  EXPECT_FALSE(diagram->Panning());
  EXPECT_NEAR(chart.OriginY1(), y1 - 10 * chart.PixValY1, 1e-9);
  EXPECT_NEAR(chart.OriginY2(), y2 - 10 * chart.PixValY2, 1e-9);
  EXPECT_NE(chart.OriginY1() - y1, chart.OriginY2() - y2);
  EXPECT_EQ(chart.OriginX(), x);
  graph.hide();
}

TEST_F(CurveGraphTest, OneSetpointIsAPointAndAFreedCurveLeavesTheWindow) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  TCurve* single = HelpCurve(*service, {0, 0}, 1.0);
  single->RemoveDataAtIndex(1);
  TCurveViewForm& graph = Graph(single, *service);
  EXPECT_GT(RedPixels(graph), 0);
  service->RemoveEdit(single);
  EXPECT_EQ(graph.Curve(), nullptr);
  EXPECT_EQ(RedPixels(graph), 0);
  graph.hide();
}

// The graph shows a setpoint as the value grid does, gear included, and follows a gear
// changed while it shows the curve.
TEST_F(CurveGraphTest, WithAGearTheGraphAndTheGridShowEqualValues) {
  drivesim::TDriveSim sim({"--udp4", "--parameter=0x080B,2,15,1", "--parameter=0x080A,2,15,2"});
  TCurveService* service = Curves(Login(sim, usMetric));
  TCurve* curve = HelpCurve(*service, {0, 30000, 60000}, 1.0);
  TCurveViewForm& graph = Graph(curve, *service);
  const auto shownAt = [&](std::int64_t Index) {
    graph.SetFirst(0);
    double x = 0, y = 0;
    bool valid = false;
    for (std::int64_t i = 0; i <= Index; ++i) graph.GetValue(x, y, valid);
    EXPECT_TRUE(valid);
    return y;
  };
  EXPECT_EQ(curve->GetDataString(1, usMetric), "1.5");  // 3 mm by the gear 1:2
  EXPECT_DOUBLE_EQ(shownAt(1), 1.5);
  EXPECT_DOUBLE_EQ(shownAt(2), std::stod(curve->GetDataString(2, usMetric)));
  // The drive's gear changes to 1:3 while the graph shows the curve.
  sim.Set("change=0x080A:3");
  ASSERT_TRUE(StepUntil([&] { return curve->GetDataString(1, usMetric) == "1"; }));
  EXPECT_DOUBLE_EQ(shownAt(1), 1.0);
  graph.hide();
}

}  // namespace
