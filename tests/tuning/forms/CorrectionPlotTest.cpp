// The correction-table plot: its rounding of the axis labels, where the values land and
// the statistics it returns.
#include <QImage>

#include <gtest/gtest.h>

#include "RuntimeTestUtil.h"
#include "tuning/forms/CorrectionPlot.h"

using namespace vt;

TEST(CorrectionPlot, LabelRounding) {
  struct TCase {
    double V;
    std::int64_t Down, Up;
  };
  const TCase cases[] = {{347.6, 300, 400}, {-347, -300, -200}, {12345, 10000, 20000}, {123456, 120000, 130000},
                         {0.4, 0, 0},       {7, 7, 8},          {100, 100, 200},     {5, 5, 6},
                         {-150, -100, 0},   {0, 0, 0},          {2.5, 2, 3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.V);
    EXPECT_EQ(RoundDownValue(c.V), c.Down);
    EXPECT_EQ(RoundUpValue(c.V), c.Up);
  }
  for (const auto& [a, r] : {std::pair{347, 100}, {5, 1}, {-50, 10}, {123456, 10000}, {0, 0}, {10000, 10000}})
    EXPECT_EQ(RoundSingleValue(a), r) << a;
}

namespace {

// A grid of a table from 0 to 8 mm with the values given, positions 0, 1, 2, ...
TTableGrid Grid(const std::vector<int>& Values) {
  TTableGrid g;
  for (const char* v : {"0", "0", "33", "0", "0", "80000"}) g.Rows.push_back({"", v});
  for (std::size_t i = 0; i < Values.size(); ++i) g.Rows.push_back({std::to_string(i), std::to_string(Values[i])});
  return g;
}

bool Blue(const QImage& Image, int X, int Y) { return Image.pixel(X, Y) == qRgb(0, 0, 255); }

}  // namespace

TEST(CorrectionPlot, ValuesFillTheAreaAndGiveTheirStatistics) {
  TestApp();
  QImage image(210, 110, QImage::Format_RGB32);
  const TGraphData data = DrawGraph(image, Grid({-150, 120, 30}));
  EXPECT_EQ(data.FCount, 3u);
  EXPECT_EQ(data.FMinValue, -150);
  EXPECT_EQ(data.FMaxValue, 120);
  EXPECT_EQ(data.FMeanValue, 0);
  // W = 200, H = 100: the largest value at the top, the smallest at the bottom, the
  // positions from left to right.
  // Squares of 3 × 3 pixels around (0, 100), (100, 0) and (200, 33): 30 lies at
  // (120 - 30) × 100 / 270 = 33.3.
  EXPECT_TRUE(Blue(image, 1, 99));
  EXPECT_TRUE(Blue(image, 1, 101));
  EXPECT_TRUE(Blue(image, 99, 1));
  EXPECT_TRUE(Blue(image, 199, 33));
  EXPECT_FALSE(Blue(image, 199, 37));
}

TEST(CorrectionPlot, EqualValuesLieOnTheTopAndNoValuesDrawAxesOnly) {
  TestApp();
  QImage image(110, 60, QImage::Format_RGB32);
  const TGraphData flat = DrawGraph(image, Grid({5, 5, 5, 5}));
  EXPECT_EQ(flat.FMinValue, 5);
  EXPECT_EQ(flat.FMaxValue, 5);
  for (const int x : {0, 33, 67, 100}) EXPECT_TRUE(Blue(image, x + 1, 1)) << x;
  const TGraphData none = DrawGraph(image, Grid({}));
  EXPECT_EQ(none.FCount, 0u);
  EXPECT_EQ(none.FMeanValue, 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ASSERT_FALSE(Blue(image, x, y));
  // The vertical axis through the middle of the box.
  EXPECT_EQ(image.pixel(55, 30), qRgb(0, 0, 0));
}
