// The Intel-HEX reader; see IntelHexReader.h.
#include "update/IntelHexReader.h"

#include <array>
#include <cstring>

namespace vt {

namespace {

constexpr std::uint8_t RecordData = 0x00;
constexpr std::uint8_t RecordEndOfFile = 0x01;
constexpr std::uint8_t RecordExtendedLinearAddress = 0x04;
// Byte count, address and type before the data, checksum after it.
constexpr std::size_t RecordFrameBytes = 5;

// The value of each byte as an upper-case hexadecimal digit, -1 for any other byte.
constexpr std::array<std::int8_t, 256> DigitValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<std::int8_t>(i);
  for (int i = 0; i < 6; ++i) values['A' + i] = static_cast<std::int8_t>(10 + i);
  return values;
}();

std::int8_t DigitValue(char Byte) { return DigitValues[static_cast<unsigned char>(Byte)]; }

}  // namespace

bool TIntelHexReader::Open(const QString& FileName) {
  Close();
  FFile.setFileName(FileName);
  if (!FFile.open(QIODevice::ReadOnly)) return false;
  FSize = FFile.size();
  FCount = 0;
  FOffset = 0;
  return true;
}

void TIntelHexReader::Close() {
  FFile.close();
  FChunk.clear();
  FChunkPos = 0;
}

std::int32_t TIntelHexReader::Progress() const {
  return FSize == 0 ? 100 : static_cast<std::int32_t>(FCount * 100 / FSize);
}

bool TIntelHexReader::Refill() {
  FChunk.resize(HexReadChunkSize);
  const qint64 n = FFile.read(FChunk.data(), HexReadChunkSize);
  FChunk.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  FChunkPos = 0;
  return !FChunk.empty();
}

// The digits of a record are taken in runs straight from the chunk: the file is read in
// large pieces, never byte by byte.
THexRecordType TIntelHexReader::GetNextHexLine() {
  bool colonSeen = false, lineFeedSeen = false;
  for (;;) {
    // Only the end record ends a file: one cut at a record's end, or empty, is incomplete.
    if (FChunkPos == FChunk.size() && !Refill()) return hrtError;
    if (colonSeen) {
      const char* start = FChunk.data() + FChunkPos;
      const char* end = FChunk.data() + FChunk.size();
      const char* p = start;
      while (p != end && DigitValue(*p) >= 0) ++p;
      const auto digits = static_cast<std::size_t>(p - start);
      if (FLineLength + digits > HexMaxRecordDigits) return hrtError;
      std::memcpy(FLine + FLineLength, start, digits);
      FLineLength += digits;
      FChunkPos += digits;
      FCount += static_cast<std::int64_t>(digits);
      if (p == end) continue;
      ++FChunkPos;
      ++FCount;
      return *p == '\r' ? DecodeRecord() : hrtError;
    }
    const char byte = FChunk[FChunkPos++];
    ++FCount;
    if (byte == ':') {
      colonSeen = true;
      FLineLength = 0;
    } else if (byte == '\n' && !lineFeedSeen) {
      lineFeedSeen = true;
    } else {
      return hrtError;
    }
  }
}

// The byte count must name exactly the data the line holds, and all bytes of the record
// with its checksum must add up to 0 (modulo 256).
THexRecordType TIntelHexReader::DecodeRecord() {
  if (FLineLength < 2 * RecordFrameBytes || FLineLength % 2 != 0) return hrtError;
  const std::size_t size = FLineLength / 2;
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < size; ++i) {
    FBytes[i] = static_cast<std::uint8_t>(DigitValue(FLine[2 * i]) << 4 | DigitValue(FLine[2 * i + 1]));
    sum = static_cast<std::uint8_t>(sum + FBytes[i]);
  }
  const std::size_t count = FBytes[0];
  if (size != RecordFrameBytes + count || sum != 0) return hrtError;
  const std::uint32_t address = static_cast<std::uint32_t>(FBytes[1]) << 8 | FBytes[2];
  const std::uint8_t* data = FBytes + 4;
  switch (FBytes[3]) {
    case RecordData:
      FAddress = FOffset + address;
      FBuffer.assign(reinterpret_cast<const char*>(data), count);
      return hrtData;
    case RecordEndOfFile:
      return hrtEndOfFile;
    case RecordExtendedLinearAddress:
      if (count != 2) return hrtError;
      FOffset = (static_cast<std::uint32_t>(data[0]) << 8 | data[1]) << 16;
      return hrtOffset;
    default:
      return hrtError;
  }
}

}  // namespace vt
