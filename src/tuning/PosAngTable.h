// The motor's position/angle correction table: three 8-byte header blocks, then data
// blocks of four signed 16-bit corrections each (little-endian), angles and corrections
// in steps of 360/65536 degree. Here: the header and values decoded answer by answer,
// their grid texts, and the table file that saves them.
//
// Threads: the GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/TextConversion.h"

namespace vt {

inline constexpr int PosAngHeaderBlocks = 3;
// The table type whose data blocks follow the headers.
inline constexpr std::int32_t PosAngValueTableType = 17;

struct TPosAngHeader {
  std::int32_t FTableType = 0;
  std::int32_t FHeaderVersion = 0;
  std::int32_t FHeaderSize = 0;
  std::int32_t FTableSize = 0;
  std::int32_t FChecksum = 0;
  std::int32_t FRotLin = 0;
  std::int32_t FCompression = 0;
  std::int32_t FCyclic = 0;
  std::int32_t FBitNum = 0;
  std::int32_t FShiftNum = 0;
  std::int32_t FCorPerPeriod = 0;
  std::int32_t FAngleNotCorrected = 0;
  std::int32_t FTotalAngle = 0;
  std::int32_t FStartAngle = 0;
};

// Answer number Counter (from 1) of a table read, its 8 bytes: the headers, then four
// values appended to Values as 4-digit hex texts. The second header sets BlockSize to
// the blocks the read makes in all.
void EvalPosAngTbl(TPosAngHeader& Header, int Counter, std::string_view Answer, std::vector<AnsiString>& Values,
                   int& BlockSize);

// The three header grids' captions and values.
using TPosAngHeaderCells = std::vector<std::pair<AnsiString, AnsiString>>;
std::array<TPosAngHeaderCells, 3> PosAngHeaderCells(const TPosAngHeader& Header);
// The value grid's rows below its header "Number", "Value hex", "Value dec".
std::vector<std::array<AnsiString, 3>> PosAngTableRows(const std::vector<AnsiString>& Values);
// A value's angle: the hex text read as a signed 16-bit number x 360 / 65536, in degrees.
AnsiString PosAngDegrees(const AnsiString& HexValue);

// The table file's lines: the three header lines, the column line, one line per value.
std::vector<AnsiString> PosAngTableFileLines(const TPosAngHeader& Header, const std::vector<AnsiString>& Values);

}  // namespace vt
