// The data array: its block sizes, moves, index checks and text form.
#include "oscilloscope/DataArray.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "DamageSweep.h"
#include "TempFolder.h"
#include "TestUtil.h"

using namespace vt;

namespace {

// A one-row array holding Values in its columns.
TDataArray Row(std::initializer_list<std::int64_t> Values) {
  TDataArray array;
  array.SetRowCount(1);
  array.SetColCount(static_cast<std::int32_t>(Values.size()));
  std::int32_t c = 0;
  for (std::int64_t v : Values) array.SetValue(c++, 0, v);
  return array;
}

std::vector<std::int64_t> Values(const TDataArray& Array) {
  std::vector<std::int64_t> values;
  for (std::int32_t r = 0; r < Array.RowCount(); ++r)
    for (std::int32_t c = 0; c < Array.ColCount(); ++c) values.push_back(Array.GetValue(c, r));
  return values;
}

// Runs Work in a child process whose address space may grow by at most Bytes beyond
// what it holds (a sanitizer's shadow included); true when Work returned true there.
bool WithinMemory(std::int64_t Bytes, const std::function<bool()>& Work) {
  const pid_t child = fork();
  if (child == 0) {
    std::int64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const auto limit = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + Bytes);
    const rlimit space{limit, limit};
    bool done = false;
    try {
      done = setrlimit(RLIMIT_AS, &space) == 0 && Work();
    } catch (...) {
      // Out of memory: not done.
    }
    _exit(done ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Saved(const TDataArray& Array) {
  std::ostringstream out;
  Array.SaveToFile(out);
  return out.str();
}

TEST(DataArrayTest, BlockGrowsInKilobytesAboveTheElementsItHolds) {
  TDataArray array;
  EXPECT_EQ(array.MemSize(), 1024);
  array.SetRowCount(1);
  array.SetColCount(127);
  EXPECT_EQ(array.MemSize(), 1024);
  array.SetColCount(128);
  EXPECT_EQ(array.MemSize(), 2048);
  array.SetValue(127, 0, 5);
  array.SetRowCount(3);  // rows added at the end are 0, the first keeps its values
  EXPECT_EQ(array.GetValue(127, 0), 5);
  EXPECT_EQ(array.GetValue(127, 2), 0);
  EXPECT_EQ(array.MemSize(), 4096);
  EXPECT_THROW_MSG(array.SetColCount(-1), "ColCount parameter negativ");
  EXPECT_THROW_MSG(array.SetRowCount(-1), "RowCount parameter negativ");
}

TEST(DataArrayTest, MovesKeepTheOtherColumnsInOrder) {
  struct Case {
    std::int32_t From, To;
    std::vector<std::int64_t> Expected;
  };
  const Case cases[] = {{0, 2, {2, 3, 1}}, {2, 0, {3, 1, 2}}, {1, 1, {1, 2, 3}}, {0, 1, {2, 1, 3}}};
  for (const Case& c : cases) {
    TDataArray array = Row({1, 2, 3});
    array.MoveCol(c.From, c.To);
    EXPECT_EQ(Values(array), c.Expected) << c.From << " -> " << c.To;
  }
  TDataArray array = Row({1, 2, 3});
  EXPECT_THROW_MSG(array.MoveCol(0, 3), "col index out of bounds");
  EXPECT_THROW_MSG(array.MoveCol(3, 0), "col index out of bounds");
  EXPECT_EQ(Values(array), (std::vector<std::int64_t>{1, 2, 3}));

  // Rows the same way, each row moving whole.
  TDataArray rows;
  rows.SetColCount(2);
  rows.SetRowCount(3);
  rows.SetSpecial();
  rows.MoveRow(0, 2);
  EXPECT_EQ(Values(rows), (std::vector<std::int64_t>{2, 3, 4, 5, 0, 1}));
  EXPECT_THROW_MSG(rows.MoveRow(0, 3), "row index out of bounds");
}

TEST(DataArrayTest, InsertAndDeleteShiftTheFollowingLines) {
  TDataArray array;
  array.SetColCount(3);
  array.SetRowCount(2);
  array.SetSpecial();  // 0 1 2 / 3 4 5
  array.InsertCol(1);
  EXPECT_EQ(Values(array), (std::vector<std::int64_t>{0, 0, 1, 2, 3, 0, 4, 5}));
  array.InsertCol(4);  // the end is allowed for an insertion
  array.DeleteCol(0);
  EXPECT_EQ(Values(array), (std::vector<std::int64_t>{0, 1, 2, 0, 0, 4, 5, 0}));
  array.InsertRow(0);
  array.SetRow(0, 7);
  array.CopyRow(2, 1);
  array.DeleteRow(2);
  EXPECT_EQ(Values(array), (std::vector<std::int64_t>{7, 7, 7, 7, 0, 4, 5, 0}));
  array.SetCol(3, -1);
  array.CopyCol(3, 0);
  EXPECT_EQ(Values(array), (std::vector<std::int64_t>{-1, 7, 7, -1, -1, 4, 5, -1}));
  EXPECT_THROW_MSG(array.DeleteCol(4), "col index out of bounds");
  EXPECT_THROW_MSG(array.GetValue(-1, 0), "col index out of bounds");
  EXPECT_THROW_MSG(array.SetValue(0, 2, 1), "row index out of bounds");
  EXPECT_THROW_MSG(array.InsertRow(3), "row index out of bounds");
  EXPECT_EQ(array.ColCount(), 4);
  EXPECT_EQ(array.RowCount(), 2);
}

TEST(DataArrayTest, TextFormRoundTrips) {
  TDataArray array;
  array.SetColCount(2);
  array.SetRowCount(2);
  array.SetValue(0, 0, -9223372036854775807 - 1);
  array.SetValue(1, 1, 42);
  EXPECT_EQ(Saved(array), "TDataArray\r\n1\r\n2\r\n2\r\n-9223372036854775808\r\n0\r\n0\r\n42\r\n");
  TDataArray loaded = Row({9});
  std::istringstream in(Saved(array));
  loaded.LoadFromFile(in);
  EXPECT_EQ(Values(loaded), Values(array));
  // Plain LF line ends read as well.
  std::istringstream lf("TDataArray\n1\n1\n1\n-3\n");
  loaded.LoadFromFile(lf);
  EXPECT_EQ(Values(loaded), (std::vector<std::int64_t>{-3}));
}

TEST(DataArrayTest, BadTextLeavesTheArrayAsItWas) {
  struct Case {
    const char* Text;
    const char* Error;  // nullptr: stops silently
  };
  const Case cases[] = {
      {"TDataArray2\r\n1\r\n1\r\n1\r\n5\r\n", "file format error"},
      {"tdataarray\r\n1\r\n1\r\n1\r\n5\r\n", "file format error"},
      {"", "file format error"},
      {"TDataArray\r\n2\r\n1\r\n1\r\n5\r\n", nullptr},
      {"TDataArray\r\n1\r\n-1\r\n1\r\n", "file format error"},
      {"TDataArray\r\n1\r\n100000\r\n100000\r\n", "file format error"},
      // Counts beyond 32 bits, which would wrap to -1 or 0 columns.
      {"TDataArray\r\n1\r\n4294967295\r\n0\r\n", "file format error"},
      {"TDataArray\r\n1\r\n0\r\n4294967296\r\n", "file format error"},
      {"TDataArray\r\n1\r\n2\r\n1\r\n5\r\n", "file format error"},  // ends early
      {"TDataArray\r\n1\r\n1\r\n1\r\nfive\r\n", "'five' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    TDataArray array = Row({1, 2, 3});
    std::istringstream in(c.Text);
    SCOPED_TRACE(c.Text);
    if (c.Error)
      EXPECT_THROW_MSG(array.LoadFromFile(in), c.Error);
    else
      EXPECT_NO_THROW(array.LoadFromFile(in)) << c.Text;
    EXPECT_EQ(Values(array), (std::vector<std::int64_t>{1, 2, 3})) << c.Text;
  }
}

// The damage sweep of the text form, a recording's samples at their extremes: each variant
// is refused (an error, or another version left unread) with the array as it was, or gives
// the valid text's array. The text carries no check of its values: a digit changed to
// another in an element's line is read as another value, so that class of variant is left
// out for those lines.
TEST(DataArrayTest, DamageSweepOfTheTextForm) {
  TDataArray saved;
  saved.SetRowCount(2);
  saved.SetColCount(4);
  const std::int64_t values[] = {INT64_MIN, INT64_MAX, 0, -1, 1, 4294967296, -4294967297, 42};
  for (std::int32_t i = 0; i < 8; ++i) saved.SetValue(i % 4, i / 4, values[i]);
  const std::vector<std::int64_t> fromValid = Values(saved), before{1, 2, 3};
  const std::size_t header = 4;  // "TDataArray", the version and the two counts
  test::TDamageTally tally("recording text (data array)");
  for (const test::TDamage& damage : test::DamagedVariants(Saved(saved))) {
    if (test::DigitToDigitLine(damage) > header) continue;
    SCOPED_TRACE(damage.What);
    TDataArray array = Row({1, 2, 3});
    std::istringstream in(damage.Text);
    bool refused = false;
    try {
      array.LoadFromFile(in);
      const std::vector<std::string> lines = test::SplitLines(damage.Text);
      refused = lines.size() < 2 || lines[1] != "1\r\n";  // another version is not read
    } catch (const Exception&) {
      refused = true;
    }
    test::ExpectRefusedOrSame(refused, before, fromValid, Values(array));
    tally.Add(refused);
  }
}

// 32 bytes whose counts name the most elements an array holds (2 GB) and hold one: the
// load refuses them before it takes memory for them.
TEST(DataArrayTest, CountsBeyondTheFileAreRefusedBeforeMemoryIsTaken) {
  TempFolder folder;
  const std::filesystem::path file = folder.Path() / "claims.txt";
  std::ofstream(file, std::ios::binary) << "TDataArray\r\n1\r\n268435328\r\n1\r\n5\r\n";
  EXPECT_TRUE(WithinMemory(std::int64_t{256} << 20, [&] {
    TDataArray array = Row({1, 2, 3});
    std::ifstream in(file, std::ios::binary);
    try {
      array.LoadFromFile(in);
    } catch (const EDataArray& e) {
      return std::string(e.what()) == "file format error" && Values(array) == std::vector<std::int64_t>{1, 2, 3};
    }
    return false;
  }));
  // As many elements as the lines hold are read, the last line without its end too.
  std::ofstream(file, std::ios::binary) << "TDataArray\n1\n3\n1\n5\n6\n7";
  TDataArray array;
  std::ifstream in(file, std::ios::binary);
  array.LoadFromFile(in);
  EXPECT_EQ(Values(array), (std::vector<std::int64_t>{5, 6, 7}));
}

}  // namespace
