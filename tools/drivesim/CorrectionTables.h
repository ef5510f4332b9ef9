// The drive's correction tables, reluctance and friction, as its memory holds them: three
// 8-byte headers (bytes 4-5 of the first: the number of data blocks; byte 0 of the
// second: the kind, 33 linear, 17 rotary; the third: start and end position in raw
// increments of 0.1 um, signed 32 bits) and then two signed 32-bit values per block,
// little-endian. The working copies lie in the RAM, the stored ones in the ROM; the
// sample firmware starts with a small table of each in both.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace drivesim {

inline constexpr std::uint32_t RelTableRamAddress = 0x8804B000, RelTableRomAddress = 0x80814000;
inline constexpr std::uint32_t FrictTableRamAddress = 0x8804A000, FrictTableRomAddress = 0x80818000;
inline constexpr std::uint8_t TableKindLinear = 33, TableKindRotary = 17;

struct TCorrectionTable {
  std::uint8_t Kind = TableKindLinear;
  std::int32_t Start = 0, End = 0;
  std::vector<std::int32_t> Values;  // an odd count gets a 0 to fill the last block
};

// The table's bytes: the headers, then the data blocks.
std::string TableBytes(const TCorrectionTable& Table);
// Writes the table's blocks where the drive keeps them: block n at Address + 8n,
// whatever an address unit spans.
void PlaceTable(const std::function<void(std::uint32_t Address, std::string_view Bytes)>& Write, std::uint32_t Address,
                std::string_view Bytes);

// The sample firmware's tables: Blocks data blocks each over 0 to 100 mm; the
// reluctance a wave around 0, the friction a level with a ripple (mA).
TCorrectionTable SampleReluctance(int Blocks = 32, std::int32_t Start = 0, std::int32_t End = 1000000,
                                  std::uint8_t Kind = TableKindLinear);
TCorrectionTable SampleFriction(int Blocks = 32, std::int32_t Start = 0, std::int32_t End = 1000000,
                                std::uint8_t Kind = TableKindLinear);

}  // namespace drivesim
