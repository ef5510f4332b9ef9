// How the windows show a UPID and an address-usage word.
#pragma once

#include <cstdint>

#include "platform/TextConversion.h"

namespace vt {

// "%4.4X" + "h": a UPID in hexadecimal.
AnsiString HexUPID(std::int32_t UPID);
// The UPID's text: empty outside 1..0xFFFF, HexUPID in the "HEX" UPID display mode, else
// decimal.
AnsiString IntToUPIDStr(std::int32_t UPID);
// "ROM RW, RAM RW (Live)" and its parts from an address-usage word; empty for 0 or less.
AnsiString IntToAccessStr(std::int32_t AddrUsage);

}  // namespace vt
