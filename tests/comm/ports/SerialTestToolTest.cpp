// The serial test window's QelRS frames and checksums.
#include "comm/ports/SerialTestTool.h"

#include <gtest/gtest.h>

using namespace vt;

namespace {

TEST(SerialTestTool, MessageToData) {
  const std::pair<const char*, const char*> cases[] = {
      {"0F 00", "A5 02 0F 0F 00"},
      {"0F 02 00 04", "A5 04 15 0F 02 00 04"},
      {"FF FF", "A5 02 FE FF FF"},  // the sum modulo 256
      {"0F 00 ", "A5 03 Error 0F 00 "},
      {"0F 0", "A5 02 Error 0F 0"},
      {"0F", "A5 01 0F 0F"},
  };
  for (const auto& [message, data] : cases) EXPECT_EQ(MessageToData(message), data) << message;
}

TEST(SerialTestTool, ChecksumsGoBeforeTheLastByte) {
  const TCheckSumFrame add = InsertCheckSum(cstAdd, 0, "\x02\x10\x20\x03");
  EXPECT_EQ(add.Bytes, std::string("\x02\x10\x20\x30\x00\x03", 6));
  EXPECT_EQ(CheckSumText(cstAdd, add.Register), " CRC: 0x30");
  // The standard check values over "123456789" between a first and a last byte.
  const std::string check = "\x01" "123456789" "\x04";
  const TCheckSumFrame crc = InsertCheckSum(cstCrcCcitt, 0xFFFF, check);
  EXPECT_EQ(crc.Register, 0x29B1);
  EXPECT_EQ(crc.Bytes.substr(10), std::string("\xB1\x29\x04", 3));
  EXPECT_EQ(InsertCheckSum(cstCrcCcittOld, 0xFFFF, check).Register, 0x6F91);
  EXPECT_EQ(CheckSumText(cstCrcCcitt, 0x0A), " CRC: 0x000A");
  EXPECT_EQ(CheckSumText(cstCrcCcittOld, 0x0A), " CRC: 0x0A");
  // One byte: the start value's two bytes, then the byte; no bytes: nothing at all.
  EXPECT_EQ(InsertCheckSum(cstCrcCcitt, 0x1D0F, "\x7E").Bytes, std::string("\x0F\x1D\x7E", 3));
  EXPECT_TRUE(InsertCheckSum(cstAdd, 0, "").Bytes.empty());
  EXPECT_EQ(InsertCheckSum(cstNone, 0xFFFF, "\x01\x02").Bytes, "\x01\x02");
}

}  // namespace
