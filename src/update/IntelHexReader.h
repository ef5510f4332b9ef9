// The reader of Intel-HEX files, one record per call: data records with their address,
// extended linear addresses (record 04) that set the upper half of the following ones,
// and the end record. Records begin with ":", hold upper-case hexadecimal digits only and
// end with CR (a LF may follow). A record whose byte count or checksum does not match,
// every other record type, and the file's end before its end record are errors: nothing of
// a damaged or cut file reaches a drive as complete.
//
// Threads: any, one reader per thread.
#pragma once

#include <QFile>
#include <cstdint>
#include <string>

#include "update/UpdateLimits.h"

namespace vt {

enum THexRecordType : std::uint8_t { hrtData, hrtOffset, hrtEndOfFile, hrtError };

class TIntelHexReader {
 public:
  // False when the file cannot be opened; counts start at 0.
  bool Open(const QString& FileName);
  void Close();
  bool IsOpen() const { return FFile.isOpen(); }

  THexRecordType GetNextHexLine();

  std::int64_t FileSize() const { return FSize; }
  // Bytes read so far.
  std::int64_t Count() const { return FCount; }
  // Percent of the file read; 100 for an empty file.
  std::int32_t Progress() const;
  // The last data record's drive address (with the offset) and bytes.
  std::uint32_t Address() const { return FAddress; }
  const std::string& Buffer() const { return FBuffer; }
  std::string& Buffer() { return FBuffer; }

 private:
  // The next chunk of the file; false at its end.
  bool Refill();
  THexRecordType ReadRecord();
  THexRecordType DecodeRecord(const char* Digits, std::size_t Length);

  QFile FFile;
  std::string FChunk;  // bytes read from the file, not yet all taken
  std::size_t FChunkPos = 0;
  std::int64_t FSize = 0;
  std::int64_t FCount = 0;
  std::uint32_t FOffset = 0;  // upper address, already shifted left by 16
  std::uint32_t FAddress = 0;
  std::string FBuffer;
  char FLine[HexMaxRecordDigits];  // the digits of a record cut by the chunk's end
  std::size_t FLineLength = 0;
};

}  // namespace vt
