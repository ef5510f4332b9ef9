// The event logs' fixed numbers.
#pragma once

#include <cstdint>

namespace vt {

// The only entry type of a source's "MsgArr" that is decoded: an enumeration.
inline constexpr std::int64_t EnumMessageType = 13;
// The event-log telegram and its sub-requests.
inline constexpr std::uint8_t EventLogTalkId = 0x04;
inline constexpr std::uint8_t srVerInfo = 0x01;
inline constexpr std::uint8_t srRamInfo = 0x02;
inline constexpr std::uint8_t srRamContInfo = 0x03;
// The tree images of the two logs.
inline constexpr std::int32_t MessagesImage = 58;
inline constexpr std::int32_t ErrorsImage = 107;
// The pause between two reads of the operating-hour counter while a view is open, ms.
inline constexpr std::int64_t CounterPollInterval = 1000;
// The reader script of both logs.
inline constexpr const char* MsgReaderScript = "archive://Archives\\Messages\\MsgReader.sct";
// The four letters that label the reader script in the script debugger.
inline constexpr const char* MsgReaderScriptName = "MSGR";


// ---- The process monitor ----
// The last process curve in drive RAM: protocols 0xA0 to 0xAF keep a short block.
inline constexpr std::uint32_t ProcMonShortCurveAddress = 0x2003C000;
inline constexpr std::uint32_t ProcMonShortCurveSize = 16000;
inline constexpr std::uint32_t ProcMonCurveAddress = 0x88060000;
inline constexpr std::uint32_t ProcMonCurveSize = 64000;
// Check windows 1 to 16, 14 parameters each from 0x3030 in steps of 16.
inline constexpr int ProcMonWindows = 16;
inline constexpr int ProcMonWindowParameters = 14;
inline constexpr std::int32_t ProcMonFirstWindowUPID = 0x3030;
inline constexpr std::int32_t ProcMonWindowUPIDStep = 16;
// The parameters naming the axis variables, and the drive's evaluation variables.
inline constexpr std::int32_t ProcMonAxisXUPID = 0x3001;
inline constexpr std::int32_t ProcMonAxisYUPID = 0x3002;
inline constexpr std::int32_t ProcMonErrorMaskUPID = 0x3623;
inline constexpr std::int32_t ProcMonFirstResultUPID = 0x3700;
inline constexpr std::int32_t ProcMonCurveLengthUPID = 0x3810;
// ErrorSides marking all four sides.
inline constexpr std::int32_t ProcMonAllSides = 255;

}  // namespace vt
