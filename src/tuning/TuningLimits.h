// The correction tables' fixed places and the pacing of their block reads.
#pragma once

#include <cstdint>

namespace vt {

// Where a table lies when the module service configures no address.
inline constexpr std::uint32_t RelTableRam = 0x8804B000, RelTableRom = 0x80814000;
inline constexpr std::uint32_t FrictTableRam = 0x8804A000, FrictTableRom = 0x80818000;

// A table block: 8 bytes.
inline constexpr std::uint32_t TableBlockSize = 8;
inline constexpr int TableHeaderBlocks = 3;
// The number of blocks announced until the headers are read.
inline constexpr std::uint32_t TableUnreadLength = 6;
// The raw positions of a table are 1/10000 of the shown unit.
inline constexpr double TablePositionDivisor = 10000.0;
// The device unit whose scale turns raw table positions into shown ones.
inline constexpr std::int32_t TablePositionUUID = 79;

// Waits of the reading, in milliseconds: between steps, while the reader is busy, while
// an answer is out, in the error state.
inline constexpr std::int64_t TableStepWait = 20;
inline constexpr std::int64_t TableBusyWait = 200;
inline constexpr std::int64_t TableAnswerWait = 300;
inline constexpr std::int64_t TableErrorWait = 1000;
// Busy findings in a row that the read tolerates; the next one is an error.
inline constexpr int TableBusyRetries = 11;

// The motor's memory: 8-byte entries, 32 in the info block and 32 production entries at
// the configuration block's start; the info entry whose data is the configuration
// block's length, and the lengths a motor can have.
inline constexpr std::uint32_t MotorEntrySize = 8;
inline constexpr int MotorInfoEntries = 32, MotorProdEntries = 32;
inline constexpr int MotorConfigCountIndex = 8;
inline constexpr std::int32_t MotorConfigMin = 32, MotorConfigMax = 4096;
// The motor memory window's waits, in milliseconds: idle, after each request (nothing
// ends it early), while an actor is busy; busy findings after which it gives up.
inline constexpr std::int64_t MotorIdleWait = 1000, MotorAnswerWait = 100, MotorBusyWait = 200;
inline constexpr int MotorBusyRetries = 10;
// Its grids, in pixels: a table header grid's height at 100 % monitor scaling; the
// block grids' height shared by this many rows; the least row height and, in the block
// grids, the least column width.
inline constexpr int MotorHeaderGridHeight = 40, MotorBlockRowsPerHeight = 20;
inline constexpr int MotorMinRowHeight = 15, MotorMinColumnWidth = 70;

}  // namespace vt

namespace vt {

// What the windows show when one of their handlers fails.
inline constexpr const char16_t* GraphErrorCode = u"Error code 434F5254424C4752415048";
inline constexpr const char16_t* ReadDriveErrorCode = u"Error code 901894750577166900";
inline constexpr const char16_t* MotorReadErrorCode = u"Error code 524541444D4F544F52";

}  // namespace vt
