// The comparison of two parameter lists: which entries count as different under the
// ranges, the level and the two check boxes, how a UPID only one side has is listed,
// the value cells with units or scales, and the difference file's lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parameters/data/ParameterComparison.h"

using namespace vt;

namespace {

// The UPID becomes decimal text in the path and name, so Entry(0x3017, "0.5") is "P12311" under
// "Servo\P12311", the texts the tests below expect. Raw data stays empty unless given.
TParaObject Entry(std::int32_t UPID, const char* Value, const char* Raw = "", bool Writable = true) {
  TParaObject o;
  o.UPID = UPID;
  o.Path = "Servo\\P" + std::to_string(UPID);
  o.Name = "P" + std::to_string(UPID);
  o.Value = Value;
  o.RawData = Raw;
  o.Writable = Writable;
  return o;
}

// Entries is this function's own copy, so moving its elements out leaves the caller's objects
// alone. The order given is kept on purpose, as the expected lists depend on it.
TParaObjectList List(std::vector<TParaObject> Entries) {
  TParaObjectList list;
  for (TParaObject& e : Entries) list.Add(std::move(e));
  return list;
}

// Keeps the order and any repeats, so comparing with a plain vector also catches an entry listed
// twice or in the wrong place.
std::vector<std::int32_t> Keys(const TDifferenceList& Differences) {
  std::vector<std::int32_t> keys;
  for (const auto& [upid, d] : Differences.Items()) keys.push_back(upid);
  return keys;
}

TEST(ParameterComparison, ListsWhatDiffersOnceWithinTheCheckedRangesAndLevel) {
  // The pair carries no raw data on either side, yet is expected under the developer options,
  // which leave RawDataOnly at its default: without raw data the values decide.
  TParaObject developer = Entry(0x0300, "1");
  developer.IsDeveloper = true;
  TParaObject developer2 = developer;
  developer2.Value = "2";
  TParaObject scaled = Entry(0x3003, "3000", "0BB8h");
  // Same raw data 0BB8h (3000) on both sides, but 3000 * 0.001 shows as 3.000, so only a
  // comparison of the values tells them apart.
  TParaObject otherUnit = scaled;
  otherUnit.Value = "3.000";
  otherUnit.Scale = 0.001;
  // 1001h is equal on both sides; 5000h differs, but lies outside the ranges and is expected in no
  // case.
  const TParaObjectList one = List({Entry(0x1000, "5", "0005h"), Entry(0x1001, "5"), Entry(0x5000, "1"),
                                    Entry(0x2000, "1", "", false), developer, scaled, Entry(0x3017, "0.5")});
  const TParaObjectList two = List({Entry(0x1000, "6", "0006h"), Entry(0x1001, "5"), Entry(0x5000, "2"),
                                    Entry(0x2000, "2", "", true), developer2, otherUnit, Entry(0x300B, "100")});
  struct Case {
    const char* What;
    TCompareOptions Options;
    std::vector<std::int32_t> Listed;
  };
  TCompareOptions standard;
  TCompareOptions asDeveloper = standard;
  asDeveloper.User = 15;
  TCompareOptions noMC = standard;
  noMC.MC = false;
  // With WritableOnly off, 2000h is already found from list one, so it moves ahead of 3003h. The
  // level is unchanged, which keeps 0300h out.
  TCompareOptions allValues = standard;
  allValues.RawDataOnly = false;
  allValues.WritableOnly = false;
  const Case cases[] = {
      // 2000h is writable on device 2 only: listed from its side; 3003h's raw data agree.
      {"standard", standard, {0x1000, 0x3017, 0x2000, 0x300B}},
      {"developer", asDeveloper, {0x1000, 0x0300, 0x3017, 0x2000, 0x300B}},
      {"without MC", noMC, {0x3017, 0x2000, 0x300B}},
      {"values", allValues, {0x1000, 0x2000, 0x3003, 0x3017, 0x300B}},
  };
  for (const Case& c : cases) {
    // A new list for each case, so no rows of the previous one can be counted.
    TDifferenceList differences;
    CompareParameters(one, two, c.Options, differences);
    EXPECT_EQ(Keys(differences), c.Listed) << c.What;
  }
}

TEST(ParameterComparison, AUPIDOnlyOneSideHasIsTakenFromThatSide) {
  TDifferenceList differences;
  // Both lists are temporaries that end with this statement; the checks below read the objects
  // held in differences.
  CompareParameters(List({Entry(0x3017, "0.5")}), List({Entry(0x300B, "100")}), {}, differences);
  ASSERT_EQ(differences.Items().size(), 2u);
  const TDParaObject& first = differences.Items()[0].second;
  EXPECT_EQ(first.ParaObject1.Name, "P12311");
  EXPECT_EQ(first.ParaObject2.Value, "UPID does not exist");
  EXPECT_EQ(first.ParaObject2.UPID, -1);
  const TDParaObject& second = differences.Items()[1].second;
  EXPECT_EQ(second.ParaObject1.Value, "UPID does not exist");
  // The missing side borrows the name but not the path, which is why the path field of the 300Bh
  // line below is empty.
  EXPECT_EQ(second.ParaObject1.Name, "P12299");
  EXPECT_TRUE(second.ParaObject1.Path.empty());
  EXPECT_EQ(second.ParaObject2.Value, "100");

  // The file names device 2's UPID for it; no raw data, CR LF comes with the writer.
  const std::vector<AnsiString> expected{"@FileType,PVL",
                                         "@FormatVersion,1",
                                         "",
                                         "UPID,Path,Name,Value1,Value2",
                                         "3017h,Servo\\P12311,P12311,0.5,UPID does not exist",
                                         "300Bh,,P12299,UPID does not exist,100"};
  EXPECT_EQ(DifferenceFileLines(differences, true), expected);
  // Index 5 is the last line, after three head lines, the column titles and 3017h; 300Bh is 12299
  // in decimal.
  EXPECT_EQ(DifferenceFileLines(differences, false)[5], "12299,,P12299,UPID does not exist,100");
}

TEST(ParameterComparison, ValueCellsShowUnitsAndScalesWhereTheyDiffer) {
  // With equal unit and scale the unit follows after a space. A scaled value, where set, replaces
  // the plain one: 15 shows as 15.0, while 12 stays.
  TDParaObject same{Entry(0x3004, "12"), Entry(0x3004, "15")};
  same.ParaObject1.UnitOfValue = same.ParaObject2.UnitOfValue = "mA";
  same.ParaObject2.ScaledVAlue = "15.0";
  EXPECT_EQ(ValueCells(same), std::make_pair(AnsiString("12 mA"), AnsiString("15.0 mA")));

  // Once they differ, both cells spell out scale and offset, even the side left at 1 and 0, and
  // the unit follows without a space.
  TDParaObject scaled{Entry(0x3003, "3000"), Entry(0x3003, "3")};
  scaled.ParaObject1.UnitOfValue = "mA";
  scaled.ParaObject2.UnitOfValue = "A";
  scaled.ParaObject2.Scale = 0.001;
  scaled.ParaObject2.Offset = -2.5;
  EXPECT_EQ(ValueCells(scaled), std::make_pair(AnsiString("3000mA(Scale: 1.0000E+000, Offset: 0.0000E+000)"),
                                               AnsiString("3A(Scale: 1.0000E-003, Offset: -2.5000E+000)")));
  // Hexadecimal is padded to four digits but never cut: 12345h keeps its five.
  EXPECT_EQ(ComparedUPIDText(0x1A, true), "001Ah");
  EXPECT_EQ(ComparedUPIDText(0x12345, true), "12345h");
  EXPECT_EQ(ComparedUPIDText(26, false), "26");
}

}  // namespace
