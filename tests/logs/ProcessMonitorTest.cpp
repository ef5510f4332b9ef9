// The process monitor's data and graph geometry on their own: the curve block's decoding,
// the window list, the mapping, the automatic scale, the zoom, arrows and labels.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "logs/ProcessMonitor.h"
#include "logs/ProcessMonitorGraph.h"

using namespace vt;

namespace {

constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();

void PutWord(std::string& Block, std::size_t At, std::uint32_t Word) {
  for (int i = 0; i < 4; ++i) Block[At + i] = static_cast<char>(Word >> (8 * i) & 0xFF);
}

// A block of one point whose X and Y word is Word.
std::string OnePoint(std::uint32_t Word) {
  std::string block(8, '\0');
  PutWord(block, 0, Word);
  PutWord(block, 4, Word);
  return block;
}

TEST(ProcessMonitorCurve, WordsAreSignedByTheAxisType) {
  struct Case {
    std::uint32_t Word;
    std::int32_t Type, Value;
  } cases[] = {{0xFFFF8000, 1, -32768}, {0xFFFF8000, 11, 0},  {0xFFFF8000, 3, -32768},
               {0x000000FF, 1, 255},    {0x000000FF, 11, -1}, {0x000000FF, 5, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Word << " type " << std::dec << c.Type);
    TProcMonCurve curve;
    ASSERT_TRUE(curve.FillCurveData(OnePoint(c.Word), c.Type, 4));
    ASSERT_EQ(curve.Count(), 1);
    EXPECT_EQ(curve.Point(0).XValue, c.Value);
    EXPECT_EQ(curve.Point(0).YValue, static_cast<std::int32_t>(c.Word));
  }
}

TEST(ProcessMonitorCurve, HalvesPointsAndExtremes) {
  // 16000 and 64000 bytes: 2000 and 8000 points; X rising, Y falling.
  for (const std::size_t size : {std::size_t{16000}, std::size_t{64000}}) {
    std::string block(size, '\0');
    for (std::size_t i = 0; i < size / 8; ++i) {
      PutWord(block, 4 * i, static_cast<std::uint32_t>(i));
      PutWord(block, size / 2 + 4 * i, static_cast<std::uint32_t>(-static_cast<std::int32_t>(i)));
    }
    TProcMonCurve curve;
    ASSERT_TRUE(curve.FillCurveData(block, 0, 0));
    EXPECT_EQ(curve.Count(), static_cast<int>(size / 8));
    EXPECT_EQ(curve.MinX(), 0);
    EXPECT_EQ(curve.MaxX(), static_cast<std::int32_t>(size / 8 - 1));
    EXPECT_EQ(curve.MinY(), -static_cast<std::int32_t>(size / 8 - 1));
    EXPECT_EQ(curve.MaxY(), 0);
  }
  // Odd length: Y starts at L div 2, the last byte and a partial word are ignored.
  std::string odd(19, '\x01');
  PutWord(odd, 0, 7);
  PutWord(odd, 9, 9);
  TProcMonCurve curve;
  ASSERT_TRUE(curve.FillCurveData(odd, 0, 0));
  ASSERT_EQ(curve.Count(), 2);
  EXPECT_EQ(curve.Point(0).XValue, 7);
  EXPECT_EQ(curve.Point(0).YValue, 9);
  // Empty: no points, the extremes at the type's far ends.
  TProcMonCurve empty;
  ASSERT_TRUE(empty.FillCurveData("", 0, 0));
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_EQ(empty.MaxX(), Int32Min);
  EXPECT_EQ(empty.MaxY(), Int32Min);
  EXPECT_EQ(empty.MinX(), Int32Max);
  EXPECT_EQ(empty.MinY(), Int32Max);
}

TEST(ProcessMonitorCurve, BlockByProtocol) {
  EXPECT_EQ(CurveBlockOf(0xA3).Address, 0x2003C000u);
  EXPECT_EQ(CurveBlockOf(0xA3).Size, 16000u);
  EXPECT_EQ(CurveBlockOf(0xAF).Size, 16000u);
  for (const std::uint8_t protocol : {0x90, 0x9F, 0xB0, 0x00}) {
    EXPECT_EQ(CurveBlockOf(protocol).Address, 0x88060000u);
    EXPECT_EQ(CurveBlockOf(protocol).Size, 64000u);
  }
}

TEST(ProcessMonitorWindows, KeysExtremesAndDisabling) {
  TProcMonWindowList list;
  EXPECT_EQ(list.ListMinX(), Int32Max);
  EXPECT_EQ(list.ListMaxY(), Int32Min);
  EXPECT_EQ(list.GetWinNr(0), -1);
  EXPECT_FALSE(list.DisableWindow(3));
  EXPECT_EQ(list.WinCount(), 0);
  list.SetWindowData(5, 0, 1, 2, 10, 20, -30, 40, 0);
  list.SetWindowData(2, 0, 1, 2, -10, 5, 0, 400, 4);
  list.SetWindowData(5, 0, 1, 2, 11, 21, -31, 41, 255);  // the same window again
  ASSERT_EQ(list.WinCount(), 2);
  EXPECT_EQ(list.GetWinNr(0), 5);
  EXPECT_EQ(list.GetWinNr(1), 2);
  EXPECT_EQ(list.GetWinNr(2), -1);
  EXPECT_EQ(list.GetWindowPos(0)->MinX, 11);
  EXPECT_EQ(list.GetWindowPos(2), nullptr);
  EXPECT_EQ(list.ListMinX(), -10);
  EXPECT_EQ(list.ListMaxY(), 400);
  EXPECT_TRUE(list.DisableWindow(2));
  EXPECT_FALSE(list.GetWindowPos(1)->Enable);
  EXPECT_EQ(list.WinCount(), 2);
  EXPECT_EQ(list.ListMinX(), 11);
  EXPECT_EQ(list.ListMaxY(), 41);
  // Setting it again enables it.
  list.SetWindowData(2, 0, 1, 2, -10, 5, 0, 400, 4);
  EXPECT_TRUE(list.GetWindowPos(1)->Enable);
}

TEST(ProcessMonitorGraph, AutoScale) {
  // Y from -1000 to 3000, a window to 5000: the larger magnitude over the half height.
  TProcMonCurve curve;
  curve.AddPoint(0, -1000);
  curve.AddPoint(100, 3000);
  curve.FillCurveData("", 0, 0);
  TProcMonWindowList windows;
  windows.SetWindowData(1, 0, 1, 1, 10, 300, 0, 5000, 0);
  const auto m = SetAutoScaleXY(curve, windows, 420, 300);
  ASSERT_TRUE(m);
  EXPECT_DOUBLE_EQ(m->ScaleY, 5000.0 / (150 - 10));
  EXPECT_DOUBLE_EQ(m->ScaleX, 300.0 / 400);
  EXPECT_EQ(m->MinX, 0);
  EXPECT_EQ(m->ZeroY, 150);
  EXPECT_EQ(m->PixelX(300), 410);
  EXPECT_EQ(m->PixelY(5000), 10);
  // All X equal and all Y 0: both scales 1.
  TProcMonCurve flat;
  flat.AddPoint(7, 0);
  flat.AddPoint(7, 0);
  flat.FillCurveData("", 0, 0);
  const auto one = SetAutoScaleXY(flat, TProcMonWindowList(), 420, 300);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->ScaleX, 1);
  EXPECT_EQ(one->ScaleY, 1);
  // A box too low to draw in has no scale.
  EXPECT_FALSE(SetAutoScaleXY(curve, windows, 420, 21));
}

TEST(ProcessMonitorGraph, MappingRoundsHalfToEvenAndBackAgain) {
  TProcMonMapping m;
  m.ScaleX = 2;
  m.ScaleY = 4;
  m.MinX = 100;
  m.ZeroY = 50;
  m.OffsetY = 5;
  EXPECT_EQ(m.PixelX(101), 10);  // 0.5 to 0
  EXPECT_EQ(m.PixelX(103), 12);  // 1.5 to 2
  EXPECT_EQ(m.PixelY(-6), 57);   // -1.5 to -2
  EXPECT_EQ(m.RawX(15), 110);
  EXPECT_EQ(m.RawY(45), 40);
}

TEST(ProcessMonitorGraph, ZoomFillsTheAreaOrIsRefused) {
  TProcMonMapping m;
  m.ZeroY = 110;
  const auto zoom = ZoomTo(m, 100, 500, 300, 100, 420);
  ASSERT_TRUE(zoom);
  EXPECT_EQ(zoom->MinX, 100);
  EXPECT_DOUBLE_EQ(zoom->ScaleX, 1.0);
  EXPECT_DOUBLE_EQ(zoom->ScaleY, 1.0);
  EXPECT_EQ(zoom->OffsetY, 200);
  // The box's middle lands on the zero row, its edges on columns 10 and W - 10.
  EXPECT_EQ(zoom->PixelY(200), 110 + 200 - 200);
  EXPECT_EQ(zoom->PixelX(500), 410);
  // Under 2 raw units high, or a paint box without a drawing area: refused.
  EXPECT_FALSE(ZoomTo(m, 100, 500, 101, 100, 420));
  TProcMonMapping low = m;
  low.ZeroY = 10;
  EXPECT_FALSE(ZoomTo(low, 100, 500, 300, 100, 420));
}

TEST(ProcessMonitorGraph, ArrowsOfASmallWindow) {
  const TArrowLayout small = ArrowLayoutOf(20, 40);
  EXPECT_EQ(small.O, 5);
  EXPECT_EQ(small.R, 4);
  EXPECT_DOUBLE_EQ(small.S, 0.5);
  // Length 9, wing 2 (2.5 half to even).
  const auto lines = ArrowLines(100, 50, OrRight, small.S);
  EXPECT_EQ(lines[0].X2, 109);
  EXPECT_EQ(lines[1].X2, 107);
  EXPECT_EQ(lines[1].Y2, 48);
  EXPECT_EQ(ArrowLines(100, 50, OrUp, 1.0)[0].Y2, 32);
  const TArrowLayout big = ArrowLayoutOf(30, 30);
  EXPECT_EQ(big.O, 10);
  EXPECT_EQ(big.R, 9);
  // Entry left in, exit right out.
  const auto arrows = WindowArrows(10, 20, 110, 120, 1, 2, big);
  ASSERT_EQ(arrows.size(), 2u);
  EXPECT_EQ(arrows[0].X, 1);
  EXPECT_EQ(arrows[0].Y, 30);
  EXPECT_EQ(arrows[0].Orientation, OrRight);
  EXPECT_EQ(arrows[1].X, 101);
  EXPECT_EQ(arrows[1].Y, 40);
  EXPECT_EQ(arrows[1].Orientation, OrRight);
}

TEST(ProcessMonitorGraph, LabelFontShrinksForTheRestOfThePass) {
  int font = 10;
  const TLabelPlace wide = LabelPlaceOf(200, 100, font);
  EXPECT_EQ(font, 10);
  EXPECT_EQ(wide.A, 30);
  const TLabelPlace narrow = LabelPlaceOf(12, 60, font);
  EXPECT_EQ(font, 3);
  EXPECT_EQ(narrow.A, 6);
  EXPECT_EQ(narrow.B, 20);
  LabelPlaceOf(200, 100, font);
  EXPECT_EQ(font, 3);
}

TEST(ProcessMonitorGraph, NearestPointIsTheFirstOfTheClosest) {
  TProcMonCurve curve;
  EXPECT_EQ(NearestPoint(curve, 0, 0), -1);
  curve.AddPoint(10, 0);
  curve.AddPoint(0, 10);
  curve.AddPoint(3, 3);
  curve.AddPoint(-3, 3);
  EXPECT_EQ(NearestPoint(curve, 0, 0), 2);
  EXPECT_EQ(NearestPoint(curve, 9, 1), 0);
}

}  // namespace
