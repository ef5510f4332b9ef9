// The graph window's pointer and keys on a recording of drivesim, offscreen: the zoom
// rectangle dragged with the mouse, the pan with Shift, the wheel with held keys, the
// snapping of a time to a sample, the channel buttons and the saved display; the frames
// over the kept grid and axes after each of them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QToolButton>
#include <QWheelEvent>

#include "GraphViewFixture.h"
#include "Screenshots.h"
#include "oscilloscope/ChannelData.h"
#include "runtime/forms/ViewControl.h"
#include "runtime/pagelayout/Document.h"

namespace {

using namespace vt;

class GraphZoom : public GraphViewFixture {
 protected:
  // The window on a single shot of the default recording, fitted.
  void SetUp() override {
    GraphViewFixture::SetUp();
    ASSERT_TRUE(ShowDefaultOverUdp());
    Record(*Client);
    Find<QToolButton>("FitViewTtb")->click();
  }
  void TearDown() override {
    GraphViewFixture::TearDown();
  }
  // The grid's corners in pixels of the view control.
  QRect GridPixels() const {
    const TPLPlotGrid& grid = View->Plotbox->Grid();
    const TPLTextBox& body = *View->Document->GetBodyTextBox();
    const TPLViewControl& control = *View->ViewControl;
    return QRect(QPoint(control.GetLogToPxX(grid.FLeft + body.FLeft), control.GetLogToPxY(grid.FTop + body.FTop)),
                 QPoint(control.GetLogToPxX(grid.FLeft + grid.FWidth + body.FLeft),
                        control.GetLogToPxY(grid.FTop + grid.FHeight + body.FTop)));
  }
  void Mouse(QEvent::Type Type, QPoint At, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Keys = Qt::NoModifier) {
    const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(Type, QPointF(At), View->ViewControl->mapToGlobal(QPointF(At)), button, Buttons, Keys);
    QApplication::sendEvent(View->ViewControl, &event);
  }
  void Drag(QPoint From, QPoint To, Qt::KeyboardModifiers Keys = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, From, Qt::LeftButton, Keys);
    Mouse(QEvent::MouseMove, To, Qt::LeftButton, Keys);
    Mouse(QEvent::MouseButtonRelease, To, Qt::NoButton, Keys);
  }
  void Wheel(QPoint At, int Delta) {
    QWheelEvent event(QPointF(At), View->ViewControl->mapToGlobal(QPointF(At)), QPoint(), QPoint(0, Delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(View->ViewControl, &event);
  }
  void Key(QEvent::Type Type, int Code) {
    QKeyEvent event(Type, Code, Qt::NoModifier);
    QApplication::sendEvent(View, &event);
  }
  TPLPlotAxis& Time() const { return *View->Plotbox->DefaultHorzAxis(); }
  TPLPlotAxis& Value(int Channel) const { return *View->GetChanDataViews(Channel).FGraph->FVertAxis; }

};

// A rectangle shows ten divisions from its left and lower edges; one past the grid is
// clipped to the grid's edge; one of 2 pixels or less zooms nothing.
TEST_F(GraphZoom, TheRectangleZoomsTheAxesToItsEdges) {
  const QRect grid = GridPixels();
  ASSERT_GT(grid.width(), 100);
  const double span = Time().FSpaceValue, valueSpan = Value(0).FSpaceValue;
  Drag(grid.center(), grid.center() + QPoint(2, 40));
  EXPECT_EQ(Time().FSpaceValue, span);
  EXPECT_EQ(Value(0).FSpaceValue, valueSpan);

  const QPoint from = grid.topLeft() + QPoint(grid.width() / 4, grid.height() / 4);
  const double startAt =
      Time().LcToPcX(View->ViewControl->GetPxToLogX(from.x()) - View->Document->GetBodyTextBox()->FLeft);
  Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
  Mouse(QEvent::MouseMove, grid.bottomRight() + QPoint(300, 300), Qt::LeftButton);
  const QRubberBand* band = View->ViewControl->findChild<QRubberBand*>("ZoomBand");
  EXPECT_TRUE(band->isVisible());
  EXPECT_EQ(View->FRect.Right, grid.right());
  EXPECT_EQ(View->FRect.Bottom, grid.bottom());
  KeepScreenshot(Host.get(), "osci-graph-zoom-rectangle");
  Mouse(QEvent::MouseButtonRelease, grid.bottomRight(), Qt::NoButton);
  EXPECT_FALSE(band->isVisible());
  EXPECT_NEAR(Time().FSpaceValue, span * 0.75, span * 0.02);
  EXPECT_NEAR(Time().FStartValue, startAt, span * 0.01);
  EXPECT_DOUBLE_EQ(Time().FDivWidth, Time().FSpaceValue / 10);
  EXPECT_NEAR(Value(0).FSpaceValue, valueSpan * 0.75, valueSpan * 0.02);
  // Into the recording's display settings.
  EXPECT_DOUBLE_EQ(Client->FDisplaySettings->GetAxisDisInfoAt(0).FDivWidth, Value(0).FDivWidth);

  // A division under 0.01 keeps that axis while the others zoom.
  Value(0).FSpaceValue = 0.1;
  const double time = Time().FSpaceValue;
  Drag(from, from + QPoint(grid.width() / 2, grid.height() / 2));
  EXPECT_EQ(Value(0).FSpaceValue, 0.1);
  EXPECT_LT(Time().FSpaceValue, time);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// Shift and the left button pan: dragging right shows earlier times, down larger values.
TEST_F(GraphZoom, ShiftDragPansEveryAxis) {
  const QRect grid = GridPixels();
  const double start = Time().FStartValue, value = Value(0).FStartValue;
  Drag(grid.center(), grid.center() + QPoint(50, 50), Qt::ShiftModifier);
  EXPECT_LT(Time().FStartValue, start);
  EXPECT_GT(Value(0).FStartValue, value);
  EXPECT_EQ(Time().FDivOrigin, Time().FStartValue);
}

// Six wheel steps change nothing, the seventh zooms in around the pointer; a held digit
// zooms only its channel, "X" only the time axis, "Y" only the values.
TEST_F(GraphZoom, TheWheelZoomsEverySeventhStepAsTheKeysSay) {
  const QPoint at = GridPixels().center();
  const auto step7 = [&](int Delta) {
    for (int i = 0; i < 7; ++i) Wheel(at, Delta);
  };
  const double span = Time().FSpaceValue, value = Value(0).FSpaceValue;
  for (int i = 0; i < 6; ++i) Wheel(at, 120);
  EXPECT_EQ(Time().FSpaceValue, span);
  Wheel(at, 120);
  EXPECT_NEAR(Time().FSpaceValue, span * 0.9, span * 0.01);
  EXPECT_NEAR(Value(0).FSpaceValue, value * 0.9, value * 0.01);

  const struct {
    int Key;
    bool Time, First, Third;
  } cases[] = {{Qt::Key_3, false, false, true}, {Qt::Key_X, true, false, false}, {Qt::Key_Y, false, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key);
    const double time = Time().FSpaceValue, first = Value(0).FSpaceValue, third = Value(2).FSpaceValue;
    Key(QEvent::KeyPress, c.Key);
    step7(-120);
    Key(QEvent::KeyRelease, c.Key);
    EXPECT_EQ(Time().FSpaceValue > time, c.Time);
    EXPECT_EQ(Value(0).FSpaceValue > first, c.First);
    EXPECT_EQ(Value(2).FSpaceValue > third, c.Third);
  }
}

// A time snaps to the nearest sample of the first channel that is on, the later one
// midway; before the first and after the last the end samples; no channel on gives 0.
TEST_F(GraphZoom, ATimeSnapsToTheNearestSample) {
  const TChanData& first = *Client->ChannelLst[0];
  const double k = View->EvalDispTimeFactor();
  EXPECT_EQ(k, 1000);  // "ms"
  const auto sample = [&](int I) { return (first.FStartTime + I * first.FTimePerIndex) * k; };
  const double step = first.FTimePerIndex * k;
  EXPECT_DOUBLE_EQ(View->NextOsciTime(sample(0) - 5 * step), sample(0));
  EXPECT_DOUBLE_EQ(View->NextOsciTime(sample(3) + 0.4 * step), sample(3));
  EXPECT_DOUBLE_EQ(View->NextOsciTime((sample(3) + sample(4)) / 2), sample(4));
  const int last = first.GetNumberOfValues() - 1;
  EXPECT_DOUBLE_EQ(View->NextOsciTime(sample(last) + step), sample(last));
  for (const auto& channel : Client->ChannelLst) channel->FChannelOn = false;
  EXPECT_EQ(View->NextOsciTime(sample(3)), 0);
}

// A channel button hides and shows its channel; the saved display comes back on recall.
TEST_F(GraphZoom, ChannelButtonsAndTheSavedDisplay) {
  QToolButton* second = Find<QToolButton>("Ch2EnableBtn");
  ASSERT_TRUE(second->isChecked());
  second->click();
  EXPECT_FALSE(Client->FDisplaySettings->GetAxisDisInfoAt(1).FVisible);
  EXPECT_FALSE(View->GetChanDataViews(1).FGraph->FVisible);
  View->UpdateActions();
  EXPECT_EQ(second->toolTip(), "Show channel");
  second->click();
  EXPECT_TRUE(View->GetChanDataViews(1).FGraph->FVisible);

  View->UpdateActions();
  EXPECT_FALSE(View->RecallDisplaxAct->isEnabled());  // nothing saved yet
  Find<QToolButton>("ToolButton3")->click();
  View->UpdateActions();
  ASSERT_TRUE(View->RecallDisplaxAct->isEnabled());
  const double start = Value(0).FStartValue, span = Time().FSpaceValue;
  const QRect grid = GridPixels();
  Drag(grid.topLeft() + QPoint(20, 20), grid.center());
  ASSERT_NE(Time().FSpaceValue, span);
  Find<QToolButton>("ToolButton5")->click();
  EXPECT_NEAR(Time().FSpaceValue, span, span * 1e-9);
  EXPECT_NEAR(Value(0).FStartValue, start, std::abs(start) * 1e-9 + 1e-12);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// The grid and the axes are kept as an image and copied each frame once they held for
// one; after each change of what they show, in the change's frame and the next two, the
// window's pixels are those of a frame drawn without.
TEST_F(GraphZoom, FramesOverTheKeptGridAndAxesAreThoseDrawnAfresh) {
  TPLPlotBox& box = *View->Plotbox;
  TPLViewControl& control = *View->ViewControl;
  const auto frame = [&] {
    control.Render();
    return control.grab().toImage();
  };
  const auto check = [&](const char* What) {
    const QImage changed = frame(), made = frame(), copied = frame();
    EXPECT_FALSE(control.ViewContext().LayerAreas().empty()) << What;
    box.FStaticLayer = false;
    const QImage fresh = frame();
    box.FStaticLayer = true;
    EXPECT_TRUE(changed == fresh) << What;
    EXPECT_TRUE(made == fresh) << What;
    EXPECT_TRUE(copied == fresh) << What;
  };
  TPLPlotGrid& grid = box.Grid();
  check("fitted");
  Drag(GridPixels().topLeft() + QPoint(40, 30), GridPixels().center());
  check("zoomed");
  Drag(GridPixels().center(), GridPixels().center() + QPoint(37, -21), Qt::ShiftModifier);
  check("panned");
  for (int i = 0; i < 7; ++i) Wheel(GridPixels().center(), -120);
  check("wheel");
  grid.FYCursor1.FShow = true;
  grid.FYCursor1.FXPosition = grid.FYCursor1.FIndex = Time().FStartValue + Time().FSpaceValue / 3;
  check("cursor shown");
  grid.FYCursor1.FXPosition = grid.FYCursor1.FIndex = Time().FStartValue + Time().FSpaceValue / 2;
  check("cursor moved");
  grid.FYCursor1.FColor = 0x00FF00;
  check("cursor colour");
  Value(0).FColor = 0x808000;
  check("axis colour");
  Value(0).FCaption = "km";
  check("axis caption");
  Value(0).FDivWidth /= 2;
  check("axis divisions");
  Value(0).FStartValue += Value(0).FSpaceValue / 7;
  check("axis start");
  Value(0).FVisible = false;
  check("axis hidden");
  box.SetGridGridPenColor(0x0000C0);
  check("grid pen");
  View->Document->GetFont(Time().FFontIndex)->FFont.setItalic(true);
  check("font");
  Host->resize(1200, 700);
  QApplication::processEvents();
  check("resized");
}

}  // namespace
