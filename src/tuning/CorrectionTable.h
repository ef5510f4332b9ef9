// A correction table as it lies in drive memory and as the windows show it: its 8-byte
// blocks as read, the three headers decoded (number of data blocks,
// kind, start and end position in raw increments) and the grid of two columns that holds
// the six header values and then one row per table value with its position, with the
// table's points for the graph window.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vt {

// One point of a table: position and value; FIndex is the value's index in the table (the
// graph window puts pixel positions here in its value mode).
struct TValue {
  double FPosX = 0;
  double FPosY = 0;
  std::int32_t FIndex = 0;
};

// A table's rows: column 0 the position (empty in the six header rows), column 1 the value.
struct TTableGrid {
  std::vector<std::array<std::string, 2>> Rows;
};

// The blocks read so far: headers by their number from 1 ("Header1"), data in order.
struct TTableBlocks {
  std::map<int, std::string> Headers;
  std::vector<std::string> Data;
  void Clear() {
    Headers.clear();
    Data.clear();
  }
};

// What the headers say. A header too short to hold its values leaves them as they were.
struct TTableHeader {
  std::uint32_t FReadLength = 0;
  std::int32_t FLinRotValue = 0;
  std::int32_t FStartPos = 0;
  std::int32_t FEndPos = 0;
};

// Byte K of a block; 0 where the block is too short.
std::uint8_t BlockByte(const std::string& Block, int K);
// Bytes K to K + 3 of a block as a signed little-endian 32-bit value.
std::int32_t BlockLong(const std::string& Block, int K);

// Sets FReadLength to 0, then takes each header that holds its values (6, 2, 8 bytes).
void EvalHeader(const std::map<int, std::string>& Headers, TTableHeader& Header);

// The grid of the table (2n + 6 rows for n data blocks) with positions from FStartPos × S
// in steps of (FEndPos − FStartPos) × S / (2n − 1); the points go to Points when given.
TTableGrid FillTable(const TTableBlocks& Blocks, const TTableHeader& Header, double Scale,
                     std::vector<TValue>* Points = nullptr);

// A configured start address wins unless it is 0; any other value is taken as it is.
inline std::uint32_t TableAddress(std::int32_t Configured, std::uint32_t Fixed) {
  return Configured != 0 ? static_cast<std::uint32_t>(Configured) : Fixed;
}

}  // namespace vt
