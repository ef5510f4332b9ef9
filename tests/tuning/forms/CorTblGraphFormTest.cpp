// The graph window offscreen: where value mode places its points, the XY mode's scale,
// and the read-out that follows the mouse.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

#include "CutTexts.h"
#include "RuntimeTestUtil.h"
#include "tuning/forms/CorTblGraphForm.h"

using namespace vt;

namespace {

// A window whose paint box is Width × 300 pixels.
struct TGraph {
  QCoreApplication& App = TestApp();
  TCorTblGraphForm Form;
  explicit TGraph(int Width) {
    Form.PaintBox1->setFixedSize(Width, 300);
    Form.show();
  }
};

std::vector<std::string> HexValues(int Count, const std::string& Text) { return std::vector<std::string>(Count, Text); }

void Screenshot(QWidget& Window, const char* Name) {
  std::filesystem::create_directories(VT_SCREENSHOT_DIR);
  Window.grab().save(QString(VT_SCREENSHOT_DIR) + "/" + Name);
}

}  // namespace

TEST(CorTblGraphForm, ValueModeSpacesThePointsEvenly) {
  struct TCase {
    int Count;
    std::int32_t Centre;
    double Step, FirstX;
  };
  // W − 20 = 722: 256 values two pixels apart, centred; 1000 values 0.722 apart.
  for (const TCase& c : {TCase{256, 105, 2, 115}, TCase{1000, 0, 0.722, 10}}) {
    SCOPED_TRACE(c.Count);
    TGraph g(742);
    g.Form.SetValues(HexValues(c.Count, "1000"), 0, 8);
    g.Form.InitializeTheGraph();
    EXPECT_EQ(g.Form.CenterValueX(), c.Centre);
    EXPECT_DOUBLE_EQ(g.Form.DeltaValueX(), c.Step);
    EXPECT_EQ(g.Form.Values()[0].FPosX, c.FirstX);
    // 0x1000 is 22.5°, the largest: it reaches (300 − 20) / 2 − 5 = 135 pixels above the axis.
    EXPECT_EQ(g.Form.Values()[0].FPosY, 150 - 135);
  }
  TGraph g(742);
  g.Form.SetValues(HexValues(256, "1000"), 0, 8);
  g.Form.InitializeTheGraph();
  EXPECT_EQ(g.Form.EndValue(), 360);
}

TEST(CorTblGraphForm, ReadOutTakesTheNearestPointAndRepairsTheOldOne) {
  TGraph g(742);
  std::vector<std::string> values;
  for (int i = 0; i < 256; ++i) values.push_back(i % 2 ? "F000" : "1000");
  g.Form.SetValues(values, 0, 8);
  g.Form.ContinousChckBox->click();  // draws, joined
  // Between points 5 (x 125) and 6 (x 127): equal distance, the earlier wins.
  g.Form.PaintBox1MouseMove(126);
  EXPECT_EQ(g.Form.OldValue().FIndex, 5);
  EXPECT_EQ(g.Form.XValueEdt->text(), QString::fromUtf8("7.05882352941177\u00B0"));
  EXPECT_EQ(g.Form.YValueEdt->text(), QString::fromUtf8("-22.5\u00B0"));
  const QImage& image = g.Form.PaintBox1->Image();
  EXPECT_EQ(image.pixel(123, 150 + 135 - 2), qRgb(255, 0, 0));  // the red outline around point 5
  g.Form.PaintBox1MouseMove(127);
  EXPECT_EQ(g.Form.OldValue().FIndex, 6);
  EXPECT_NE(image.pixel(123, 150 + 135 - 2), qRgb(255, 0, 0));
  // The last point: leaving it redraws only it and its predecessor.
  g.Form.PaintBox1MouseMove(625);
  EXPECT_EQ(g.Form.OldValue().FIndex, 255);
  g.Form.PaintBox1MouseMove(560);
  EXPECT_EQ(g.Form.OldValue().FIndex, 222);
  // Far from every point nothing changes.
  g.Form.PaintBox1MouseMove(700);
  EXPECT_EQ(g.Form.OldValue().FIndex, 222);
  // The read-out edits show their values whole, also the longest of 15 digits.
  g.Form.PaintBox1MouseMove(126);
  QApplication::processEvents();
  EXPECT_EQ(CutTextsReport(&g.Form), "");
  Screenshot(g.Form, "CorrectionTableGraph.png");
}

TEST(CorTblGraphForm, XYModeStartsAtZeroAndReadsPositions) {
  TGraph g(520);
  std::vector<TValue> points;
  for (int i = 0; i < 11; ++i) points.push_back({10.0 + i, i % 2 ? 50.0 : -50.0, i});
  g.Form.SetXYList(points);
  g.Form.SetPositionValues(10, 1);
  g.Form.InitializeTheGraph();
  // All positions positive: the x range starts at 0, 500 pixels for 20 mm.
  EXPECT_EQ(g.Form.XMin(), 0);
  EXPECT_DOUBLE_EQ(g.Form.XScale(), 25);
  g.Form.PaintBox1MouseMove(252);  // position 10 mm lies at 250
  EXPECT_EQ(g.Form.OldValue().FIndex, 0);
  EXPECT_EQ(g.Form.XValueEdt->text(), "10 mm");
  EXPECT_EQ(g.Form.YValueEdt->text(), "-50 mA");
  // The handed list is the window's own copy.
  points.clear();
  g.Form.DrawBtn->click();
  EXPECT_EQ(g.Form.Values().size(), 11u);
  // A rotary axis reads the position itself, in degrees.
  g.Form.SetXYList({{90, 3, 0}});
  g.Form.hide();
  g.Form.show();  // a new showing starts without a highlighted point
  g.Form.InitializeTheGraph();
  g.Form.PaintBox1MouseMove(500);
  EXPECT_EQ(g.Form.XValueEdt->text(), QString::fromUtf8("90\u00B0"));
}

TEST(CorTblGraphForm, OneOrOnlyZeroValuesStayOnTheAxis) {
  TGraph g(742);
  g.Form.SetValues({"0000", "0000"}, 0, 1);
  g.Form.InitializeTheGraph();
  EXPECT_EQ(g.Form.Values()[1].FPosY, 150);
  g.Form.SetValues({"1000"}, 12.5, 0);
  g.Form.InitializeTheGraph();
  g.Form.PaintBox1MouseMove(static_cast<int>(g.Form.Values()[0].FPosX));
  EXPECT_EQ(g.Form.XValueEdt->text(), QString::fromUtf8("12.5\u00B0"));
}
