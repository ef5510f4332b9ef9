// The motion command panel's value rules without a drive: ranges, hexadecimal and
// decimal entries, the split of a physical entry, and the increment buttons' moves.
#include <gtest/gtest.h>

#include "controlpanel/ControlPanelManagers.h"
#include "controlpanel/MotionCmdEntry.h"
#include "platform/Exceptions.h"

using namespace vt;

namespace {

// Checks how typed text becomes a parameter value, and which four values an increment button
// sends, by calling the free functions of the entry rules directly. Each test gets a fresh manager
// in the global ControlPanelManager, which is cleared again afterwards. Refusal turns a thrown
// exception into its message, so accepted and refused entries can be compared in the same tables.
class MotionCmdEntry : public ::testing::Test {
 protected:
  void SetUp() override { ControlPanelManager = std::make_unique<TControlPanelManager>(); }
  void TearDown() override { ControlPanelManager.reset(); }

  // The message a refused entry raises; "" when it is taken.
  template <typename F>
  static std::string Refusal(F&& Entry) {
    // An exception with an empty message would look like an accepted entry, and one not derived
    // from std::exception passes through and fails the test.
    try {
      Entry();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(MotionCmdEntry, HexEntriesDropBlanksAndTheMark) {
  for (const char* text : {"  1Ah", "1AH", "1A", "\t1a"}) EXPECT_EQ(HexEntryValue(UInt32, text), 26) << text;
  // The same digits depend on the type: FFFF is -1 as SInt16 but 65535 as Uint16.
  EXPECT_EQ(HexEntryValue(SInt16, "FFFF"), -1);
  EXPECT_EQ(HexEntryValue(Uint16, "FFFFh"), 65535);
  for (const char* blank : {"", "   ", "\t"})
    EXPECT_EQ(Refusal([&] { HexEntryValue(Uint16, blank); }), "Invalid in Hex Value!");
}

// Digits beyond the type's bytes are refused rather than cut off: 1FFFF as SInt16 would
// otherwise read as -1, 100000000 as UInt32 as 0.
TEST_F(MotionCmdEntry, HexEntriesWiderThanTheTypeAreRefused) {
  const struct {
    TParType Type;
    const char* Text;
    const char* Message;
  } cases[] = {
      {SInt16, "1FFFF", "Value out of Range (16 bit signed integer range)!"},
      {SInt16, "10000h", "Value out of Range (16 bit signed integer range)!"},
      {Uint16, "10000", "Value out of Range (16 bit unsigned integer range)!"},
      {SInt32, "1FFFFFFFF", "Value out of Range (32 bit signed integer range)!"},
      {UInt32, "100000000", "Value out of Range (32 bit unsigned integer range)!"},
      {SInt32, "FFFFFFFFFFFFFFFF", "Value out of Range (32 bit signed integer range)!"},
  };
  // The sixteen F digits show why the width has to be judged by the digits: as a signed 64 bit
  // number they are -1, which lies within SInt32.
  for (const auto& c : cases) EXPECT_EQ(Refusal([&] { HexEntryValue(c.Type, c.Text); }), c.Message) << c.Text;
  EXPECT_EQ(HexEntryValue(SInt32, "FFFFFFFF"), -1);
  // Exactly as many digits as the type holds are fine, even with the sign bit set: 8000 is the
  // lowest SInt16.
  EXPECT_EQ(HexEntryValue(SInt16, "8000"), -32768);
}

TEST_F(MotionCmdEntry, EachTypeRefusesValuesOutsideItsRange) {
  const struct {
    TParType Type;
    std::int64_t Low, High;
    const char* Message;
  } cases[] = {
      {SInt32, INT32_MIN, INT32_MAX, "Value out of Range (32 bit signed integer range)!"},
      {UInt32, 0, UINT32_MAX, "Value out of Range (32 bit unsigned integer range)!"},
      {SInt16, INT16_MIN, INT16_MAX, "Value out of Range (16 bit signed integer range)!"},
      {Uint16, 0, UINT16_MAX, "Value out of Range (16 bit unsigned integer range)!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    EXPECT_EQ(Refusal([&] { CheckIntRange(c.Type, c.Low); }), "");
    EXPECT_EQ(Refusal([&] { CheckIntRange(c.Type, c.High); }), "");
    // Low and High are 64 bit, so one step beyond the 32 bit limits does not overflow.
    EXPECT_EQ(Refusal([&] { CheckIntRange(c.Type, c.Low - 1); }), c.Message);
    EXPECT_EQ(Refusal([&] { CheckIntRange(c.Type, c.High + 1); }), c.Message);
  }
  // A float parameter has no integer range, so even the lowest 64 bit value passes.
  EXPECT_EQ(Refusal([] { CheckIntRange(FLOAT_IEEE754, INT64_MIN); }), "");
  // The header as a decimal entry.
  EXPECT_EQ(Refusal([] { DecEntryValue(Uint16, "65536"); }), "Value out of Range (16 bit unsigned integer range)!");
  EXPECT_EQ(DecEntryValue(Uint16, "65535"), 65535);
  EXPECT_NE(Refusal([] { DecEntryValue(SInt32, "12x"); }), "");
}

TEST_F(MotionCmdEntry, PhysicalEntriesSplitIntoNumberAndUnit) {
  const struct {
    const char *Text, *Number, *Unit;
  } cases[] = {
      {"  12.5 mm", "12.5", "mm"}, {"-3", "-3", ""},         {"1.5E3 mm", "1.5E3 ", "mm"},
      {"2E5", "2E5", ""},          {"7 in", "7", "in"},       {"\t4\t mm/s", "4", "mm/s"},
  };
  // An E directly after digits belongs to the number, so "2E5" has no unit. After an exponent the
  // blank before the unit stays with the number, as in "1.5E3 ", while "12.5 mm" gives "12.5"
  // without it.
  for (const auto& c : cases) {
    const TScaledEntry entry = SplitScaledEntry(c.Text);
    EXPECT_EQ(entry.Number, c.Number) << c.Text;
    EXPECT_EQ(entry.Unit, c.Unit) << c.Text;
  }
}

TEST_F(MotionCmdEntry, IncrementButtonsMoveByMillimetresOrDegrees) {
  using P = std::array<std::int64_t, 4>;
  // The direction changes the sign of the first value only. The first flag picks the larger step,
  // 100000 instead of 10000 or 360 instead of 10, and the second picks degrees.
  EXPECT_EQ(IncrementMovePars(1, true, false, 1), (P{100000, 10000, 100000, 100000}));
  EXPECT_EQ(IncrementMovePars(-1, false, false, 1), (P{-10000, 10000, 100000, 100000}));
  EXPECT_EQ(IncrementMovePars(1, false, true, 1), (P{10, 36, 36, 36}));
  EXPECT_EQ(IncrementMovePars(-1, true, true, 1), (P{-360, 36, 36, 36}));
  // The drive's factor divides, halves to even.
  EXPECT_EQ(IncrementMovePars(1, false, true, 4), (P{2, 9, 9, 9}));
  // 10 / 8 = 1.25 gives 1, and 36 / 8 = 4.5 goes to the even 4. In the line before, 10 / 4 = 2.5
  // gives 2.
  EXPECT_EQ(IncrementMovePars(1, false, true, 8), (P{1, 4, 4, 4}));
}

}  // namespace
