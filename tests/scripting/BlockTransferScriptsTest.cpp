// "BlockReader", "FlashBlockReader" and "BlockWriter" against drivesim on a pseudo-
// terminal: words low byte first, the bytes as raw and hexadecimal text, a failed block,
// flash written and read back, the writer's conversions and the refusals that send
// nothing; HexToBin and BinToHex on their own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "WireScriptFixture.h"
#include "comm/SharedLinkState.h"
#include "platform/Exceptions.h"
#include "scripting/BlockTransferScripts.h"

namespace vt::test {
namespace {

using ::testing::HasSubstr;

// Address size 3, data size 2, increment 1, a buffer of 64 bytes: reads of 62 bytes a
// block (besides command and status), writes of 60.
const std::vector<std::string> SmallBlocks{"--addr-size=3", "--data-size=2", "--increment=1", "--max-buffer=64"};

class BlockTransferScriptsTest : public WireScriptTest {
 protected:
  // R, F and W: a reader, a flash reader and a writer of the logged-in device.
  std::string Prelude() const {
    const std::string device = "'" + Talk->Device()->Name() + "' ";
    return "/R " + device + "Create:BlockReader def /F " + device + "Create:FlashBlockReader def /W " + device +
           "Create:BlockWriter def ";
  }
};

TEST_F(BlockTransferScriptsTest, WordsAreReadLowByteFirst) {
  LogIn(SmallBlocks);
  EXPECT_EQ(Run(Prelude() + "$1000 '0102A0B0FFEE' #0 W.WriteBlock W.GetResult W.GetSize "
                            "$1000 3 R.ReadBlock R.GetResult R.GetSize R.GetData R.GetData"),
            "0 6 0 6 [A 513 45216 61183 ] [A 513 45216 61183 ]");
  EXPECT_EQ(NewFrames(), (std::vector<std::string>{"31 00 10 00 01 02 A0 B0 FF EE", "30 00 10 00 06"}));
  // The bytes again as text and raw; Setup counts bytes, not words. A rewind hands out
  // what the current answer still holds first, then the answers from the first.
  EXPECT_EQ(Run(Prelude() + "$1001 4 R.Setup R.Execute 3 R.GetHexData R.Reset 1 R.GetBinData ord "
                            "1 R.GetHexData"),
            "'A0B0FF' 238 'A0'");  // address 1001 is the second word
  EXPECT_EQ(NewFrames(), std::vector<std::string>{"30 01 10 00 04"});
  EXPECT_EQ(Run(Prelude() + "$1000 '01ABFF00' #0 W.WriteBlock $1000 2 R.ReadBlock 3 R.GetHexData"), "'01ABFF'");
}

// The first failed block gives the result, and GetData an empty array.
TEST_F(BlockTransferScriptsTest, AFailedBlockGivesItsStatusAndNoWords) {
  LogIn(SmallBlocks);
  Sim->Set("fail-blocks=0x101F:1");  // the second block of a read from 1000
  EXPECT_EQ(Run(Prelude() + "$1000 40 R.ReadBlock R.GetResult R.GetData"), "128 [A ]");
  EXPECT_EQ(NewFrames(), (std::vector<std::string>{"30 00 10 00 3E", "30 1F 10 00 12"}));
  EXPECT_EQ(Run(Prelude() + "$1000 40 R.ReadBlock R.GetResult R.GetData count"), "0 40");
}

// Flash written in blocks (32), read back by 36 and held by the drive.
TEST_F(BlockTransferScriptsTest, FlashIsWrittenAndReadBack) {
  LogIn(SmallBlocks);
  const std::string hex = "00112233445566778899AABBCCDDEEFF";
  std::string text;
  for (int i = 0; i < 5; ++i) text += hex;  // 80 bytes: two write blocks
  EXPECT_EQ(Run(Prelude() + "$2000 #1 W.Put '" + text.substr(0, 20) + "' W.PutData '" + text.substr(20) +
                "' W.PutHexData W.Execute W.GetResult $2000 40 F.ReadFlashBlock F.GetResult 80 F.GetHexData"),
            "0 0 '" + text + "'");
  const std::vector<std::string> frames = NewFrames();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_THAT(frames[0], ::testing::StartsWith("32 00 20 00 00 11"));
  EXPECT_THAT(frames[1], ::testing::StartsWith("32 1E 20 00 CC DD"));
  EXPECT_THAT(frames[2], ::testing::StartsWith("36 00 20 00 3E"));
  EXPECT_THAT(Memory("flash", 0x2000, 4), "00 11 22 33");
}

// The writer's size counts every byte put since Put; text and raw bytes mix.
TEST_F(BlockTransferScriptsTest, WriterTakesTextAndBytes) {
  LogIn(SmallBlocks);
  EXPECT_EQ(Run(Prelude() + "$1000 #0 W.Put '0011' W.PutData '' 65 chr add 66 chr add 67 chr add W.PutBinData "
                            "W.GetSize '0a0B0C' W.PutHexData W.GetSize W.Execute W.GetResult"),
            "5 8 0");
  EXPECT_EQ(NewFrames(), std::vector<std::string>{"31 00 10 00 00 11 41 42 43 0A 0B 0C"});
}

// Refusals end the call with their message and send nothing.
TEST_F(BlockTransferScriptsTest, RefusalsSendNothing) {
  LogIn({"--addr-size=4", "--data-size=4"});
  const struct {
    const char* code;
    const char* message;
  } cases[] = {
      {"$1000 3 R.ReadBlock", "TBlockReader.Put: data word size error"},
      {"$1000 'ABC' #0 W.WriteBlock", "HexToBin: length of String must be a multiple of 2"},
      {"$1000 '00112G33' #0 W.WriteBlock", "'$2G' is not a valid integer value"},
      {"'0011' W.PutData", "TBlockWriter.PutData: not initialized"},
      {"W.Execute", "TBlockWriter.Execute: not initialized"},
      {"$1000 -1 R.Setup", "TBlockReader.Setup: byte count -1 out of range"},
      {"$1000 4 R.Setup R.Execute 8 R.GetBinData", "TBlockReader.GetData: 8 bytes asked, only 4 left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_THAT(Run(Prelude() + c.code), HasSubstr(c.message));
  }
  const std::vector<std::string> frames = NewFrames();
  EXPECT_EQ(frames, std::vector<std::string>{"30 00 10 00 00 04"});  // the one read that was asked for
  EXPECT_THAT(Run("'NOPE' Create:BlockWriter"), HasSubstr("NOPE"));
}

// A script ended while its transfer waits for the drive: the answers that come later (or
// the link's time-out) reach nothing, and the device serves the next script.
TEST_F(BlockTransferScriptsTest, AnswerAfterTheObjectWentTouchesNothing) {
  LogIn(SmallBlocks);
  SetMaxNumberOfTries(1);
  shortTimeout = 300;
  Sim->Set("silent-next=1");
  Abandon(Prelude() + "$1000 40 R.ReadBlock");
  Sim->Set("silent-next=1");
  Abandon(Prelude() + "$1000 '0011' #1 W.WriteBlock");
  // A reader that lives on in the System name space beyond its script.
  Sim->Set("silent-next=1");
  Abandon("/System:K '" + Talk->Device()->Name() + "' Create:BlockReader def $1000 40 K.ReadBlock");
  EXPECT_EQ(Run(Prelude() + "$1000 2 F.ReadFlashBlock F.GetResult"), "0");
}

TEST(HexConversions, BothWays) {
  EXPECT_EQ(HexToBin(""), "");
  EXPECT_EQ(HexToBin("0a0BfF"), std::string("\x0A\x0B\xFF"));
  EXPECT_EQ(BinToHex(std::string("\x01\xAB\xFF\x00", 4)), "01ABFF00");
  for (const char* bad : {"0", "0x", " 1", "+1", "-1", "g0"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(HexToBin(bad), Exception);
  }
  EXPECT_EQ(WordsOf(std::string("\x01\x02\xFF", 3)), std::vector<std::uint16_t>{0x0201});
}

}  // namespace
}  // namespace vt::test
