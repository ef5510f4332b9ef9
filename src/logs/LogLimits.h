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

}  // namespace vt
