// Package and telegram checksums; see Checksums.h.
#include "runtime/coding/Checksums.h"


namespace vt {

// Computes the CRC bit by bit without a table, the one-byte XOR and the bitwise complement. Empty
// input gives 0xFFFFFFFF, 0 and an empty string.
std::uint32_t CalculateCRC32_QD02(std::string_view Bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (char b : Bytes) {
    // Bytes enter at the top because the register shifts left. The inner cast keeps a negative
    // char from setting the bits above its byte.
    crc ^= static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 24;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000) ? (crc << 1) ^ 0xF4ACFB13 : crc << 1;
  }
  return crc;
}

std::uint8_t CalculateXORChecksum(std::string_view Bytes) {
  std::uint8_t x = 0;
  for (char b : Bytes) x ^= static_cast<std::uint8_t>(b);
  return x;
}

std::string InvertString(std::string_view Bytes) {
  std::string out(Bytes);
  for (char& b : out) b = static_cast<char>(~b);
  return out;
}

}  // namespace vt
