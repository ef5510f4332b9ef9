// The Intel-HEX reader; see IntelHexReader.h.
#include "update/IntelHexReader.h"

namespace vt {

namespace {

constexpr std::uint32_t RecordData = 0x00;
constexpr std::uint32_t RecordEndOfFile = 0x01;
constexpr std::uint32_t RecordExtendedLinearAddress = 0x04;
// Byte count, address and type before the data, checksum after it.
constexpr std::size_t RecordFrameDigits = 10;

// The value of an upper-case hexadecimal digit, -1 for any other byte.
int DigitValue(int Byte) {
  if (Byte >= '0' && Byte <= '9') return Byte - '0';
  if (Byte >= 'A' && Byte <= 'F') return Byte - 'A' + 10;
  return -1;
}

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

int TIntelHexReader::NextByte() {
  if (FChunkPos == FChunk.size()) {
    FChunk.resize(HexReadChunkSize);
    const qint64 n = FFile.read(FChunk.data(), HexReadChunkSize);
    FChunk.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    FChunkPos = 0;
    if (FChunk.empty()) return -1;
  }
  ++FCount;
  return static_cast<unsigned char>(FChunk[FChunkPos++]);
}

THexRecordType TIntelHexReader::GetNextHexLine() {
  bool colonSeen = false, lineFeedSeen = false;
  for (int byte = NextByte();; byte = NextByte()) {
    if (byte < 0) return colonSeen || lineFeedSeen ? hrtError : hrtEndOfFile;
    if (!colonSeen) {
      if (byte == ':') {
        colonSeen = true;
        FLineLength = 0;
      } else if (byte == '\n' && !lineFeedSeen) {
        lineFeedSeen = true;
      } else {
        return hrtError;
      }
    } else if (byte == '\r') {
      return DecodeRecord();
    } else {
      if (DigitValue(byte) < 0 || FLineLength == HexMaxRecordDigits) return hrtError;
      FLine[FLineLength++] = static_cast<char>(byte);
    }
  }
}

// Digit counts from 0 after the colon.
std::uint32_t TIntelHexReader::Field(std::size_t Digit, std::size_t Digits) const {
  std::uint32_t value = 0;
  for (std::size_t i = Digit; i < Digit + Digits; ++i)
    value = value << 4 | static_cast<std::uint32_t>(DigitValue(FLine[i]));
  return value;
}

// The byte count must name exactly the data the line holds, and all bytes of the record
// with its checksum must add up to 0 (modulo 256).
THexRecordType TIntelHexReader::DecodeRecord() {
  if (FLineLength < RecordFrameDigits || FLineLength % 2 != 0) return hrtError;
  const std::uint32_t count = Field(0, 2);
  if (FLineLength != RecordFrameDigits + 2 * count) return hrtError;
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < FLineLength; i += 2) sum += Field(i, 2);
  if ((sum & 0xFF) != 0) return hrtError;
  switch (Field(6, 2)) {
    case RecordData:
      FAddress = FOffset + Field(2, 4);
      FBuffer.resize(count);
      for (std::uint32_t i = 0; i < count; ++i) FBuffer[i] = static_cast<char>(Field(8 + 2 * i, 2));
      return hrtData;
    case RecordEndOfFile:
      return hrtEndOfFile;
    case RecordExtendedLinearAddress:
      if (count != 2) return hrtError;
      FOffset = Field(8, 4) << 16;
      return hrtOffset;
    default:
      return hrtError;
  }
}

}  // namespace vt
