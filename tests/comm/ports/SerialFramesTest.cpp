#include "comm/ports/SerialFrames.h"

#include <gtest/gtest.h>

#include <vector>

#include "CommTestUtil.h"
#include "comm/CommLimits.h"

using namespace vt;

namespace {

// Reads as the serial port does: each read takes at most what the assembler asks for.
struct TFeed {
  TFeed() {
    Assembler.OnFrame = [this](const std::string& P) { Frames.push_back(P); };
    Assembler.OnChecksumError = [this](std::uint8_t R, std::uint8_t C) { Errors.push_back({R, C}); };
  }
  // Bytes read at At that came no earlier than CameAfter.
  void Bytes(const std::string& B, std::int64_t At, std::int64_t CameAfter) {
    for (std::string_view rest = B; !rest.empty();) {
      const std::size_t n = std::min<std::size_t>(rest.size(), Assembler.NextSize());
      Assembler.Receive(rest.substr(0, n), At, CameAfter);
      rest.remove_prefix(n);
    }
  }
  void Bytes(const std::string& B, std::int64_t At) { Bytes(B, At, At); }
  TRsFrameAssembler Assembler;
  std::vector<std::string> Frames;
  std::vector<std::pair<int, int>> Errors;
};

TEST(SerialFrames, FrameOfAPayload) {
  EXPECT_EQ(RsFrame(Bytes({0x01, 0x02})), Bytes({0xA5, 0x02, 0x03, 0x01, 0x02}));
  EXPECT_EQ(RsFrame(""), Bytes({0xA5, 0x00, 0x00}));
  const std::string big(255, '\x01');
  EXPECT_EQ(RsFrame(big).substr(0, 3), Bytes({0xA5, 0xFF, 0xFF}));
  EXPECT_EQ(Checksum(Bytes({0xFF, 0x02})), 0x01);
}

// Pieces of bytes, each with its arrival time in ms, and what must come out.
TEST(SerialFrames, AssemblerCases) {
  const std::string big(255, '\x07');
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::int64_t>> pieces;
    std::vector<std::string> frames;
    std::vector<std::pair<int, int>> errors;
  } cases[] = {
      {"plain", {{Bytes({0xA5, 0x02, 0x03, 0x01, 0x02}), 0}}, {Bytes({0x01, 0x02})}, {}},
      {"noise before", {{Bytes({0x00, 0xA5, 0x02, 0x03, 0x01, 0x02}), 0}}, {Bytes({0x01, 0x02})}, {}},
      {"three pieces",
       {{Bytes({0xA5, 0x03, 0x06}), 0}, {Bytes({0x01}), 5}, {Bytes({0x02, 0x03}), 10}},
       {Bytes({0x01, 0x02, 0x03})},
       {}},
      {"sum off by one, then a good one",
       {{Bytes({0xA5, 0x02, 0x04, 0x01, 0x02, 0xA5, 0x01, 0x09, 0x09}), 0}},
       {Bytes({0x09})},
       {{4, 3}}},
      {"255 bytes", {{RsFrame(big), 0}}, {big}, {}},
      {"zero length is complete at once", {{Bytes({0xA5, 0x00, 0x00, 0xA5, 0x01, 0x05, 0x05}), 0}}, {"", "\x05"}, {}},
      {"stray start, gap, good frame",
       {{Bytes({0xA5}), 0}, {RsFrame(Bytes({0x01, 0x00})), RsFrameGap + 1}},
       {Bytes({0x01, 0x00})},
       {}},
      {"stray start without gap swallows the frame",
       {{Bytes({0xA5}), 0}, {RsFrame(Bytes({0x01, 0x00})), RsFrameGap}},
       {},
       {}},
      // The stray start byte takes the next start byte for its length (165): once that
      // many bytes came and their sum failed, the search restarts behind the stray byte.
      {"stray start amid steady traffic",
       {{Bytes({0xA5}) + RsFrame(Bytes({0x01, 0x00})), 0},
        {RsFrame(std::string(80, '\x03')), 10},
        {RsFrame(std::string(80, '\x04')), 20},
        {RsFrame(Bytes({0x05})), 30}},
       {Bytes({0x01, 0x00}), std::string(80, '\x03'), std::string(80, '\x04'), Bytes({0x05})},
       {{0x02, 0x3C}}},
  };
  for (const auto& c : cases) {
    TFeed feed;
    for (const auto& [bytes, at] : c.pieces) feed.Bytes(bytes, at);
    EXPECT_EQ(feed.Frames, c.frames) << c.name;
    EXPECT_EQ(feed.Errors, c.errors) << c.name;
  }
}

// A reader busy elsewhere reads the rest of a frame late: the gap counts from the earliest
// the bytes may have come, so a frame whose bytes came together is kept, and one whose
// rest surely came after the gap is still dropped.
TEST(SerialFrames, ALateReadJudgesTheGapByWhenTheBytesMayHaveCome) {
  const std::string frame = RsFrame(Bytes({0x01, 0x02}));
  const std::int64_t late = 3 * RsFrameGap;
  for (const std::int64_t cameAfter : {std::int64_t{5}, RsFrameGap + 1}) {
    TFeed feed;
    feed.Bytes(frame.substr(0, 2), 0);
    feed.Bytes(frame.substr(2), late, cameAfter);
    const bool together = cameAfter <= RsFrameGap;
    EXPECT_EQ(feed.Frames, together ? std::vector<std::string>{Bytes({0x01, 0x02})} : std::vector<std::string>{})
        << cameAfter;
  }
}

// The header is asked for whole, the payload after it: however a stray byte shifts the
// header's bytes, no read takes a byte of the frame after.
TEST(SerialFrames, NextSizeNeverReachesIntoTheNextFrame) {
  TFeed feed;
  EXPECT_EQ(feed.Assembler.NextSize(), 3);
  feed.Bytes(Bytes({0xA5, 0x04, 0x00}), 0);
  EXPECT_EQ(feed.Assembler.NextSize(), 4);
  feed.Bytes(Bytes({0x00}), 0);
  EXPECT_EQ(feed.Assembler.NextSize(), 3);
  feed.Bytes(Bytes({0x00, 0x00, 0x00}), 0);
  EXPECT_EQ(feed.Assembler.NextSize(), 3);
  feed.Assembler.Receive(Bytes({0x11, 0xA5}), 0);
  EXPECT_EQ(feed.Assembler.NextSize(), 2);
  feed.Assembler.Receive(Bytes({0x00}), 0);
  EXPECT_EQ(feed.Assembler.NextSize(), 1);
  feed.Assembler.Receive(Bytes({0x00}), 0);
  EXPECT_EQ(feed.Assembler.NextSize(), 3);
  EXPECT_EQ(feed.Frames, (std::vector<std::string>{Bytes({0x00, 0x00, 0x00, 0x00}), ""}));
}

}  // namespace
