// The block readers and the writer against drivesim over a pseudo-terminal: how a range
// is cut into telegrams (the frames in drivesim's log), the continuous stream of read
// data, the first failed block as the result, the refusals that send nothing, and 64 KiB
// of RAM and flash written and read back, the flash also after a reboot.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "TalkServiceFixture.h"
#include "TestUtil.h"
#include "comm/SharedLinkState.h"
#include "devices/services/BlockTransfer.h"
#include "platform/Exceptions.h"

using namespace vt;

namespace {

// Bytes that differ from block to block and from a cleared memory.
std::string Pattern(std::size_t Size, int Seed) {
  std::string bytes(Size, '\0');
  for (std::size_t i = 0; i < Size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251 + Seed) & 0xFF);
  return bytes;
}

class BlockTransferTest : public TalkServiceFixture {
 protected:
  // A drive logged in as GUEST on a pseudo-terminal, with drivesim's Options.
  void LogIn(std::vector<std::string> Options) {
    Options.insert(Options.begin(), "--pty");
    Sim = std::make_unique<drivesim::TDriveSim>(Options);
    Talk = NewService(PtyLink(*Sim), "guest", "");
    StartUp(Talk, {dsStarting, dsStarted});
    Before = FramesIn(*Sim, "pty0").size();
  }
  // Executes the transfer and steps until its callback; false when it never came.
  bool Run(TBlockTransfer& Transfer) {
    bool done = false;
    Transfer.OnResponse = [&](TBlockTransfer* Sender) { done = Sender == &Transfer; };
    Transfer.Execute();
    return StepUntil([&] { return done; });
  }
  void Write(std::uint32_t Address, const std::string& Data, bool Flash = false) {
    TBlockWriter writer;
    writer.Put(Talk, Address, Flash);
    writer.PutData(Data);
    ASSERT_TRUE(Run(writer));
    ASSERT_EQ(writer.GetResult(), 0);
  }
  std::string Read(TBlockReader& Reader, std::uint32_t Address, std::uint32_t Size) {
    Reader.Put(Talk, Address, Size);
    EXPECT_TRUE(Run(Reader));
    EXPECT_EQ(Reader.GetResult(), 0);
    return Reader.GetData(Size);
  }
  // The frames the drive received since the login (or the last call).
  std::vector<std::string> NewFrames() {
    const std::vector<std::string> all = FramesIn(*Sim, "pty0");
    std::vector<std::string> fresh(all.begin() + static_cast<long>(Before), all.end());
    Before = all.size();
    return fresh;
  }
  // The bytes drivesim holds, through its log.
  std::string Memory(const char* Kind, std::uint32_t Address, std::size_t Count) {
    char line[64];
    std::snprintf(line, sizeof line, "memory=%s,0x%X,%zu", Kind, Address, Count);
    Sim->Set(line);
    char mark[32];
    std::snprintf(mark, sizeof mark, " pty0 memory %08X: ", Address);
    std::string found;
    for (const std::string& l : Sim->LogLines())
      if (const auto at = l.find(mark); at != std::string::npos) found = l.substr(at + std::strlen(mark));
    return found;
  }

  std::unique_ptr<drivesim::TDriveSim> Sim;
  TBasicTalkService* Talk = nullptr;
  std::size_t Before = 0;
};

// Address size 3, data size 2, increment 1 and a buffer of 255 bytes: blocks of 252 bytes
// to read (besides command and status) and 250 to write (besides command and address).
const std::vector<std::string> SmallWords{"--addr-size=3", "--data-size=2", "--increment=1", "--max-buffer=255"};

TEST_F(BlockTransferTest, ARangeIsCutIntoBlocksOfWholeWords) {
  LogIn(SmallWords);
  const std::string data = Pattern(600, 1);
  {
    SCOPED_TRACE("300 bytes written: a full block, and the rest 125 words on");
    TBlockWriter writer;
    writer.Put(Talk, 0x1000, false);
    writer.PutData(data.substr(0, 100));
    writer.PutData(data.substr(100, 200));
    EXPECT_EQ(writer.GetSize(), 300u);
    ASSERT_TRUE(Run(writer));
    EXPECT_EQ(writer.GetResult(), 0);
    EXPECT_EQ(NewFrames(), (std::vector<std::string>{"31 00 10 00 " + SpacedHex(data.substr(0, 250)),
                                                      "31 7D 10 00 " + SpacedHex(data.substr(250, 50))}));
    Write(0x1000 + 150, data.substr(300));
    NewFrames();
  }
  {
    SCOPED_TRACE("600 bytes read");
    TBlockReader reader;
    EXPECT_EQ(Read(reader, 0x1000, 600), data);
    EXPECT_EQ(NewFrames(), (std::vector<std::string>{"30 00 10 00 FC", "30 7E 10 00 FC", "30 FC 10 00 60"}));
    EXPECT_EQ(reader.GetAddress(), 0x1000u);
    EXPECT_EQ(reader.GetSize(), 600u);
  }
  const struct {
    std::uint32_t size;
    std::size_t requests;
  } counts[] = {{252, 1}, {254, 2}, {2, 1}};
  for (const auto& c : counts) {
    SCOPED_TRACE(c.size);
    TBlockReader reader;
    EXPECT_EQ(Read(reader, 0x1000, c.size), data.substr(0, c.size));
    EXPECT_EQ(NewFrames().size(), c.requests);
  }
}

// The answers are one stream: consecutive calls go on where the last stopped, Reset
// starts again (after what the current answer still holds), and a call beyond the bytes
// read gets only those and says so.
TEST_F(BlockTransferTest, ReadDataIsOneContinuousStream) {
  LogIn(SmallWords);
  const std::string data = Pattern(300, 2);
  Write(0x2000, data);
  TBlockReader reader;
  reader.Put(Talk, 0x2000, 300);
  ASSERT_TRUE(Run(reader));
  EXPECT_EQ(reader.GetData(100), data.substr(0, 100));
  EXPECT_EQ(reader.GetData(200), data.substr(100, 200));
  reader.Reset();
  char buffer[300] = {};
  EXPECT_EQ(reader.GetDataBuf(buffer, 300), 300u);
  EXPECT_EQ(std::string(buffer, 300), data);
  reader.Reset();
  EXPECT_EQ(reader.GetData(250), data.substr(0, 250));
  std::string rest(60, '?');
  try {
    reader.GetDataBuf(rest.data(), 60);
    ADD_FAILURE() << "a read past the data was not refused";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TBlockReader.GetData: 60 bytes asked, only 50 left");
  }
  EXPECT_EQ(rest, data.substr(250) + std::string(10, '?'));
}

// The first failed block is the result even when a later one succeeds; the data stops
// where the failed block's would begin.
TEST_F(BlockTransferTest, AFailedBlockIsTheResult) {
  LogIn(SmallWords);
  const std::string data = Pattern(600, 3);
  Write(0x1000, data);
  Sim->Set("fail-blocks=0x107E:1");
  TBlockReader reader;
  reader.Put(Talk, 0x1000, 600);
  ASSERT_TRUE(Run(reader));
  EXPECT_EQ(reader.GetResult(), 0x80);
  EXPECT_EQ(reader.GetData(252), data.substr(0, 252));
  EXPECT_THROW(reader.GetData(1), Exception);
  Sim->Set("fail-blocks=0x107D:1");  // the writer's blocks are 250 bytes
  TBlockWriter writer;
  writer.Put(Talk, 0x1000, true);
  writer.PutData(data);
  ASSERT_TRUE(Run(writer));
  EXPECT_EQ(writer.GetResult(), 0x80);
}

// Refused calls raise the class's message and send nothing.
TEST_F(BlockTransferTest, RefusalsSendNothing) {
  LogIn(SmallWords);
  TBasicTalkService* offline = NewService(TLink{"ETH"}, "guest", "");  // never logged in
  TBlockReader reader;
  TFlashBlockReader flashReader;
  TBlockWriter writer;
  const struct {
    const char* message;
    std::function<void()> call;
  } cases[] = {
      {"TBlockReader.Put: device is not online", [&] { reader.Put(offline, 0x1000, 4); }},
      {"TFlashBlockReader.Put: data word size error", [&] { flashReader.Put(Talk, 0x1000, 3); }},
      {"TBlockReader.Execute: not initialized", [&] { reader.Execute(); }},
      {"TBlockWriter.Put: device is not online", [&] { writer.PutEnc(offline, 0x1000); }},
      {"TBlockWriter.PutData: not initialized", [&] { writer.PutData("ab"); }},
      {"TBlockWriter.Execute: not initialized", [&] { writer.Execute(); }},
      {"TBlockWriter.PutSendBuffer: data word size error",
       [&] {
         writer.Put(Talk, 0x1000, false);
         writer.PutData(Pattern(253, 0));
         writer.Execute();
       }},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.message << " was not raised";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_EQ(NewFrames(), std::vector<std::string>{});
  // While a transfer is on the way.
  reader.Put(Talk, 0x1000, 4);
  reader.Execute();
  for (const auto& [message, call] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
           {"TBlockReader.Put: actor is busy", [&] { reader.Put(Talk, 0x1000, 4); }},
           {"TBlockReader.Clear: actor is busy", [&] { reader.Clear(); }},
           {"TBlockReader.Reset: actor is busy", [&] { reader.Reset(); }},
           {"TBlockReader.Execute: actor is busy", [&] { reader.Execute(); }}}) {
    try {
      call();
      ADD_FAILURE() << message << " was not raised";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
  ASSERT_TRUE(StepUntil([&] { return !reader.IsBusy(); }));
  EXPECT_EQ(NewFrames(), std::vector<std::string>{"30 00 10 00 04"});
}

// 64 KiB of RAM and of flash, plain and already encrypted, written and read back; the
// flash holds the bytes as sent and keeps them through a reboot, the RAM does not.
TEST_F(BlockTransferTest, SixtyFourKiBOfRamAndFlash) {
  LogIn({});
  constexpr std::uint32_t Size = 64 * 1024;
  constexpr std::uint32_t Ram = 0x00200000, Flash = 0x00100000, Encrypted = 0x00180000;
  const std::string ram = Pattern(Size, 4), flash = Pattern(Size, 5), encrypted = Pattern(Size, 6);
  Write(Ram, ram);
  Write(Flash, flash, true);
  {
    TBlockWriter writer;
    writer.PutEnc(Talk, Encrypted);
    writer.PutData(encrypted);
    ASSERT_TRUE(Run(writer));
    ASSERT_EQ(writer.GetResult(), 0);
  }
  std::size_t encryptedFrames = 0;
  for (const std::string& frame : NewFrames()) encryptedFrames += frame.starts_with("37 00 00 18 00");
  EXPECT_EQ(encryptedFrames, 1u);
  TBlockReader reader;
  TFlashBlockReader flashReader;
  EXPECT_EQ(Read(reader, Ram, Size), ram);
  EXPECT_EQ(Read(flashReader, Flash, Size), flash);
  EXPECT_EQ(Read(flashReader, Encrypted, Size), encrypted);
  EXPECT_EQ(Memory("flash", Flash, Size), SpacedHex(flash));
  EXPECT_EQ(Memory("flash", Encrypted, Size), SpacedHex(encrypted));
  // The next request reboots the drive and goes unanswered; its repetition is served.
  shortTimeout = 300;
  Sim->Set("reboot-after=" + std::to_string(FramesIn(*Sim, "pty0").size() + 1));
  EXPECT_EQ(Read(reader, Ram, 8), std::string(8, '\0'));
  EXPECT_EQ(Read(flashReader, Flash, Size), flash);
  EXPECT_EQ(Memory("flash", Encrypted, Size), SpacedHex(encrypted));
  // A word spans one address unit: the flash after the data is still erased.
  EXPECT_EQ(Memory("flash", Flash + Size / 4, 4), "FF FF FF FF");
}

}  // namespace
