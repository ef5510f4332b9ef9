// A channel's decoding of raw samples, its extremes, and the export and import of its
// decoded values.
#include "oscilloscope/ChannelData.h"

#include <bit>
#include <cmath>
#include <limits>

#include "RefCountedTest.h"
#include "platform/Dialogs.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"

using namespace vt;

namespace {

// Tests how a channel turns raw 64-bit samples into values and back. Most tests build a TChanData,
// through Channel or by hand, then compare what GetData, GetMaxMin, ExportData or ImportData give
// with numbers worked out beforehand. The fixture puts its own message handler in place for the
// length of a test, so texts the channel would show the user land in Boxes, where a test can count
// and read them.
class ChannelDataTest : public RefCountedTest {
 protected:
  void SetUp() override {
    RefCountedTest::SetUp();
    // The handler captures this, so it must not outlive the fixture; TearDown takes it out again.
    SetShowMessageHandler([this](const std::u16string& Text) { Boxes.push_back(Text); });
  }
  void TearDown() override {
    // Removed before the base tears down and the fixture with its Boxes goes away, since a later
    // message would otherwise reach a dead object.
    SetShowMessageHandler(nullptr);
    RefCountedTest::TearDown();
  }

  // Builds a channel from raw bits. The count has to be set before the samples, because SetData
  // throws for an index past it, and Raw needs at least one entry, because a count of 0 throws
  // too.
  static TChanData Channel(std::int32_t Type, std::initializer_list<std::int64_t> Raw, double Scale = 1.0,
                           double Offset = 0.0) {
    TChanData channel;
    channel.FVarType = Type;
    channel.FVarScale = Scale;
    channel.FVarOffset = Offset;
    channel.SetNumberOfValues(static_cast<std::int32_t>(Raw.size()));
    std::int32_t i = 0;
    for (std::int64_t r : Raw) channel.SetData(i++, r);
    return channel;
  }

  // Message texts in the order they were shown; a test that expects silence checks that it is
  // empty.
  std::vector<std::u16string> Boxes;
};

TEST_F(ChannelDataTest, DecodesEachTypeFromItsRawBits) {
  struct Case {
    std::int32_t Type;
    std::int64_t Raw;
    double Scale, Offset;
    double Expected;
  };
  // Scaled types decode as raw * Scale + Offset after the raw bits are narrowed to the type: 65535
  // as ovtSInt16 is -1, and -1 * 2 + 1 gives -1. The float row expects the scaled product narrowed
  // to float again, since EXPECT_EQ compares exactly and the double product would differ.
  const Case cases[] = {
      {ovtSInt16, 65535, 2.0, 1.0, -1.0},
      {ovtSInt16, 32767, 1.0, 0.0, 32767.0},
      {ovtUInt16, 65535, 1.0, 0.0, 65535.0},
      {ovtSInt32, 4294967295, 1.0, 0.0, -1.0},
      {ovtUInt32, 4294967295, 1.0, 0.0, 4294967295.0},
      {ovtSInt48, (std::int64_t{1} << 48) - 1, 1.0, 0.0, -1.0},
      {ovtUInt48, (std::int64_t{1} << 48) - 1, 1.0, 0.0, 281474976710655.0},
      {ovtSInt8, 128, 1.0, 0.0, -128.0},
      {ovtUInt8, 128, 0.5, 0.0, 64.0},
      {ovtUInt16Enum, 3, 1.0, 0.0, 3.0},
      {ovtUInt8Enum, 3, 1.0, 10.0, 13.0},
      {ovtSInt64, -5, 1.0, 0.0, -5.0},
      {ovtUInt64, -1, 1.0, 0.0, 18446744073709551615.0},
      {ovtBool, 2, 5.0, 3.0, 1.0},  // unscaled
      {ovtBool, 0, 5.0, 3.0, 0.0},
      {ovtFloat, std::bit_cast<std::int32_t>(1.5f), 0.1, 0.0, static_cast<float>(1.5f * 0.1)},
      {ovtDouble, std::bit_cast<std::int64_t>(2.25), 2.0, 0.5, 5.0},
  };
  for (const Case& c : cases) {
    TChanData channel = Channel(c.Type, {c.Raw}, c.Scale, c.Offset);
    EXPECT_EQ(channel.GetData(0), c.Expected) << "type " << c.Type << " raw " << c.Raw;
  }
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(ChannelDataTest, ANewChannelHoldsOneZeroSample) {
  TChanData channel;
  EXPECT_EQ(channel.GetNumberOfValues(), 1);
  EXPECT_EQ(channel.GetData(0), 0.0);
  // A count of 0 is refused, so a channel keeps at least one sample. An index past the end and a
  // negative one are refused with different texts, and none of the three failed calls may alter
  // the count or the sample.
  EXPECT_THROW_MSG(channel.SetNumberOfValues(0), "TChanData.SetNumberOfValues: NumOfValues must be positiv.");
  EXPECT_THROW_MSG(channel.SetData(1, 5), "TChanData.SetData + index out of bound.");
  EXPECT_THROW_MSG(channel.SetData(-1, 5), "col index out of bounds");
  EXPECT_EQ(channel.GetNumberOfValues(), 1);
  EXPECT_EQ(channel.GetData(0), 0.0);
}

TEST_F(ChannelDataTest, BooleanExtremesAreFixedAndBool16ReadsItsMask) {
  TChanData channel = Channel(ovtBool16, {0x0008, 0x0007}, 3.0, 1.0);
  // The mask picks the bit: 0x0008 & 8 is set and reads 1, 0x0007 & 8 is clear and reads 0. Scale
  // 3 and offset 1 play no part.
  channel.FBitValue = 8;
  EXPECT_EQ(channel.GetData(0), 1.0);
  EXPECT_EQ(channel.GetData(1), 0.0);
  // Now both samples read 0, yet the maximum stays 1: the extremes of a boolean do not come from
  // its samples.
  channel.SetData(0, 0);
  double max = -7, min = -7;
  channel.GetMaxMin(max, min);
  EXPECT_EQ(max, 1.0);
  EXPECT_EQ(min, 0.0);
}

TEST_F(ChannelDataTest, ExtremesDecodeAsGetDataDoes) {
  // Comparing the signed raw values would make -1 the minimum; read as unsigned it is the maximum,
  // and 2 is the minimum.
  TChanData channel = Channel(ovtUInt64, {5, -1, 3, 2});
  double max = 0, min = 0;
  channel.GetMaxMin(max, min);
  EXPECT_EQ(max, 18446744073709551615.0);
  EXPECT_EQ(min, 2.0);
  // Decoded, the samples are 5, -0.5, -1 and 3.5, so the extremes belong to raw 10 and 65534, not
  // to the largest and smallest raw numbers.
  channel = Channel(ovtSInt16, {10, 65535, 65534, 7}, 0.5);
  channel.GetMaxMin(max, min);
  EXPECT_EQ(max, 5.0);
  EXPECT_EQ(min, -1.0);
}

TEST_F(ChannelDataTest, AnUnknownTypeIsReportedOncePerType) {
  TChanData channel = Channel(ovtUInt32Enum, {1, 2, 3});
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(channel.GetData(i), 0.0);
  // Preset to 4 to show that GetMaxMin leaves its arguments alone for an unknown type. It adds no
  // box either, as GetData has already reported this type.
  double max = 4, min = 4;
  channel.GetMaxMin(max, min);
  EXPECT_EQ(max, 4.0);
  EXPECT_EQ(min, 4.0);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], u"TChanData.GetData: unknown variable type.");
  // Another unknown type is news again; a known one between them resets nothing else.
  channel.FVarType = 8;
  channel.GetMaxMin(max, min);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[1], u"TChanData.GetMaxMin: unknown variable type.");
}

TEST_F(ChannelDataTest, SetOneValueWithTheFlagStartsAgainFromTheFirstSample) {
  TChanData channel;
  channel.SetNumberOfValues(500);
  channel.SetData(0, 11);
  channel.FStartTime = -3;
  channel.FTimePerIndex = 0.25;
  // The flag drops the count from 500 to 2: the first sample stays, 42 follows it, and start time
  // and time step go back to 0 and 1. Without the flag the next value is simply appended.
  channel.SetOneValue(true, 42);
  EXPECT_EQ(channel.GetNumberOfValues(), 2);
  EXPECT_EQ(channel.GetData(0), 11.0);
  EXPECT_EQ(channel.GetData(1), 42.0);
  EXPECT_EQ(channel.FStartTime, 0.0);
  EXPECT_EQ(channel.FTimePerIndex, 1.0);
  channel.SetOneValue(false, 43);
  EXPECT_EQ(channel.GetNumberOfValues(), 3);
}

TEST_F(ChannelDataTest, ExportedValuesImportBackToTheSameRawSamples) {
  struct Case {
    std::int32_t Type;
    std::vector<std::int64_t> Raw;
    std::vector<double> Exported;
    std::vector<std::int64_t> Imported = {};  // when other than Raw: the same value read back
  };
  // With scale 0.5 and offset 1, raw 10 exports as 6. Raw 65535 as ovtSInt16 exports as 0.5 and
  // comes back as (0.5 - 1) / 0.5 = -1, the same value with other upper bits, hence its Imported
  // list. The ovtUInt64 sample has its top bit set, so it survives only if both directions treat
  // it as unsigned.
  const Case cases[] = {
      {ovtUInt16, {10, 20}, {6.0, 11.0}},
      {ovtSInt16, {65535, 3}, {0.5, 2.5}, {-1, 3}},
      {ovtUInt64, {std::numeric_limits<std::int64_t>::min() + 4096, 0}, {4611686018427389952.0, 1.0}},
      {ovtFloat, {std::bit_cast<std::int32_t>(-3.0f), 0}, {-0.5, 1.0}},
      {ovtDouble, {std::bit_cast<std::int64_t>(6.0)}, {4.0}},
      {ovtBool16, {8, 0}, {1.0, 0.0}},
      {ovtBool, {1, 0}, {1.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    TChanData source;
    source.FVarType = c.Type;
    source.FVarScale = 0.5;
    source.FVarOffset = 1.0;
    source.FBitValue = 8;
    source.SetNumberOfValues(static_cast<std::int32_t>(c.Raw.size()));
    for (std::size_t i = 0; i < c.Raw.size(); ++i) source.SetData(static_cast<std::int32_t>(i), c.Raw[i]);
    const TRef<TSLDictionary> dict = MakeRef<TSLDictionary>();
    source.ExportData(dict.get());
    const auto* values = CheckedCast<TSLArray>(dict->GetObjWithName(u"DataArray"));
    ASSERT_EQ(values->GetCount(), static_cast<int>(c.Exported.size()));
    for (std::size_t i = 0; i < c.Exported.size(); ++i)
      EXPECT_EQ(values->GetFloatAtIndex(static_cast<int>(i)), c.Exported[i]);

    // ImportData converts with the channel's own type, scale and offset, so these are set before
    // the call.
    TChanData imported;
    imported.FVarType = c.Type;
    imported.FVarScale = 0.5;
    imported.FVarOffset = 1.0;
    imported.FBitValue = 8;
    imported.ImportData(dict.get());
    ASSERT_EQ(imported.GetNumberOfValues(), static_cast<std::int32_t>(c.Raw.size()));
    const std::vector<std::int64_t>& raw = c.Imported.empty() ? c.Raw : c.Imported;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      EXPECT_EQ(imported.DataArray.GetValue(static_cast<std::int32_t>(i), 0), raw[i]);
      EXPECT_EQ(imported.GetData(static_cast<std::int32_t>(i)), c.Exported[i]);
    }
  }
}

TEST_F(ChannelDataTest, ImportWithoutScaleOrValuesTakesNothingItCannotMean) {
  TChanData channel;
  // A scale of 0 cannot be divided by, so the 12.5 below becomes raw 0, as does the NaN; both
  // still count as samples.
  channel.FVarScale = 0.0;
  const TRef<TSLDictionary> dict = MakeRef<TSLDictionary>();
  channel.ImportData(dict.get());  // no key: nothing changes
  EXPECT_EQ(channel.GetNumberOfValues(), 1);
  dict->SetObjWithName(u"DataArray", MakeRef<TSLArray>().get());
  channel.ImportData(dict.get());
  EXPECT_EQ(channel.GetNumberOfValues(), 1);
  const TRef<TSLArray> values = MakeRef<TSLArray>();
  values->AddObject(MakeRef<TSLDouble>(12.5).get());
  values->AddObject(MakeRef<TSLDouble>(std::nan("")).get());
  dict->DefineObject(u"DataArray", values.get());
  channel.ImportData(dict.get());
  ASSERT_EQ(channel.GetNumberOfValues(), 2);
  EXPECT_EQ(channel.DataArray.GetValue(0, 0), 0);
  EXPECT_EQ(channel.DataArray.GetValue(1, 0), 0);
  // A value of another class is the caller's error.
  values->AddObject(MakeRef<TSLLongint>(3).get());
  // The dictionary holds the same array object, so the added integer reaches this import without
  // being stored again.
  EXPECT_THROW_MSG(channel.ImportData(dict.get()), "Invalid class typecast");
}

// Each sample comes back raw only when the variable's type holds it, rounding included.
TEST_F(ChannelDataTest, SamplesOutsideTheVariablesRangeAreRefused) {
  struct TCase {
    std::int32_t Type;
    double Scale, Value;
    bool Taken;
  };
  // The range check applies to the rounded raw value: 32767.4 becomes 32767 and fits, 32767.5
  // becomes 32768 and does not, while -0.5 rounds to 0 and fits an unsigned type. The scale is
  // undone first: 32767.5 / 0.5 is 65535, the last ovtUInt16 value, and 32768 / 0.5 is one too
  // many.
  const TCase cases[] = {
      {ovtSInt16, 1.0, 32767.4, true},       {ovtSInt16, 1.0, 32767.5, false},  {ovtSInt16, 1.0, -32768.5, true},
      {ovtSInt16, 1.0, -32769.0, false},     {ovtUInt16, 1.0, -0.5, true},      {ovtUInt16, 1.0, -1.0, false},
      {ovtUInt16, 0.5, 32767.5, true},       {ovtUInt16, 0.5, 32768.0, false},  {ovtUInt8, 1.0, 256.0, false},
      {ovtSInt32, 1.0, 2147483648.0, false}, {ovtUInt32, 1.0, 4294967295.0, true},
      {ovtSInt64, 1.0, 9.3e18, false},       {ovtUInt64, 1.0, 1.8e19, true},    {ovtUInt64, 1.0, 1.9e19, false},
      {ovtFloat, 1.0, 1e38, true},           {ovtFloat, 1.0, 1e39, false},      {ovtDouble, 1.0, 1e300, true},
      {ovtBool, 1.0, 1e300, true},
  };
  for (const TCase& c : cases) {
    TChanData channel;
    channel.FVarType = c.Type;
    channel.FVarScale = c.Scale;
    const TRef<TSLDictionary> entry = MakeRef<TSLDictionary>();
    const TRef<TSLArray> values = MakeRef<TSLArray>();
    // 1.0 fits each type in the table, so a refusal is due to the second value, and the count
    // afterwards shows that the first was not taken alone.
    values->AddObject(MakeRef<TSLDouble>(1.0).get());
    values->AddObject(MakeRef<TSLDouble>(c.Value).get());
    entry->SetObjWithName(u"DataArray", values.get());
    bool raised = false;
    try {
      channel.ImportData(entry.get());
    } catch (const Exception&) {
      raised = true;
    }
    EXPECT_EQ(!raised, c.Taken) << c.Type << " " << c.Value;
    // Refused: the channel keeps its one sample.
    EXPECT_EQ(channel.GetNumberOfValues(), c.Taken ? 2 : 1) << c.Type << " " << c.Value;
  }
}

}  // namespace
