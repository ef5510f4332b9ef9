// The rise and fall move without a drive: the bytes of the motion command blocks, the
// header and count nibble, the refused moves, and the estimated move times.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "DefaultMove.h"
#include "TestUtil.h"
#include "config/MoveProfiles.h"

using namespace vt;

namespace {

TEST(MoveProfiles, DefaultsGiveATenMillimetreVAIStroke) {
  const auto par = DefaultMove();
  EXPECT_EQ(par.FallPosition, 0);
  EXPECT_EQ(par.RisePosition, 10);
  EXPECT_EQ(par.RiseSpeed, 5);
  EXPECT_EQ(par.FallDecceleration, 20);
  EXPECT_EQ(par.FallJerk, 5000);
  EXPECT_EQ(par.RiseMove, MoveTypeVAI);
  EXPECT_EQ(par.FallMove, MoveTypeVAI);
}

TEST(MoveProfiles, BlocksAreLittleEndianScaledValuesPaddedTo32Bytes) {
  AnsiString error;
  const auto rise = RiseHalf(DefaultMove());
  const std::string vai = SetDataStr(BlockTypeVAI, rise, error);
  EXPECT_EQ(vai, Bytes({0xA0, 0x86, 0x01, 0x00, 0x40, 0x4B, 0x4C, 0x00, 0x80, 0x84, 0x1E, 0x00, 0x80, 0x84, 0x1E,
                        0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  const std::string vaij = SetDataStr(BlockTypeVAIJ, rise, error);
  EXPECT_EQ(vaij.substr(0, 16), vai.substr(0, 16));
  EXPECT_EQ(vaij.substr(16), Bytes({0x80, 0xF0, 0xFA, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  TSingleMoveParameter down = rise;
  down.Position = -2.5;  // -25000 in 0.1 µm, two's complement
  EXPECT_EQ(SetDataStr(BlockTypeVAI, down, error).substr(0, 4), Bytes({0x58, 0x9E, 0xFF, 0xFF}));
  EXPECT_TRUE(error.empty());
}

TEST(MoveProfiles, ValuesTheDriveCannotTakeAreRefused) {
  const struct {
    double TSingleMoveParameter::*Field;
    double Value;
  } cases[] = {
      {&TSingleMoveParameter::Position, 214748.4},  // 2147484000 in 0.1 µm: past int32
      {&TSingleMoveParameter::Position, -214748.4},
      {&TSingleMoveParameter::Speed, std::numeric_limits<double>::infinity()},
      {&TSingleMoveParameter::Acceleration, std::nan("")},
  };
  for (const auto& c : cases) {
    TSingleMoveParameter move = RiseHalf(DefaultMove());
    move.*c.Field = c.Value;
    AnsiString error;
    EXPECT_TRUE(SetDataStr(BlockTypeVAI, move, error).empty()) << c.Value;
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(BuildMoveCommand(move, 1, error).has_value());
  }
  // The largest position that fits still goes.
  TSingleMoveParameter move = RiseHalf(DefaultMove());
  move.Position = 214748.3647;
  AnsiString error;
  EXPECT_EQ(SetDataStr(BlockTypeVAI, move, error).substr(0, 4), Bytes({0xFF, 0xFF, 0xFF, 0x7F}));
  // A jerk the VAI layout leaves out does not matter to it.
  move.Jerk = std::numeric_limits<double>::infinity();
  EXPECT_EQ(SetDataStr(BlockTypeVAI, move, error).size(), 32u);
  EXPECT_TRUE(SetDataStr(BlockTypeVAIJ, move, error).empty());
}

TEST(MoveProfiles, CommandHeaderCarriesTheCountNibble) {
  EXPECT_EQ(NextCountNibble(0x0102), 3);
  EXPECT_EQ(NextCountNibble(0x010F), 0);
  EXPECT_EQ(NextCountNibble(0), 1);

  AnsiString error;
  auto move = RiseHalf(DefaultMove());
  const auto vai = BuildMoveCommand(move, 3, error);
  ASSERT_TRUE(vai.has_value());
  EXPECT_EQ(HeaderValueText(vai->Header), "$103");
  move.Move = MoveTypeVAIJ;
  const auto vaij = BuildMoveCommand(move, 0, error);
  ASSERT_TRUE(vaij.has_value());
  EXPECT_EQ(HeaderValueText(vaij->Header), "$3A00");
  EXPECT_EQ(vaij->Data.size(), 32u);
  EXPECT_EQ(HeaderValueText(5), "$05");

  move.Move = MoveTypeNone;
  EXPECT_FALSE(BuildMoveCommand(move, 3, error).has_value());
  EXPECT_EQ(error, "No move profile selected");
}

TEST(MoveProfiles, VAITimeIsTrapezoidalOrTriangular) {
  // Too short for 5 m/s: the triangle.
  EXPECT_DOUBLE_EQ(*CalculateVAITime(0, 0.01, 5, 20, 20), std::sqrt(0.002));
  EXPECT_DOUBLE_EQ(*CalculateVAITime(0.01, 0, 5, 20, 20), std::sqrt(0.002));
  // 1 m at 1 m/s, 10 m/s² both ways: 0.1 s up, 0.1 s down, 0.9 m at full speed.
  EXPECT_DOUBLE_EQ(*CalculateVAITime(0, 1, 1, 10, 10), 0.1 + 0.1 + 0.9);
}

TEST(MoveProfiles, VAIJTimeOfTheDefaultStroke) {
  // 10 mm at 20 m/s² and 5000 m/s³ never reaches 5 m/s: each half ramps for 4 ms to
  // 20 m/s² and peaks at about 0.409 m/s, so t = 2 (0.409 / 20 + 20 / 5000).
  const double t = *CalculateVAJITime(0, 0.01, 5, 20, 20, 5000);
  EXPECT_NEAR(t, 0.0489, 1e-4);
  // Speed-limited: 1 m at 0.1 m/s reaches the speed; the constant part dominates.
  const double slow = *CalculateVAJITime(0, 1, 0.1, 10, 10, 1000);
  EXPECT_GT(slow, 10.0);
  EXPECT_LT(slow, 10.1);
}

TEST(MoveProfiles, MovesWithoutADefinedTimeGiveNone) {
  EXPECT_FALSE(CalculateVAITime(0, 0.01, 0, 20, 20));
  EXPECT_FALSE(CalculateVAITime(0, 0.01, 5, 0, 20));
  EXPECT_FALSE(CalculateVAITime(0, 0.01, 5, 20, 0));
  EXPECT_FALSE(CalculateVAITime(0, std::nan(""), 5, 20, 20));
  EXPECT_FALSE(CalculateVAJITime(0, 0.01, 5, 20, 20, 0));
  EXPECT_FALSE(CalculateVAJITime(0.01, 0.01, 5, 20, 20, 5000));
  // A zero-length VAI move takes no time.
  EXPECT_EQ(*CalculateVAITime(0.01, 0.01, 5, 20, 20), 0);

  auto par = DefaultMove();
  par.FallSpeed = 0;
  EXPECT_TRUE(CalculateUpMoveTime(par));
  EXPECT_FALSE(CalculateUpDownMoveTime(par));
}

TEST(MoveProfiles, UpAndUpDownTimesAddTheirMargins) {
  auto par = DefaultMove();
  const double vai = std::sqrt(0.002);
  EXPECT_DOUBLE_EQ(*CalculateUpDownMoveTime(par), 0.2 + 2 * vai);
  EXPECT_DOUBLE_EQ(*CalculateUpMoveTime(par), vai + 0.1);
  par.RiseMove = MoveTypeVAIJ;
  const double vaij = *CalculateVAJITime(0, 0.01, 5, 20, 20, 5000);
  EXPECT_DOUBLE_EQ(*CalculateUpMoveTime(par), vaij + 0.3);
  EXPECT_DOUBLE_EQ(*CalculateUpDownMoveTime(par), 0.2 + vaij + vai);
}

}  // namespace
