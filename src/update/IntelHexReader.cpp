// The Intel-HEX reader; see IntelHexReader.h.
#include "update/IntelHexReader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vt {

namespace {

constexpr std::uint8_t RecordData = 0x00;
constexpr std::uint8_t RecordEndOfFile = 0x01;
constexpr std::uint8_t RecordExtendedLinearAddress = 0x04;
// Byte count, address and type before the data, checksum after it.
constexpr std::size_t RecordFrameBytes = 5;

// The value of each byte as an upper-case hexadecimal digit, 0xFF for any other byte: a
// pair of digits holds a byte when no high bit is set in the values or'ed together.
constexpr std::array<std::uint8_t, 256> DigitValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(0xFF);
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 6; ++i) values['A' + i] = static_cast<std::uint8_t>(10 + i);
  return values;
}();

std::uint8_t DigitValue(char Byte) { return DigitValues[static_cast<unsigned char>(Byte)]; }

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

// Up to the record's colon: one LF may come before it.
THexRecordType TIntelHexReader::GetNextHexLine() {
  bool lineFeedSeen = false;
  for (;;) {
    // Only the end record ends a file: one cut at a record's end, or empty, is incomplete.
    if (FChunkPos == FChunk.size() && !Refill()) return hrtError;
    const char byte = FChunk[FChunkPos++];
    ++FCount;
    if (byte == ':') return ReadRecord();
    if (byte != '\n' || lineFeedSeen) return hrtError;
    lineFeedSeen = true;
  }
}

// The digits up to the record's CR are decoded where they lie in the chunk; only a record
// that the chunk's end cuts is gathered in FLine first. The search for the CR stops after
// the longest record.
THexRecordType TIntelHexReader::ReadRecord() {
  FLineLength = 0;
  for (;;) {
    if (FChunkPos == FChunk.size() && !Refill()) return hrtError;
    const char* start = FChunk.data() + FChunkPos;
    const std::size_t limit = std::min(FChunk.size() - FChunkPos, HexMaxRecordDigits + 1 - FLineLength);
    const auto* cr = static_cast<const char*>(std::memchr(start, '\r', limit));
    const std::size_t digits = cr ? static_cast<std::size_t>(cr - start) : limit;
    if (FLineLength + digits > HexMaxRecordDigits) return hrtError;
    const std::size_t taken = digits + (cr ? 1 : 0);
    FChunkPos += taken;
    FCount += static_cast<std::int64_t>(taken);
    if (cr && FLineLength == 0) return DecodeRecord(start, digits);
    std::memcpy(FLine + FLineLength, start, digits);
    FLineLength += digits;
    if (cr) return DecodeRecord(FLine, FLineLength);
  }
}

// Every character must be a digit, the byte count must name exactly the data the line
// holds, and all bytes of the record with its checksum must add up to 0 (modulo 256).
THexRecordType TIntelHexReader::DecodeRecord(const char* Digits, std::size_t Length) {
  if (Length < 2 * RecordFrameBytes || Length % 2 != 0) return hrtError;
  const std::size_t size = Length / 2;
  std::uint8_t bytes[HexMaxRecordDigits / 2];
  std::uint8_t sum = 0, invalid = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t high = DigitValue(Digits[2 * i]), low = DigitValue(Digits[2 * i + 1]);
    invalid = static_cast<std::uint8_t>(invalid | high | low);
    bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    sum = static_cast<std::uint8_t>(sum + bytes[i]);
  }
  const std::size_t count = bytes[0];
  if (invalid > 0x0F || size != RecordFrameBytes + count || sum != 0) return hrtError;
  const std::uint32_t address = static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[2];
  const std::uint8_t* data = bytes + 4;
  switch (bytes[3]) {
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
