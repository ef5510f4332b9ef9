// The drive's correction tables; see CorrectionTables.h.
#include "CorrectionTables.h"

#include <cmath>

#include "LittleEndian.h"

namespace drivesim {

namespace {

constexpr std::size_t TableBlockBytes = 8;

// Three full sine periods over 2 * Blocks values, around Level. The index stops before count, so
// the wave's starting point is not repeated at the end. With 32 blocks, value 16 lies at three
// quarters of a period: Level 350 and Amplitude 40 give 310 there.
TCorrectionTable Sample(int Blocks, std::int32_t Start, std::int32_t End, std::uint8_t Kind, double Level,
                        double Amplitude) {
  TCorrectionTable table{Kind, Start, End, {}};
  const int count = 2 * Blocks;
  for (int i = 0; i < count; ++i) {
    const double wave = std::sin(6.283185307179586 * 3 * i / count);
    table.Values.push_back(static_cast<std::int32_t>(std::lround(Level + Amplitude * wave)));
  }
  return table;
}

}  // namespace

std::string TableBytes(const TCorrectionTable& Table) {
  // Rounded up, so five values take three blocks and the loop below writes a 0 as the sixth.
  const std::size_t blocks = (Table.Values.size() + 1) / 2;
  std::string bytes;
  PutLittleEndian(bytes, 0x5441424C, 4);  // "TABL": shown, not read
  PutLittleEndian(bytes, static_cast<std::uint32_t>(blocks), 2);
  PutLittleEndian(bytes, 0, 2);
  // Kind lands in byte 8, the first of the second header; writing it as four bytes clears the
  // three after it.
  PutLittleEndian(bytes, Table.Kind, 4);
  PutLittleEndian(bytes, 0, 4);
  PutLittleEndian(bytes, static_cast<std::uint32_t>(Table.Start), 4);
  PutLittleEndian(bytes, static_cast<std::uint32_t>(Table.End), 4);
  for (std::size_t i = 0; i < 2 * blocks; ++i)
    PutLittleEndian(bytes, static_cast<std::uint32_t>(i < Table.Values.size() ? Table.Values[i] : 0), 4);
  return bytes;
}

void PlaceTable(const std::function<void(std::uint32_t Address, std::string_view Bytes)>& Write, std::uint32_t Address,
                std::string_view Bytes) {
  // The address grows by 8 per block, headers included: 32 data blocks make 24 + 256 = 280 bytes
  // and so 35 writes.
  for (std::size_t at = 0; at < Bytes.size(); at += TableBlockBytes)
    Write(Address + static_cast<std::uint32_t>(at), Bytes.substr(at, TableBlockBytes));
}

TCorrectionTable SampleReluctance(int Blocks, std::int32_t Start, std::int32_t End, std::uint8_t Kind) {
  return Sample(Blocks, Start, End, Kind, 0, 120);
}

TCorrectionTable SampleFriction(int Blocks, std::int32_t Start, std::int32_t End, std::uint8_t Kind) {
  return Sample(Blocks, Start, End, Kind, 350, 40);
}

}  // namespace drivesim
