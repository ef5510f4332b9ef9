// The graph window's two cursors on a recording of four channels from drivesim,
// offscreen: switched on from their buttons, typed into their edit boxes, dragged, and
// the texts the settings box shows at them; the hexadecimal texts as a table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

#include "GraphViewFixture.h"
#include "Screenshots.h"
#include "oscilloscope/ChannelData.h"
#include "oscilloscope/RecordingTiming.h"
#include "runtime/forms/ViewControl.h"

namespace {

using namespace vt;

// A 2-byte "HEX" channel with raw 5 at cursor 1 and 3 at cursor 2: 0005h, 0003h, FFFEh.
TEST(CursorTexts, HexTextsOfRawValues) {
  EXPECT_EQ(HexText(RawWithSize(5, 2), 2), "0005h");
  EXPECT_EQ(HexText(RawWithSize(3, 2), 2), "0003h");
  EXPECT_EQ(DifferenceHexText(3 - 5, 2), "FFFEh");
  EXPECT_EQ(HexText(RawWithSize(255, 2), 2), "00FFh");
  EXPECT_EQ(HexText(RawWithSize(-1, 1), 1), "FFh");
  EXPECT_EQ(HexText(RawWithSize(-2, 4), 4), "FFFFFFFEh");
  EXPECT_EQ(DifferenceHexText(-2, 4), "FFFFFFFEh");
  EXPECT_EQ(DifferenceHexText(-2, 1), "FFFFFFFFFFFFFFFEh");
}

class GraphCursors : public GraphViewFixture {
 protected:
  void SetUp() override {
    GraphViewFixture::SetUp();
    Sim = std::make_unique<drivesim::TDriveSim>(std::vector<std::string>{"--udp4"});
    View = Show(*Sim);
    ASSERT_NE(View, nullptr);
    Client = Service->GetClient(0);
    for (int i = 0; i < 4; ++i) Client->FGeneralSettings->GetChannelSettings(i).FChannelOn = true;
    Record(*Client);
    Find<QToolButton>("FitViewTtb")->click();
    // Every sample in view, the pretrigger's too.
    TPLPlotAxis& time = Time();
    time.FStartValue = time.FDivOrigin = Sample(0) - 2 * (Sample(1) - Sample(0));
    time.FSpaceValue = Sample(Client->ChannelLst[0]->GetNumberOfValues()) - time.FStartValue;
    time.FDivWidth = time.FSpaceValue / 10;
  }
  void TearDown() override {
    GraphViewFixture::TearDown();
    Sim.reset();
  }
  void Type(const char* Edit, const QString& Text, bool Enter) {
    QLineEdit* edit = Find<QLineEdit>(Edit);
    edit->setFocus();
    edit->setText(Text);
    if (Enter) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(edit, &key);
    } else {
      QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
      QApplication::sendEvent(edit, &out);
    }
  }
  double Sample(int I) const {
    const TChanData& first = *Client->ChannelLst[0];
    return (first.FStartTime + I * first.FTimePerIndex) * View->EvalDispTimeFactor();
  }
  TPLPlotAxis& Time() const { return *View->Plotbox->DefaultHorzAxis(); }

  std::unique_ptr<drivesim::TDriveSim> Sim;
  TOsciGraphView* View = nullptr;
  TOsciClient* Client = nullptr;
};

// Switched on out of view, a cursor goes to the sample nearest the third division line.
TEST_F(GraphCursors, ACursorSwitchedOnOutOfViewGoesToTheThirdDivision) {
  Client->FCursor1TimePosition = 1e6;
  Find<QToolButton>("Cursor1OnOff")->click();
  const double third = View->NextOsciTime(Time().FDivOrigin + 2 * Time().FDivWidth);
  EXPECT_DOUBLE_EQ(Client->FCursor1TimePosition, third);
  EXPECT_TRUE(Client->FCursor1Enable);
  EXPECT_TRUE(Find<QToolButton>("Cursor1OnOff")->isChecked());
  EXPECT_EQ(Find<QLineEdit>("SetCursor1Pos")->text().toStdString(), FormatSettingNumber(third, 1));
  View->UpdateActions();
  EXPECT_EQ(Find<QToolButton>("Cursor1OnOff")->toolTip(), "Hide cursor 1");
  Find<QToolButton>("Cursor1OnOff")->click();
  EXPECT_FALSE(Client->FCursor1Enable);
  EXPECT_TRUE(Find<QLineEdit>("SetCursor1Pos")->text().isEmpty());
}

// A typed time snaps to a sample and switches the cursor on; a text that is no number
// shows its message on Enter and switches the cursor off when left.
TEST_F(GraphCursors, ATypedTimeSnapsToASample) {
  Type("SetCursor2Pos", "12.34", true);
  EXPECT_TRUE(Client->FCursor2Enable);
  EXPECT_DOUBLE_EQ(Client->FCursor2TimePosition, View->NextOsciTime(12.34));
  Type("SetCursor2Pos", "12,x", true);
  EXPECT_EQ(Boxes, (std::vector<std::string>{"'12,x' is not a valid floating point value"}));
  // The cursor's time back, selected for another try.
  EXPECT_TRUE(Find<QLineEdit>("SetCursor2Pos")->hasSelectedText());
  EXPECT_EQ(Find<QLineEdit>("SetCursor2Pos")->text().toStdString(), FormatSettingNumber(Client->FCursor2TimePosition, 1));
  EXPECT_TRUE(Client->FCursor2Enable);
  Type("SetCursor2Pos", "12,x", false);
  EXPECT_FALSE(Client->FCursor2Enable);
}

// One cursor: its value in its own column; two: both values, their difference and the
// time between; out of the samples no texts. Values between samples are interpolated.
TEST_F(GraphCursors, TheSettingsBoxShowsTheValuesAtTheCursors) {
  const TChanData& first = *Client->ChannelLst[0];
  std::string s1, s2, s3, s4;
  Type("SetCursor1Pos", QString::number(Sample(10), 'g', 17), true);
  ASSERT_TRUE(View->GetCursorInfo(0, s1, s2, s3, s4));
  EXPECT_EQ(s1, FormatSettingNumber(first.GetData(10), 3) + " mm ");
  EXPECT_TRUE(s2.empty() && s3.empty() && s4.empty());

  Type("SetCursor2Pos", QString::number(Sample(20), 'g', 17), true);
  s1.clear();
  ASSERT_TRUE(View->GetCursorInfo(0, s1, s2, s3, s4));
  EXPECT_EQ(s2, FormatSettingNumber(first.GetData(20), 3) + " mm ");
  EXPECT_EQ(s3, FormatSettingNumber(first.GetData(20) - first.GetData(10), 3) + " mm");
  EXPECT_EQ(s4, FormatSettingNumber(Sample(20) - Sample(10), 3) + " ms");

  // Halfway between two samples (the grid's cursor itself, not snapped).
  TPLPlotGrid& grid = View->Plotbox->Grid();
  grid.FYCursor2.FXPosition = (Sample(20) + Sample(21)) / 2;
  ASSERT_TRUE(View->GetCursorInfo(0, s1, s2, s3, s4));
  EXPECT_EQ(s2, FormatSettingNumber((first.GetData(20) + first.GetData(21)) / 2, 3) + " mm ");
  // Within the last interval the last sample; a full interval before the first none.
  const int last = first.GetNumberOfValues() - 1;
  grid.FYCursor2.FXPosition = Sample(last) + 0.5 * (Sample(1) - Sample(0));
  ASSERT_TRUE(grid.CursorVisible(grid.FYCursor2));
  ASSERT_TRUE(View->GetCursorInfo(0, s1, s2, s3, s4));
  EXPECT_EQ(s2, FormatSettingNumber(first.GetData(last), 3) + " mm ");
  grid.FYCursor1.FXPosition = Sample(0) - (Sample(1) - Sample(0));
  ASSERT_TRUE(grid.CursorVisible(grid.FYCursor1));
  EXPECT_FALSE(View->GetCursorInfo(0, s1, s2, s3, s4));
}

// A press within catch of a cursor drags it, the vertical distance aside; it stays on a
// sample where it is let go. The window with four channels and two cursors is kept.
TEST_F(GraphCursors, ACursorIsDraggedAlongTheSamples) {
  Type("SetCursor1Pos", QString::number(Sample(10), 'g', 17), true);
  Type("SetCursor2Pos", QString::number(Sample(200), 'g', 17), true);
  const TPLTextBox& body = *View->Document->GetBodyTextBox();
  const TPLPlotGrid& grid = View->Plotbox->Grid();
  TPLViewControl& control = *View->ViewControl;
  const int x = control.GetLogToPxX(Time().PcToLcX(Client->FCursor1TimePosition) + body.FLeft);
  const int y = control.GetLogToPxY(grid.FTop + grid.FHeight - 100 + body.FTop);
  const int to = control.GetLogToPxX(Time().PcToLcX(Sample(100)) + body.FLeft);
  const auto mouse = [&](QEvent::Type Type, int X, Qt::MouseButtons Buttons) {
    QMouseEvent event(Type, QPointF(X, y), control.mapToGlobal(QPointF(X, y)),
                      Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Buttons, Qt::NoModifier);
    QApplication::sendEvent(&control, &event);
  };
  mouse(QEvent::MouseButtonPress, x + 1, Qt::LeftButton);
  EXPECT_TRUE(View->MoveCursor1);
  mouse(QEvent::MouseMove, to, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
  EXPECT_FALSE(View->MoveCursor1);
  EXPECT_NEAR(Client->FCursor1TimePosition, Sample(100), Sample(2) - Sample(0));
  EXPECT_DOUBLE_EQ(Client->FCursor1TimePosition, View->NextOsciTime(Client->FCursor1TimePosition));
  EXPECT_EQ(View->GetNumberOfActiveCursors(), 2);
  QApplication::processEvents();
  KeepScreenshot(Host.get(), "osci-graph-cursors");
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

}  // namespace
