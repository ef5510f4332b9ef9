// What the serial protocol test window computes: the QelRS frame around a typed payload,
// and the checksum inserted before a frame's last byte (an 8-bit-carry sum or one of two
// CRC-16-CCITT variants).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/TextConversion.h"

namespace vt {

enum TCheckSumType { cstNone, cstAdd, cstCrcCcittOld, cstCrcCcitt };

// "A5 " + length + " " + sum + " " + Message, Message being two-digit hexadecimal groups
// separated by single blanks; a text not ending in such a group gives the sum "Error".
AnsiString MessageToData(const AnsiString& Message);

// One register update per byte.
std::uint16_t CheckSumStep(TCheckSumType Type, std::uint16_t Register, std::uint8_t Byte);

struct TCheckSumFrame {
  std::string Bytes;  // what is sent; empty: nothing
  std::uint16_t Register = 0;
};
// With a checksum type: the register over the second to the last but one byte, the
// bytes but the last, the register's low and high byte, then the last byte. No bytes
// give no frame, never a read outside the data.
TCheckSumFrame InsertCheckSum(TCheckSumType Type, std::uint16_t StartValue, std::string_view Bytes);
// " CRC: 0x" and the register: at least two digits, four for "CRC-CCITT ".
AnsiString CheckSumText(TCheckSumType Type, std::uint16_t Register);

}  // namespace vt
