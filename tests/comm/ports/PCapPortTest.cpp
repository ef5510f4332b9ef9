// The raw Ethernet port: frames built from the caller's hex text, the frame filter over
// a savefile, and on loopback the live port when capture is permitted.
#include "comm/ports/PCapPort.h"

#include <gtest/gtest.h>
#include <pcap/pcap.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "comm/ports/AdapterList.h"
#include "platform/Exceptions.h"

using namespace vt;

namespace {

TEST(PCapPort, IntToStrWithSizeTakesTheLowBytes) {
  EXPECT_EQ(IntToStrWithSize(0x0012AB34CD56ULL, 6), "0012AB34CD56");
  EXPECT_EQ(IntToStrWithSize(0x0012AB34CD56ULL, 2), "CD56");
}

struct TCapturedSend {
  explicit TCapturedSend(TPCapPort& Port) {
    Port.SetSendFunction([this](const std::uint8_t* Data, int Size) {
      Sent.assign(Data, Data + Size);
      ++Sends;
      return true;
    });
  }
  std::vector<std::uint8_t> Sent;
  int Sends = 0;
};

TEST(PCapPort, SendPacketPutsBothAddressesBeforeTheCallersBytes) {
  TPCapPort port;
  TCapturedSend send(port);
  port.SetOwnMACID(0x001A2B3C4D5EULL);
  ASSERT_TRUE(port.SendPacket(0x00112233AABBULL, "88B50102"));
  EXPECT_EQ(send.Sent, (std::vector<std::uint8_t>{0x00, 0x11, 0x22, 0x33, 0xAA, 0xBB, 0x00, 0x1A, 0x2B, 0x3C, 0x4D,
                                                  0x5E, 0x88, 0xB5, 0x01, 0x02}));
  // A lone last digit is ignored; lower-case digits count.
  ASSERT_TRUE(port.SendPacket(0, "88b5f"));
  EXPECT_EQ(send.Sent.size(), 14u);
  EXPECT_EQ(send.Sent[13], 0xB5);
}

TEST(PCapPort, SendPacketRefusesBadTextAndOverlongFrames) {
  TPCapPort port;
  TCapturedSend send(port);
  EXPECT_THROW(port.SendPacket(0, "88G5"), EConvertError);
  // 12 address bytes + 1012 = 1024 fit; one more does not and sends nothing.
  EXPECT_TRUE(port.SendPacket(0, std::string(2 * 1012, 'A')));
  EXPECT_EQ(send.Sent.size(), 1024u);
  EXPECT_FALSE(port.SendPacket(0, std::string(2 * 1013, 'A')));
  EXPECT_EQ(send.Sends, 1);
}

// A savefile with the given frames, written through the library.
std::filesystem::path WriteSavefile(const std::vector<std::vector<std::uint8_t>>& Frames) {
  const auto path = std::filesystem::temp_directory_path() / ("pcapport_" + std::to_string(getpid()) + ".pcap");
  pcap_t* dead = pcap_open_dead(DLT_EN10MB, 65535);
  pcap_dumper_t* dumper = pcap_dump_open(dead, path.c_str());
  for (const auto& f : Frames) {
    pcap_pkthdr header{};
    header.caplen = header.len = static_cast<bpf_u_int32>(f.size());
    pcap_dump(reinterpret_cast<unsigned char*>(dumper), &header, f.data());
  }
  pcap_dump_close(dumper);
  pcap_close(dead);
  return path;
}

TEST(PCapPort, ReadPassTakesTheLastFrameMatchingBothAddresses) {
  const std::vector<std::uint8_t> wrongSource{0, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0, 0x11, 0x22, 0x33, 0xAA, 0xBC, 1};
  const std::vector<std::uint8_t> first{0, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0, 0x11, 0x22, 0x33, 0xAA, 0xBB, 0x88, 0xB5};
  const std::vector<std::uint8_t> second{0, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0, 0x11, 0x22, 0x33, 0xAA, 0xBB, 0x0F};
  const std::vector<std::uint8_t> tooShort{0, 0x1A, 0x2B};
  struct TCase {
    std::vector<std::vector<std::uint8_t>> Frames;
    bool Received;
    const char* Data;
  };
  const TCase cases[] = {
      {{wrongSource}, false, ""},
      {{tooShort, first}, true, "001A2B3C4D5E00112233AABB88B5"},
      {{first, wrongSource, second}, true, "001A2B3C4D5E00112233AABB0F"},
  };
  for (const TCase& c : cases) {
    const auto path = WriteSavefile(c.Frames);
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t* file = pcap_open_offline(path.c_str(), error);
    ASSERT_NE(file, nullptr) << error;
    TPCapPort port;
    // Savefiles keep no statistics: the filter is read through ReadPass.
    EXPECT_FALSE(port.ReceivePacket(0x001A2B3C4D5EULL, 0x00112233AABBULL));
    port.ReadPass(file);
    pcap_close(file);
    std::filesystem::remove(path);
    EXPECT_EQ(port.Received(), c.Received);
    EXPECT_EQ(port.Data(), c.Data);
  }
}

TEST(AdapterList, EntriesGetTheBroadcastAndCaption) {
  const TAdapterInfoList list = AdapterEntries(
      {{"eth0", "192.168.1.10", "255.255.255.0"}, {"eth1", "0.0.0.0", "0.0.0.0"}, {"eth2", "10.1.2.3", "x"}});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Name, "eth0");
  EXPECT_EQ(list[0].SubnetMask, "255.255.255.0");
  EXPECT_EQ(list[0].BroadcastIP, "192.168.1.255");
  EXPECT_EQ(list[0].Caption, "eth0 - 192.168.1.10");
}

TEST(AdapterList, TheSystemListHoldsLoopback) {
  AnsiString error = "old";
  TAdapterInfoList list{{"stale", "", "", "", ""}};
  Get_AdaptersInfo(error, list);
  EXPECT_EQ(error, "");
  const auto lo =
      std::find_if(list.begin(), list.end(), [](const TAdapterInfo& a) { return a.Caption == "lo - 127.0.0.1"; });
  ASSERT_NE(lo, list.end());
  EXPECT_EQ(lo->BroadcastIP, "127.255.255.255");
}

// Loopback has no MAC address: the port opens but OpenPort says false. Frames sent on it
// come back to the capture.
TEST(PCapPort, LiveOnLoopback) {
  TPCapPort port;
  AnsiString error;
  std::uint64_t mac = 0xFFFF;
  const bool opened = port.OpenPort("lo", 65535, error, mac);
  if (!port.IsOpen()) GTEST_SKIP() << "capturing on lo needs CAP_NET_RAW: " << error;
  EXPECT_FALSE(opened);
  EXPECT_EQ(mac, 0xFFFFu);
  // Loopback carries other programs' traffic too, so a pass may read frames: none of them
  // is ours until we send it.
  port.ReceivePacket(0x0A0B0C0D0E0FULL, 0);
  EXPECT_FALSE(port.Received());
  // Other programs' loopback traffic can overrun the capture ring before a pass drains it,
  // so the frame is sent again until one copy is read back.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!port.Received() && std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE(port.SendPacket(0x0A0B0C0D0E0FULL, "88B5CAFE"));
    for (int pass = 0; pass < 10 && !port.Received(); ++pass) {
      port.ReceivePacket(0x0A0B0C0D0E0FULL, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  EXPECT_TRUE(port.Received());
  EXPECT_EQ(port.Data(), "0A0B0C0D0E0F00000000000088B5CAFE");
}

}  // namespace
