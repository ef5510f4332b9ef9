#include "runtime/SpinWait.h"

#include <gtest/gtest.h>

using namespace vt;

// Work that comes during the spin ends it; a spin that ran out leaves the processor to
// others: the next waits sleep at once, without looking, and then spin again.
TEST(SpinBeforeSleep, AVainSpinStopsTheSpinningForAWhile) {
  TSpinBeforeSleep spin([] { return true; });
  int looks = 0;
  EXPECT_TRUE(spin.Spin([&] { return ++looks == 3; }));
  EXPECT_EQ(looks, 3);
  looks = 0;
  EXPECT_FALSE(spin.Spin([&] { return ++looks, false; }));
  EXPECT_GT(looks, 0);
  looks = 0;
  for (int wait = 0; wait < MxSleepsAfterVainSpin; ++wait) EXPECT_FALSE(spin.Spin([&] { return ++looks, true; }));
  EXPECT_EQ(looks, 0);
  EXPECT_TRUE(spin.Spin([&] { return ++looks, true; }));
  EXPECT_EQ(looks, 1);
}

// A machine with no processor to spare: every wait sleeps at once.
TEST(SpinBeforeSleep, NoSpinWithoutAProcessorToSpare) {
  TSpinBeforeSleep spin([] { return false; });
  int looks = 0;
  EXPECT_FALSE(spin.Spin([&] { return ++looks, true; }));
  EXPECT_EQ(looks, 0);
}
