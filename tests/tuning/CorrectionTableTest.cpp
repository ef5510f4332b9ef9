// A correction table's blocks, its headers and its grid with positions.
#include <gtest/gtest.h>

#include "tuning/CorrectionTable.h"
#include "tuning/TuningLimits.h"

using namespace vt;

namespace {

// Writes each value as four bytes, lowest first, so -2 becomes FE FF FF FF. The cast to unsigned
// keeps the shift free of sign extension.
std::string Block(std::initializer_list<std::int32_t> Values) {
  std::string bytes;
  for (const std::int32_t v : Values)
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
  return bytes;
}

// Headers of a table of Length data blocks, kind Kind, from Start to End.
TTableBlocks Table(std::uint16_t Length, std::int32_t Kind, std::int32_t Start, std::int32_t End, int Blocks) {
  TTableBlocks t;
  // The length fills only the low two bytes of the second value, at offsets 4 and 5.
  t.Headers[1] = Block({0x11223344, Length});
  t.Headers[2] = Block({Kind, 7});
  t.Headers[3] = Block({Start, End});
  // Every value differs, so a swapped or skipped one shows: block 0 holds 0 and -5, block 1 holds
  // 10 and -15.
  for (int i = 0; i < Blocks; ++i) t.Data.push_back(Block({10 * i, -(10 * i + 5)}));
  return t;
}

}  // namespace

TEST(CorrectionTable, BlockValuesAreLittleEndian) {
  const std::string block = Block({-2, 0x12345678});
  EXPECT_EQ(BlockLong(block, 0), -2);
  EXPECT_EQ(BlockLong(block, 4), 0x12345678);
  EXPECT_EQ(BlockByte(block, 4), 0x78);
  EXPECT_EQ(BlockLong(block.substr(0, 6), 4), 0x5678);  // the missing bytes read as 0
}

TEST(CorrectionTable, HeadersGiveLengthKindAndRange) {
  TTableHeader h;
  // The two bytes of 0x0102 differ, so reading them in the wrong order would give 0x0201.
  EvalHeader(Table(0x0102, 33, -5000, 1000000, 0).Headers, h);
  EXPECT_EQ(h.FReadLength, 0x0102u);
  EXPECT_EQ(h.FLinRotValue, 33);
  EXPECT_EQ(h.FStartPos, -5000);
  EXPECT_EQ(h.FEndPos, 1000000);
}

TEST(CorrectionTable, ShortOrMissingHeadersLeaveTheirValues) {
  // Starting values that match neither zero nor the header bytes reveal any field that is written
  // by mistake. The strings need explicit lengths, as a zero byte would otherwise end them.
  TTableHeader h{9, 17, 100, 200};
  // 5, 1 and 7 bytes: each one too short for its values.
  EvalHeader({{1, std::string("\x01\x02\x03\x04\x05", 5)},
              {2, std::string("\x21", 1)},
              {3, std::string("\x00\x00\x00\x00\x10\x27\x00", 7)}},
             h);
  EXPECT_EQ(h.FReadLength, 0u);  // always reset first
  EXPECT_EQ(h.FLinRotValue, 17);
  EXPECT_EQ(h.FStartPos, 100);
  EXPECT_EQ(h.FEndPos, 200);
  // Six bytes are just enough for the length: 05 and 01 at offsets 4 and 5 give 0x0105. Headers 2
  // and 3 are missing altogether here, which also leaves the kind alone.
  EvalHeader({{1, std::string("\x01\x02\x03\x04\x05\x01", 6)}}, h);
  EXPECT_EQ(h.FReadLength, 0x0105u);
  EXPECT_EQ(h.FLinRotValue, 17);
}

TEST(CorrectionTable, GridHoldsHeadersThenPositionedValues) {
  struct TCase {
    const char* Name;
    std::int32_t Start, End;
    int Blocks;
    double Scale;
    std::vector<double> Positions;
  };
  // Positions are spread evenly from start to end, both included, with two values per block. For 0
  // to 30000 and two blocks the step is 30000 / 3 = 10000, which the scale turns into 1.
  const TCase cases[] = {
      // One block: the two values sit at start and end.
      {"one block", 10000, 30000, 1, 0.0001, {1, 3}},
      {"increasing", 0, 30000, 2, 0.0001, {0, 1, 2, 3}},
      {"decreasing", 30000, 0, 2, 0.0001, {3, 2, 1, 0}},
      {"unscaled", 0, 3, 2, 1, {0, 1, 2, 3}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TTableBlocks blocks = Table(static_cast<std::uint16_t>(c.Blocks), 33, c.Start, c.End, c.Blocks);
    TTableHeader h;
    EvalHeader(blocks.Headers, h);
    std::vector<TValue> points;
    const TTableGrid grid = FillTable(blocks, h, c.Scale, &points);
    // Three headers of two values each make the six rows ahead of the data.
    ASSERT_EQ(grid.Rows.size(), 2u * c.Blocks + 6);
    // A null entry is skipped in the loop; rows 4 and 5 depend on the case and are compared after
    // it, as raw numbers without the scale.
    const char* header[] = {"287454020", nullptr, "33", "7", nullptr, nullptr};
    for (int r = 0; r < 6; ++r) {
      EXPECT_EQ(grid.Rows[r][0], "");
      if (header[r]) {
        EXPECT_EQ(grid.Rows[r][1], header[r]);
      }
    }
    EXPECT_EQ(grid.Rows[4][1], std::to_string(c.Start));
    EXPECT_EQ(grid.Rows[5][1], std::to_string(c.End));
    ASSERT_EQ(points.size(), c.Positions.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(points[i].FPosX, c.Positions[i], 1e-9);
      EXPECT_EQ(points[i].FIndex, static_cast<std::int32_t>(i));
      EXPECT_EQ(grid.Rows[6 + i][1], std::to_string(static_cast<int>(points[i].FPosY)));
      EXPECT_NE(grid.Rows[6 + i][0], "");
    }
    // The second value of block 0, which shows that the sign survives.
    EXPECT_EQ(points[1].FPosY, -5);
  }
}

TEST(CorrectionTable, ConfiguredAddressWinsUnlessZero) {
  EXPECT_EQ(TableAddress(0, RelTableRam), RelTableRam);
  EXPECT_EQ(TableAddress(0x1000, RelTableRam), 0x1000u);
  // This address has its top bit set and is negative as a signed number, so only zero may select
  // the default, not every value below one.
  EXPECT_EQ(TableAddress(static_cast<std::int32_t>(0x90000000u), RelTableRom), 0x90000000u);
}
