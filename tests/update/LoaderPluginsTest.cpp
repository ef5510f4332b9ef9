// The block plug-ins' cutting of pieces into blocks, on a stand-in that records the
// blocks it is told to send and answers when the test says: 32 pieces make one block
// that closes the plug-in, an address jump or a Finish sends what is collected, an
// overflowing piece goes out in two blocks, an Abort or a failed block drops the rest;
// and the refusals of calls in the wrong state.
#include "update/LoaderPlugins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "TestUtil.h"

using namespace vt;

namespace {

struct TBlock {
  std::uint32_t Address = 0;
  std::string Bytes{};
  bool operator==(const TBlock&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TBlock& B) {
  return Out << "{" << std::hex << B.Address << ", " << std::dec << B.Bytes.size() << " bytes}";
}

// Bytes are addresses here (4 bytes a word, 4 units a word).
class TStandInBlock : public TBlockLoaderPlugin {
 public:
  TStandInBlock() : TBlockLoaderPlugin(4, 4) {}
  const char* ClassName() const override { return "TStandInBlock"; }
  int BlockLoaderType() const override { return 0; }

  void Answer(bool Ok) { Ok ? BlockLoaderReady() : BlockLoaderError(); }
  void OpenHere() {
    Open([this](TLoaderPlugin*) { ++Responses; });
  }

  std::vector<TBlock> Sent;
  int Responses = 0;

 protected:
  void SetBlockAddr(std::uint32_t Address) override { Building = {Address}; }
  void BlockData(char* Ptr, std::uint32_t Count) override { Building.Bytes.append(Ptr, Count); }
  void ExecuteBlock() override { Sent.push_back(Building); }

 private:
  TBlock Building;
};

constexpr std::uint32_t Base = 0x10000;

class LoaderPluginsTest : public ::testing::Test {
 protected:
  LoaderPluginsTest() : Image(ImageBytes(1024, 5)) { Plugin.OpenHere(); }
  // Piece i of 16 bytes of the image, at its address.
  void Piece(int I, bool Flush = false) { Plugin.Data(Base + 16 * I, Image.data() + 16 * I, 16, Flush); }
  TBlock Block(std::size_t From, std::size_t Size) const {
    return {Base + static_cast<std::uint32_t>(From), Image.substr(From, Size)};
  }

  std::string Image;
  TStandInBlock Plugin;
};

}  // namespace

TEST_F(LoaderPluginsTest, ThirtyTwoPiecesMakeOneBlockThatClosesThePlugin) {
  for (int i = 0; i < 31; ++i) Piece(i);
  EXPECT_TRUE(Plugin.Sent.empty());
  Piece(31);
  EXPECT_EQ(Plugin.Sent, std::vector{Block(0, 512)});
  EXPECT_TRUE(Plugin.BusyFlag());
  EXPECT_EQ(Plugin.Responses, 32);
  Plugin.Answer(true);
  EXPECT_FALSE(Plugin.OpenFlag());
  EXPECT_FALSE(Plugin.BusyFlag());
  EXPECT_EQ(Plugin.Responses, 33);
  Plugin.OpenHere();
  Piece(32, true);
  EXPECT_EQ(Plugin.Sent.back(), Block(512, 16));
}

TEST_F(LoaderPluginsTest, AnAddressJumpSendsTheCollectedBytes) {
  for (int i = 0; i < 3; ++i) Piece(i);
  Piece(10);
  EXPECT_EQ(Plugin.Sent, std::vector{Block(0, 48)});
  Plugin.Answer(true);  // the jumped piece starts the next block
  EXPECT_TRUE(Plugin.OpenFlag());
  Piece(11, true);
  EXPECT_EQ(Plugin.Sent.back(), Block(160, 32));
}

TEST_F(LoaderPluginsTest, AnOverflowingPieceFillsTheBlockAndSendsItsRestAtOnce) {
  for (int i = 0; i < 31; ++i) Piece(i);
  Plugin.Data(Base + 496, Image.data() + 496, 32, false);
  EXPECT_EQ(Plugin.Sent, std::vector{Block(0, 512)});
  Plugin.Answer(true);
  EXPECT_EQ(Plugin.Sent.back(), Block(512, 16));  // however short
  EXPECT_TRUE(Plugin.OpenFlag());
  Plugin.Answer(true);
  EXPECT_FALSE(Plugin.OpenFlag());
}

TEST_F(LoaderPluginsTest, FinishSendsTheRestAbortDropsIt) {
  for (int i = 0; i < 3; ++i) Piece(i);
  Plugin.Close(false);
  EXPECT_EQ(Plugin.Sent, std::vector{Block(0, 48)});
  EXPECT_FALSE(Plugin.OpenFlag());
  Plugin.Answer(true);
  EXPECT_FALSE(Plugin.BusyFlag());

  Plugin.OpenHere();
  for (int i = 3; i < 6; ++i) Piece(i);
  Plugin.Close(true);
  Plugin.OpenHere();
  Piece(20, true);  // nothing of the aborted job comes along
  EXPECT_EQ(Plugin.Sent, (std::vector{Block(0, 48), Block(320, 16)}));
}

TEST_F(LoaderPluginsTest, AFailedBlockEndsTheJob) {
  for (int i = 0; i < 32; ++i) Piece(i);
  Plugin.Answer(false);
  EXPECT_TRUE(Plugin.ErrorFlag());
  EXPECT_FALSE(Plugin.OpenFlag());
  Plugin.OpenHere();
  EXPECT_FALSE(Plugin.ErrorFlag());
}

TEST_F(LoaderPluginsTest, CallsInTheWrongStateAreRefused) {
  EXPECT_THROW_MSG(Plugin.OpenHere(), "TStandInBlock.Open: plugin state error");
  for (int i = 0; i < 32; ++i) Piece(i);
  EXPECT_THROW_MSG(Piece(32), "TStandInBlock.PutData: plugin state error");
  EXPECT_THROW_MSG(Plugin.Close(true), "TStandInBlock.Close: plugin state error");
  EXPECT_THROW_MSG(Plugin.OpenHere(), "TStandInBlock.Open: plugin state error");
  Plugin.Answer(true);
  EXPECT_THROW_MSG(Piece(32), "TStandInBlock.PutData: plugin state error");
}
