// The serial test window's frames and checksums; see SerialTestTool.h.
#include "comm/ports/SerialTestTool.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/NumberText.h"

namespace vt {

namespace {

// Computes lengths and checksums for test frames, on hexadecimal text in MessageToData and on raw
// bytes in InsertCheckSum. The latter runs CheckSumStep over the bytes with a 16-bit register
// carried from one to the next, and returns that register so that CheckSumText can show it. The
// two CRC kinds look up tables that are computed at compile time.
constexpr std::uint8_t QelRSStart = 0xA5;
constexpr std::size_t GroupSize = 3;  // two digits and a separator

// The bit-reflected CRC-16-CCITT (polynomial 0x8408).
constexpr std::array<std::uint16_t, 256> ReflectedTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
    table[i] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

// The CRC-16-CCITT most significant bit first (polynomial 0x1021).
constexpr std::array<std::uint16_t, 256> ForwardTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i << 8;
    // Bits pushed above bit 15 stay in the wider crc without effect: the test looks at bit 15
    // alone and the cast drops the rest.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    table[i] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

constexpr auto CRCTableOld = ReflectedTable();
constexpr auto CRCTable = ForwardTable();

int HexPair(std::string_view Text) {
  int value = 0;
  for (char c : Text.substr(0, 2)) {
    value = value * 16 + std::max(0, HexDigitValue(c));  // a stray character counts as 0
  }
  return value;
}

AnsiString HexText(unsigned Value, int Digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", Digits, Value);
  return text;
}

}  // namespace

AnsiString MessageToData(const AnsiString& Message) {
  // The last group has no separator after it, hence the 1: "01 02 03" has 8 characters, and 8 / 3
  // + 1 gives 3 bytes. The count wraps at 256.
  const AnsiString length = HexText((Message.size() / GroupSize + 1) & 0xFF, 2);
  std::string_view rest = Message;
  unsigned sum = 0;
  // Stops with the last group left over, which must be exactly two characters. "01 02 03" gives
  // "A5 03 06 01 02 03"; a trailing space leaves three characters and an empty message none, and
  // both put "Error" in place of the sum.
  while (rest.size() > GroupSize) {
    sum += static_cast<unsigned>(HexPair(rest));
    rest.remove_prefix(GroupSize);
  }
  const AnsiString sumText =
      rest.size() == 2 ? HexText((sum + static_cast<unsigned>(HexPair(rest))) & 0xFF, 2) : "Error";
  return "A5 " + length + " " + sumText + " " + Message;
}

// Each table fits one shift direction: the reflected one goes with a right shift and the low byte
// as index, the forward one with a left shift and the high byte. Swapping them gives wrong sums.
std::uint16_t CheckSumStep(TCheckSumType Type, std::uint16_t Register, std::uint8_t Byte) {
  switch (Type) {
    case cstAdd: return static_cast<std::uint16_t>(Register + Byte);
    case cstCrcCcittOld: return static_cast<std::uint16_t>((Register >> 8) ^ CRCTableOld[(Byte ^ Register) & 0xFF]);
    case cstCrcCcitt: return static_cast<std::uint16_t>((Register << 8) ^ CRCTable[((Register >> 8) ^ Byte) & 0xFF]);
    case cstNone: break;
  }
  return Register;
}

TCheckSumFrame InsertCheckSum(TCheckSumType Type, std::uint16_t StartValue, std::string_view Bytes) {
  TCheckSumFrame frame{{}, StartValue};
  if (Type == cstNone) {
    frame.Bytes = Bytes;
    return frame;
  }
  // Keeps back() below from being called on empty input; the register stays at StartValue.
  if (Bytes.empty()) return frame;
  // The first and last bytes are left out of the sum, and the register goes in before the last
  // byte, low half first. With cstAdd and start value 0, 02 31 32 03 becomes 02 31 32 63 00 03.
  for (std::size_t i = 1; i + 1 < Bytes.size(); ++i)
    frame.Register = CheckSumStep(Type, frame.Register, static_cast<std::uint8_t>(Bytes[i]));
  frame.Bytes = Bytes.substr(0, Bytes.size() - 1);
  frame.Bytes += static_cast<char>(frame.Register & 0xFF);
  frame.Bytes += static_cast<char>(frame.Register >> 8);
  frame.Bytes += Bytes.back();
  return frame;
}

AnsiString CheckSumText(TCheckSumType Type, std::uint16_t Register) {
  // The digits are a minimum width, so a cstAdd register of 0x163 still shows all three.
  return " CRC: 0x" + HexText(Register, Type == cstCrcCcitt ? 4 : 2);
}

}  // namespace vt
