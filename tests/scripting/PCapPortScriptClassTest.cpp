// "PCapPort" on a TAP interface the test makes with a MAC address of its own, whose
// other end the test plays: the adapter list, a broadcast frame sent, frames received
// through the address filter, and the errors scripts see. Without the right to make
// the interface or to capture on it, the tests that need it are skipped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "RawPortScriptFixture.h"

namespace vt::test {
namespace {

constexpr const char* TapMAC = "02005700AB01";
constexpr const char* PeerMAC = "02005700AB02";
constexpr const char* Broadcast = "281474976710655";

std::string MACInt(const char* Hex) { return std::to_string(std::stoull(Hex, nullptr, 16)); }

// A TAP interface, up, with TapMAC; Error names what was refused.
class TTap {
 public:
  TTap() : Name("vtw2tap" + std::to_string(getpid() % 100000)) {
    Fd = open("/dev/net/tun", O_RDWR | O_NONBLOCK);
    if (Fd < 0) {
      Fail("opening /dev/net/tun");
      return;
    }
    ifreq req{};
    std::strncpy(req.ifr_name, Name.c_str(), IFNAMSIZ - 1);
    req.ifr_flags = IFF_TAP | IFF_NO_PI;
    if (ioctl(Fd, TUNSETIFF, &req) != 0) {
      Fail("creating a TAP interface (CAP_NET_ADMIN)");
      return;
    }
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    req.ifr_hwaddr.sa_family = ARPHRD_ETHER;
    const std::string mac = HexToBin(TapMAC);
    std::memcpy(req.ifr_hwaddr.sa_data, mac.data(), 6);
    const bool addressed = ioctl(s, SIOCSIFHWADDR, &req) == 0;
    req.ifr_flags = IFF_UP;
    const bool up = addressed && ioctl(s, SIOCSIFFLAGS, &req) == 0;
    close(s);
    if (!up) Fail("setting the TAP interface's address and state (CAP_NET_ADMIN)");
  }
  ~TTap() {
    if (Fd >= 0) close(Fd);
  }
  void Write(const std::string& Frame) const {
    ASSERT_EQ(write(Fd, Frame.data(), Frame.size()), static_cast<ssize_t>(Frame.size()));
  }
  // The next frame the interface sent of that type, or empty after a generous limit.
  std::string ReadFrame(const std::string& Type) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char buf[2048];
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{Fd, POLLIN, 0};
      if (poll(&p, 1, 100) != 1) continue;
      const ssize_t n = read(Fd, buf, sizeof buf);
      if (n > 14 && std::string(buf + 12, 2) == Type) return std::string(buf, static_cast<std::size_t>(n));
    }
    return "";
  }

  const std::string Name;
  std::string Error;

 private:
  void Fail(const char* What) { Error = std::string(What) + ": " + std::strerror(errno); }
  int Fd = -1;
};

class PCapPortScriptTest : public RawPortScriptTest {
 protected:
  // Script code after the port's OpenPort on the TAP interface, whose three results are
  // dropped once checked.
  std::string OnTap(const std::string& Code) {
    return "[B /p PCapPort def 65535 '" + Tap.Name + "' p.OpenPort " + Code + " p.ClosePort ]";
  }
  TTap Tap;
};

TEST_F(PCapPortScriptTest, FramesGoOutAndComeInThroughTheFilter) {
  if (!Tap.Error.empty()) GTEST_SKIP() << Tap.Error;
  const std::string opened = RunScript(OnTap(""));
  if (opened.find("#1") == std::string::npos) GTEST_SKIP() << "capturing needs CAP_NET_RAW: " << opened;
  EXPECT_EQ(opened, "'' " + MACInt(TapMAC) + " #1");
  // A broadcast frame of type 88B5, lower-case digits taken too.
  EXPECT_EQ(RunScript(OnTap("pop pop pop " + std::string(Broadcast) + " '88b50102' p.SendPacket")), "#1");
  EXPECT_EQ(BinToHex(Tap.ReadFrame(HexToBin("88B5"))), "FFFFFFFFFFFF" + std::string(TapMAC) + "88B50102");
  // 1012 bytes of data fill the frame; one more is refused and nothing goes out.
  const std::string full(2 * 1012, 'A'), over(2 * 1013, 'B');
  EXPECT_EQ(RunScript(OnTap("pop pop pop [B 1 '" + over + "' p.SendPacket] [B /Msg get] tryexcept 1 '" + full +
                            "' p.SendPacket")),
            "'TPCapPortScriptObject.SendPacket: more than 1012 bytes of data' #1");
  EXPECT_EQ(Tap.ReadFrame(std::string(2, '\xAA')).size(), 1024u);
  // Frames written in: one from the wrong source is passed over, the right one taken
  // whole as upper-case text. The script polls, as ReceivePacket never waits.
  const std::string frame = std::string(TapMAC) + PeerMAC + "88B5A1B2C3";
  TScriptTask* task = StartWaiting(OnTap(
      "pop pop pop /got #0 def /frame '' def 500 [B got not [B 10 wait " + MACInt(TapMAC) + " " +
      MACInt(PeerMAC) + " p.ReceivePacket /got exch def /frame exch def] if] repeat frame got"));
  ASSERT_TRUE(task);  // the port is open
  Tap.Write(HexToBin(std::string(TapMAC) + "02005700AB03" + "88B5FFFF"));
  Tap.Write(HexToBin(frame));
  EXPECT_EQ(Outcome(task), "'" + frame + "' #1");
}

TEST_F(PCapPortScriptTest, TheAdapterListNamesTheInterface) {
  if (!Tap.Error.empty()) GTEST_SKIP() << Tap.Error;
  const std::string names = RunScript("[B /p PCapPort def p.GetAdapterList ]");
  EXPECT_NE(names.find("'" + Tap.Name + "'"), std::string::npos) << names;
  EXPECT_NE(names.find("'lo'"), std::string::npos) << names;
}

TEST_F(PCapPortScriptTest, ErrorsReachTheScript) {
  // No port yet: nothing is sent or read.
  for (const char* method : {"ClosePort", "SendPacket", "ReceivePacket"}) {
    const std::string method_ = method;
    const std::string args = method_ == "ClosePort" ? "" : method_ == "SendPacket" ? "1 '88B5' " : "1 2 ";
    EXPECT_EQ(RunScript(std::string("[B /p PCapPort def [B ") + args + "p." + method + "] [B /Msg get] tryexcept ]"),
              std::string("'TPCapPortScriptObject.") + method + ": no port opened'");
  }
  // An adapter that is not there: the library's text and no success.
  const std::string missing = RunScript("[B /p PCapPort def 65535 'no-such-adapter' p.OpenPort exch pop ]");
  EXPECT_TRUE(missing.ends_with("#0") && !missing.starts_with("'' ")) << missing;
  // Loopback opens where capturing is allowed, but has no MAC address.
  const std::string lo = RunScript("[B /p PCapPort def 65535 'lo' p.OpenPort exch pop p.ClosePort ]");
  // The library says so in either words, by its version.
  if (lo.find("ermission") != std::string::npos || lo.find("not permitted") != std::string::npos)
    GTEST_SKIP() << "capturing on lo needs CAP_NET_RAW: " << lo;
  EXPECT_EQ(lo, "'Failed to get adaptor MAC' #0");
}

}  // namespace
}  // namespace vt::test
