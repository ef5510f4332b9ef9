/*
 * Checks how raw drive values turn into shown values and back, and how units are found by UUID. A
 * unit is built from a dictionary record that gives a scale and offset per unit system; showing
 * computes (raw × scale + offset) × factor, and the way back undoes these steps in reverse and
 * then rounds to an integer. The tests take the conversions from the plain round trip through
 * rounding, value texts and refused values to the block conversion, which is held against the
 * per-value one. The last tests cover the list that collects the units of several modules and the
 * choice of the unit system. Units with a missing or unknown source fall back on the shared
 * neutral unit or on zero fields, so both appear as test subjects too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "ParameterFixture.h"
#include "parameters/units/DeviceUnit.h"
#include "parameters/units/DeviceUnitList.h"
#include "platform/Format.h"
#include "platform/NumberText.h"

namespace vt::test {
namespace {

// The largest signed 64-bit integer has no exact double and rounds up to this value, so 2^63 is
// the first double too large for a signed raw value, while -2^63 still fits.
constexpr double Two63 = 9223372036854775808.0;
// The first double beyond the unsigned range; the unsigned conversions answer it with UINT64_MAX
// where the signed ones raise for 2^63.
constexpr double Two64 = 18446744073709551616.0;

// A unit record: SI and Metric scale 0.5 and offset 10 (Metric with factor UPID 2049),
// Imperial scale 2 and offset 1, no rotative groups unless Extra adds them.
std::string UnitRecord(int UUID, const std::string& Name, const std::string& Extra = "") {
  // Offsets and scales need their decimal point: an integer such as 1 is refused as a wrong type.
  // Extra lands inside the record's closing bracket, so it can add keys, and the finished text can
  // also stand as an element of a /Units array.
  return Format(
      "[D /UUID %d /UnitName '%s' /SICaption 'm' /SIOffset 10.0 /SIScale 0.5 /SIFUpid 2049"
      " /MetricCaption 'mm' /MetricOffset 10.0 /MetricScale 0.5 /MetricFUpid 2049"
      " /ImperialCaption 'in' /ImperialOffset 1.0 /ImperialScale 2.0 %s]",
      UUID, Name, Extra);
}

class DeviceUnitTest : public ParameterTest {
 protected:
  // The name Position given here comes back in the expected error texts, where units without a
  // record or name show an empty one.
  TDeviceUnit Unit(const std::string& Extra = "") { return TDeviceUnit(&Dict(UnitRecord(7, "Position", Extra))); }
};

// Each row converts raw 4 to its shown value and back. The scales, offsets and factor are all
// exact in binary, so the doubles can be compared with plain equality.
TEST_F(DeviceUnitTest, EverySystemPicksItsScaleOffsetCaptionAndFactor) {
  const TDeviceUnit unit = Unit();
  struct Case {
    TUnitSystem system;
    const char16_t* caption;
    std::int32_t fupid;
    double shown;  // raw 4 with factor 2
  } cases[] = {
      {usSI, u"m", NoFactorUPID, 12},           // the factor and the record's SI factor UPID are ignored
      {usMetric, u"mm", 2049, 24},              // (4 × 0.5 + 10) × 2
      {usEnglish, u"", NoFactorUPID, 8},        // the raw value times the factor
      {usImperial, u"in", NoFactorUPID, 9},     // no factor
      {usRotDegree, u"", NoFactorUPID, 8},      // group missing: scale 1, offset 0, with factor
      {usRotUmin, u"", NoFactorUPID, 4},        // group missing, no factor
      {TUnitSystem(6), u"", NoFactorUPID, 8},   // no such system: like English
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.system));
    const TUnitInfo info = unit.GetUnitInfo(c.system);
    EXPECT_EQ(info.Caption, c.caption);
    EXPECT_EQ(unit.GetUnitCaption(c.system), c.caption);
    // The factor UPID and the use of the factor are separate answers: English and the missing
    // degree group report no factor UPID, yet their conversions still multiply by the factor the
    // caller passes.
    EXPECT_EQ(info.FUPID, c.fupid);
    EXPECT_EQ(unit.IntToVal_2(4, c.system, 2, false, {}), c.shown);
    EXPECT_EQ(unit.IntToValStr(4, c.system, 2, false, {}), FloatToStr(c.shown));
    // The way back undoes the factor first, then the offset, then the scale: Metric 24 / 2 = 12,
    // 12 - 10 = 2, 2 / 0.5 = 4. In another order the offset would be scaled as well.
    EXPECT_EQ(unit.ValToInt_2(c.shown, c.system, 2), 4);
    EXPECT_EQ(unit.ValToUInt_2(c.shown, c.system, 2), 4u);
    EXPECT_EQ(unit.ValToFloat_2(c.shown, c.system, 2), 4.0);
    EXPECT_EQ(unit.ValStrToInt_2(FloatToStr(c.shown), c.system, 2), 4);
  }
  // Without factor.
  EXPECT_EQ(unit.IntToVal(4, usMetric), 12);
  EXPECT_EQ(unit.ValToInt(12, usMetric), 4);
  EXPECT_EQ(unit.ValStrToInt("12", usSI), 4);
  // Imperial with its own scale and offset: (9 - 1) / 2 = 4.
  EXPECT_EQ(unit.ValToUInt(9, usImperial), 4u);
}

TEST_F(DeviceUnitTest, RecordKeys) {
  // With the rotative groups present, degrees take their factor UPID from the record, while the
  // 2052 given for Umin must have no effect.
  const TDeviceUnit rot = Unit("/RotDegreeCaption 'deg' /RotDegreeFUPID 2051 /RotDegreeOffset 0.0 /RotDegreeScale 0.1 "
                               "/RotUminCaption 'rpm' /RotUminFUpid 2052 /RotUminOffset 0.0 /RotUminScale 60.0");
  EXPECT_EQ(rot.UUID(), 7);
  EXPECT_EQ(rot.Name(), u"Position");
  EXPECT_EQ(rot.GetUnitInfo(usRotDegree).FUPID, 2051);
  EXPECT_EQ(rot.GetUnitInfo(usRotUmin).FUPID, NoFactorUPID);  // no factor in Rotative Umin
  EXPECT_EQ(rot.GetUnitCaption(usRotUmin), u"rpm");
  // 40 × 0.1 × 2 = 8. The scale 0.1 is not exact in binary, hence the comparison with a tolerance.
  EXPECT_DOUBLE_EQ(rot.IntToVal_2(40, usRotDegree, 2, false, {}), 8);
  EXPECT_EQ(TDeviceUnit(&Dict("[D /UUID 1 /UnitName 'x' /SICaption '' /SIOffset 0.0 /SIScale 1.0 /MetricCaption ''"
                              " /MetricOffset 0.0 /MetricScale 1.0 /ImperialCaption '' /ImperialOffset 0.0"
                              " /ImperialScale 1.0 ]"))
                .GetUnitInfo(usMetric)
                .FUPID,
            NoFactorUPID);  // a missing factor UPID

  // A rotative group may be absent as a whole, but one that is begun without its scale makes the
  // constructor raise instead of falling back on scale 1.
  EXPECT_THROW_MSG(Unit("/RotDegreeCaption 'deg' /RotDegreeFUPID 2051 /RotDegreeOffset 0.0"),
                   "TSLDictionary error: no object named RotDegreeScale");
  EXPECT_THROW_MSG(TDeviceUnit(&Dict("[D /UUID 1 /UnitName 'x' /SICaption 'm' /SIOffset 0.0 /SIScale 1 ]")),
                   "Invalid class typecast");  // an integer where a real must be
  EXPECT_THROW_MSG(TDeviceUnit(&Dict("[D /UUID 1 /SICaption 'm' ]")), "TSLDictionary error: no object named UnitName");

  const TDeviceUnit empty(nullptr);  // every field zero
  EXPECT_EQ(empty.GetUnitInfo(usSI).Scale, 0);
  EXPECT_EQ(empty.UUID(), 0);
}

// A half goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, and negative values mirror
// this. Rounding halves away from zero would fail on 2.5, -2.5 and 0.5.
TEST_F(DeviceUnitTest, RawValuesRoundHalfToEven) {
  const TDeviceUnit& plain = TDeviceUnit::Neutral();  // scale 1, offset 0
  const struct {
    double value;
    std::int64_t raw;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {2.4999, 2}, {-9.2e18, -9200000000000000000}};
  for (const auto& c : cases) {
    EXPECT_EQ(plain.ValToInt(c.value, usSI), c.raw) << c.value;
    EXPECT_EQ(plain.ValToInt_2(c.value, usMetric, 1), c.raw) << c.value;
  }
  EXPECT_EQ(plain.ValToUInt_2(2.5, usMetric, 1), 2u);

  // Unsigned conversions clamp instead of raising: negative values become 0 and values from 2^64
  // up become UINT64_MAX. Doubles just above 2^63 lie 2048 apart, so 2^63 + 4096 is exact and
  // shows that the upper half of the range keeps its precision.
  const struct {
    double value;
    std::uint64_t raw;
  } unsignedCases[] = {
      {-5, 0}, {0, 0}, {Two63 + 4096, (1ULL << 63) + 4096}, {Two64, UINT64_MAX}, {Two64 * 2, UINT64_MAX}};
  for (const auto& c : unsignedCases) {
    EXPECT_EQ(plain.ValToUInt_2(c.value, usMetric, 1), c.raw) << c.value;
    EXPECT_EQ(plain.ValToUInt(c.value, usMetric), c.raw) << c.value;
  }
  EXPECT_EQ(plain.ValStrToUInt_2("-5", usSI, 1), 0u);
}

TEST_F(DeviceUnitTest, DisplayRoundingOnlyWhenAskedFor) {
  const TDeviceUnit& plain = TDeviceUnit::Neutral();
  // Rounding on, to three decimals. It takes effect only if it is on, SaveFlag is false and the
  // system is not SI; the next lines switch off one condition at a time.
  const TDisplayRounding on{true, 3};
  EXPECT_EQ(plain.FloatToVal_2(1.23456, usMetric, 1, false, on), 1.235);
  EXPECT_EQ(plain.FloatToVal_2(1.23456, usSI, 1, false, on), 1.23456);     // SI is never rounded
  EXPECT_EQ(plain.FloatToVal_2(1.23456, usMetric, 1, true, on), 1.23456);  // SaveFlag: the exact value
  EXPECT_EQ(plain.FloatToVal_2(1.23456, usMetric, 1, false, {false, 3}), 1.23456);
  // The factor is applied before rounding: 2 × 1.23456 = 2.46912, shown as 2.469.
  EXPECT_EQ(plain.IntToVal_2(2, usEnglish, 1.23456, false, on), 2.469);
  EXPECT_EQ(plain.IntToUValStr(5, usEnglish, 0.25, false, {true, 1}), "1.2");  // 1.25: half to even
  // 7 × 0.25 = 1.75 is an exact half at one decimal and goes up to the even 1.8, while 1.25 above
  // goes down to 1.2.
  EXPECT_EQ(plain.IntToUValStr(7, usEnglish, 0.25, false, {true, 1}), "1.8");

  // Too large for 64 bits with 3 decimals: 1E23 is divided five times before rounding,
  // and the result divided by the single-precision 1E-2.
  EXPECT_EQ(plain.FloatToValStr(1e20, usMetric, 1, false, on), "1.00000002235174E20");
  EXPECT_EQ(plain.FloatToValStr(-1e20, usMetric, 1, false, on), "-1.00000002235174E20");
  EXPECT_EQ(plain.FloatToValStr(1e100, usMetric, 1, false, on), "1E100");
  // Decimals outside the view's range 0 … 10 count as its nearer end.
  EXPECT_EQ(plain.FloatToVal_2(1.23456789012345, usMetric, 1, false, {true, 50}), 1.2345678901);
  // Decimals of -4 count as 0, so 2.5 becomes a whole number and its half goes to the even 2.
  EXPECT_EQ(plain.FloatToVal_2(2.5, usMetric, 1, false, {true, -4}), 2);
}

TEST_F(DeviceUnitTest, ValueTexts) {
  const TDeviceUnit& plain = TDeviceUnit::Neutral();
  EXPECT_EQ(plain.FloatToValStr(0.1, usSI, 1, true, {}), "0.1");
  EXPECT_EQ(plain.FloatToValStr(1e20, usSI, 1, true, {}), "1E20");
  EXPECT_EQ(plain.FloatToValStr(1e-5, usSI, 1, true, {}), "1E-5");
  // Texts carry at most 15 significant digits, so a large raw value does not survive the trip
  // through its text exactly.
  EXPECT_EQ(plain.IntToUValStr(UINT64_MAX, usSI, 1, true, {}), "1.84467440737096E19");
  EXPECT_EQ(plain.ValStrToFloat_2("1E-5", usSI, 1), 1e-5);
  // Text input takes the same half-to-even rounding as a number: -3.5 becomes -4.
  EXPECT_EQ(plain.ValStrToInt("-3.5", usSI), -4);
  EXPECT_THROW_MSG(plain.ValStrToInt_2("1,5", usMetric, 1), "'1,5' is not a valid floating point value");
  EXPECT_THROW(plain.ValStrToFloat_2("", usMetric, 1), EConvertError);
}

// Each message names the conversion, the cause and the unit. A zero scale or a zero factor is
// reported as a division by zero; a result that is NaN, infinite or beyond the signed range is
// reported with its value. For example, (1E300 - 10) / 0.5 gives the 2E300 in the text.
// FloatToValStr reports under the name FloatToVal_2.
TEST_F(DeviceUnitTest, ConversionsThatHaveNoRawValueFail) {
  const TDeviceUnit unit = Unit();
  const TDeviceUnit zero(nullptr);  // scale 0 in every system
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { zero.ValToInt(1, usSI); }, "TDeviceUnit.ValToInt: division by zero in unit ''"},
      {[&] { zero.ValToUInt(1, usSI); }, "TDeviceUnit.ValToUInt: division by zero in unit ''"},
      {[&] { zero.ValToFloat_2(1, usSI, 1); }, "TDeviceUnit.ValToFloat_2: division by zero in unit ''"},
      {[&] { unit.ValToInt_2(24, usMetric, 0); }, "TDeviceUnit.ValToInt_2: division by zero in unit 'Position'"},
      {[&] { unit.ValToUInt_2(24, usMetric, 0); }, "TDeviceUnit.ValToUInt_2: division by zero in unit 'Position'"},
      {[&] { unit.ValToInt(1e300, usMetric); }, "TDeviceUnit.ValToInt: 2E300 is out of range in unit 'Position'"},
      {[&] { TDeviceUnit::Neutral().ValToInt_2(Two63, usSI, 1); },
       "TDeviceUnit.ValToInt_2: 9.22337203685478E18 is out of range in unit ''"},
      {[&] { unit.ValToInt_2(1e308, usMetric, 1e-10); },
       "TDeviceUnit.ValToInt_2: INF is out of range in unit 'Position'"},
      {[&] { unit.FloatToVal_2(nan, usMetric, 1, true, {}); },
       "TDeviceUnit.FloatToVal_2: NAN is out of range in unit 'Position'"},
      {[&] { unit.FloatToValStr(1e308, usMetric, 10, true, {}); },
       "TDeviceUnit.FloatToVal_2: INF is out of range in unit 'Position'"},
  };
  for (const auto& c : cases) EXPECT_THROW_MSG(c.call(), c.message);
  EXPECT_THROW(zero.ValToInt(1, usSI), EConvertError);
  // (12 - 10) / 0.5 = 4: the factor is not divided by at all in SI, so a zero one causes no error.
  EXPECT_EQ(unit.ValToInt_2(12, usSI, 0), 4);  // SI ignores the factor, even 0
}

TEST_F(DeviceUnitTest, BlockConversionGivesThePerValueIntegersUpToTheFirstRefused) {
  const TDeviceUnit unit = Unit();
  // Halves of a raw step go to the even neighbour: SI 11.25, 11.75, 8.75, 9.25 are the
  // raw 2.5, 3.5, -2.5, -1.5.
  const std::vector<double> values = {11.25, 11.75, 8.75, 9.25, 10, -1e6, 12.4999, 1e15, -0.0};
  std::vector<std::int64_t> raw(values.size());
  // Bounds as wide as the type leave only the conversion itself to stop the run, so the returned
  // count must equal the number of values.
  ASSERT_EQ(unit.ValsToInts(values, usSI, 1, INT64_MIN, INT64_MAX, raw), values.size());
  EXPECT_EQ(std::vector<std::int64_t>(raw.begin(), raw.begin() + 4), (std::vector<std::int64_t>{2, 4, -2, -2}));
  for (TUnitSystem system : {usSI, usMetric, usImperial, usEnglish})
    for (double factor : {1.0, 2.0, -0.3}) {
      // The per-value conversion is the reference: the block must give the same integer for every
      // value, with a negative and a fractional factor too.
      ASSERT_EQ(unit.ValsToInts(values, system, factor, INT64_MIN, INT64_MAX, raw), values.size());
      for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(raw[i], unit.ValToInt_2(values[i], system, factor)) << values[i] << " in system " << system;
    }

  // It stops before a value the per-value conversion raises for, or one beyond the
  // bounds, having converted those before it.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const TDeviceUnit& plain = TDeviceUnit::Neutral();
  const struct {
    // The braces of the array bind the temporary zero unit below to this reference, which extends
    // its life to that of the array; a constructor in this struct would end that.
    const TDeviceUnit& unit;
    std::vector<double> values;
    TUnitSystem system;
    double factor;
    std::int64_t min, max;
    std::size_t converted;
    bool raises;  // the per-value conversion of the value it stopped at
  } cases[] = {
      {plain, {1, 2, nan, 3}, usSI, 1, INT64_MIN, INT64_MAX, 2, true},
      {plain, {1, -inf}, usMetric, 1, INT64_MIN, INT64_MAX, 1, true},
      {unit, {12, 14}, usMetric, 0, INT64_MIN, INT64_MAX, 0, true},  // a factor of 0
      {TDeviceUnit(nullptr), {0}, usSI, 1, INT64_MIN, INT64_MAX, 0, true},  // a scale of 0
      {plain, {-Two63, Two63}, usSI, 1, INT64_MIN, INT64_MAX, 1, true},
      {plain, {1e300}, usMetric, 1e-10, INT64_MIN, INT64_MAX, 0, true},
      // Bounds hold both ends; a half rounds before it is compared.
      {plain, {-3, 2.5, 3.4, 3.5}, usSI, 1, -3, 3, 3, false},
      {plain, {-3.5}, usSI, 1, -3, 3, 0, false},
      {plain, {2147483647.0, 2147483648.0}, usSI, 1, INT32_MIN, INT32_MAX, 1, false},
  };
  for (const auto& c : cases) {
    // Raw is filled with 77, a value none of the conversions yields, so an untouched element can
    // be told from a written one. Each case stops before its last value is converted, which keeps
    // the index of the refused value inside the vector.
    std::vector<std::int64_t> got(c.values.size(), 77);
    ASSERT_EQ(c.unit.ValsToInts(c.values, c.system, c.factor, c.min, c.max, got), c.converted) << c.values.back();
    for (std::size_t i = 0; i < c.converted; ++i) EXPECT_EQ(got[i], c.unit.ValToInt_2(c.values[i], c.system, c.factor));
    EXPECT_EQ(got[c.converted], 77);  // nothing written for the value refused
    // A stop has two causes. If the value itself has no raw integer, the per-value conversion
    // raises for it; if it only exceeds the bounds, as 3.5 rounding to 4 does against a maximum of
    // 3, that conversion still succeeds.
    if (c.raises)
      EXPECT_THROW(c.unit.ValToInt_2(c.values[c.converted], c.system, c.factor), EConvertError) << c.values.back();
    else
      EXPECT_NO_THROW(c.unit.ValToInt_2(c.values[c.converted], c.system, c.factor));
  }
  // No more than Raw holds.
  std::vector<std::int64_t> two(2);
  // The count is capped by the size of the output, and the remaining values are left unconverted:
  // 11.25 and 11.75 give 11 and 12.
  EXPECT_EQ(plain.ValsToInts(values, usSI, 1, INT64_MIN, INT64_MAX, two), 2u);
  EXPECT_EQ(two, (std::vector<std::int64_t>{11, 12}));
}

// Init adds to what earlier calls collected. The second module brings UUID 7 again, which is
// skipped, and 9, which is added; a module without /Units adds nothing, so three units remain.
TEST_F(DeviceUnitTest, UnitListKeepsTheFirstUnitOfEachUUID) {
  TDeviceUnitList units;
  units.Init(Dict("[D /Units [A " + UnitRecord(7, "Position") + UnitRecord(8, "Speed") + "] ]"));
  units.Init(Dict("[D /Units [A " + UnitRecord(7, "Other") + UnitRecord(9, "Force") + "] ]"));
  units.Init(Dict("[D /Caption 'no units']"));
  EXPECT_EQ(units.GetNumberOfUnits(), 3);
  EXPECT_EQ(units.GetUnitWithUUID(7).Name(), u"Position");
  EXPECT_EQ(units.GetUnitWithUUID(9).Name(), u"Force");

  // A malformed record fails the module whole: none of its units is added, and its
  // UUIDs stay free for the next module.
  EXPECT_THROW_MSG(units.Init(Dict("[D /Units [A " + UnitRecord(10, "Torque") + "[D /UUID 11 ] ] ]")),
                   "TSLDictionary error: no object named UnitName");
  EXPECT_EQ(units.GetNumberOfUnits(), 3);
  // The address is compared because an unknown UUID must yield the shared neutral unit itself.
  EXPECT_EQ(&units.GetUnitWithUUID(10), &TDeviceUnit::Neutral());
  units.Init(Dict("[D /Units [A " + UnitRecord(10, "Current") + "] ]"));
  EXPECT_EQ(units.GetUnitWithUUID(10).Name(), u"Current");
  EXPECT_THROW_MSG(units.Init(Dict("[D /Units 5 ]")), "Invalid class typecast");

  // A UUID naming no unit converts through the neutral unit.
  const TDeviceUnit& none = units.GetUnitWithUUID(42);
  EXPECT_EQ(&none, &TDeviceUnit::Neutral());
  const TUnitInfo info = none.GetUnitInfo(usMetric);
  EXPECT_EQ(info.Caption, u"");
  EXPECT_EQ(info.Offset, 0);
  EXPECT_EQ(info.Scale, 1);
  EXPECT_EQ(info.FUPID, NoFactorUPID);
  // Scale 1 and offset 0 leave the value alone, but the caller's factor still applies: 5 × 2 = 10.
  EXPECT_EQ(none.IntToVal_2(5, usMetric, 2, false, {}), 10);
  EXPECT_EQ(none.ValToInt_2(10, usMetric, 2), 5);
}

TEST(UnitSystems, FromDriveCodeAndFromName) {
  TDeviceUnitList units;
  EXPECT_EQ(units.GetUnitSystem(), usMetric);
  const struct {
    std::uint16_t code;
    TUnitSystem system;
  } codes[] = {{0, usMetric}, {1, usSI},        {2, usMetric},   {3, usImperial},
               {4, usRotDegree}, {5, usRotUmin}, {6, usMetric}, {0xFFFF, usMetric}};
  for (const auto& c : codes) {
    // No code maps to English, so starting from it shows that each code really sets a system,
    // including the unknown ones that fall back to Metric.
    units.SetUnitSystem(usEnglish);
    units.SetUnitSystemfromInt(c.code);
    EXPECT_EQ(units.GetUnitSystem(), c.system) << c.code;
  }

  // The names must stand in the order of the enumeration's values, since the index of a name is
  // compared with the system it yields.
  for (int i = 0; i < UnitSystemCount; ++i) EXPECT_EQ(StrToUnitSystem(UnitSystemStr[i]), i);
  EXPECT_EQ(StrToUnitSystem("Metric"), usMetric);
  // Names match only in their exact letter case and full form; anything else raises and does not
  // fall back to Metric as an unknown drive code does.
  EXPECT_THROW_MSG(StrToUnitSystem("metric"), "StrToUnitSystem: unit system with ID 'metric' not found");
  EXPECT_THROW_MSG(StrToUnitSystem("ME"), "StrToUnitSystem: unit system with ID 'ME' not found");
}

}  // namespace
}  // namespace vt::test
