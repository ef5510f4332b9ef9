// "ETHComPort" and "ETHComPort_v6" against drivesim on loopback (each IPv4 test at a
// loopback address of its own, as the IPv4 class always sends to port 20000) and against
// a socket the test plays: datagrams out and in, every byte value, the waits and their
// time-outs, and an object that goes while its answer is under way.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>

#include "Launcher.h"
#include "RawPortScriptFixture.h"
#include "platform/UdpSocket.h"

namespace vt::test {
namespace {

// 127.0.57.N as the IPv4 class takes it.
std::string Loopback57(int N) { return std::to_string((127LL << 24) + (57 << 8) + N); }

using ETHPortScriptTest = RawPortScriptTest;

TEST_F(ETHPortScriptTest, ALoginToTheDriveOverEitherFamily) {
  drivesim::TDriveSim sim({"--udp4=127.0.57.1:20000", "--udp6"});
  // The login answer: command 01, status 00, then the drive's fields.
  EXPECT_EQ(RunScript("[B /e ETHComPort def e.Open " + Loopback57(1) +
                      " 12345 '@01' e.SendData 5000 e.WaitResponse e.GetExpired e.GetDataStr hex 0 4 getsubstr "
                      "e.GetIdent e.Close ]"),
            "#0 '0100' 0");
  EXPECT_EQ(RunScript("[B /e ETHComPort_v6 def e.Open '::1' " + std::to_string(sim.Udp6Ports()[0]) +
                      " '@01' '::1' e.SendData 5000 e.WaitResponse e.GetExpired e.GetDataStr hex 0 4 getsubstr "
                      "e.LastResIP e.Close ]"),
            "#0 '0100' '0:0:0:0:0:0:0:1'");
  // Each request went out once, its bytes as the script gave them.
  const auto log = sim.LogLines();
  for (const char* request : {"udp4-0 in: 01", "udp6-1 in: 01"})
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.ends_with(request); }), 1)
        << request;
}

// An answer that comes while the script does something else between its send and its
// wait (here a wait of another port) ends that wait at once.
TEST_F(ETHPortScriptTest, AnAnswerBeforeTheWaitEndsIt) {
  drivesim::TDriveSim sim({"--udp4=127.0.57.3:20000"});
  EXPECT_EQ(RunScript("[B /e ETHComPort def /f ETHComPort def e.Open f.Open " + Loopback57(3) +
                      " 12345 '@01' e.SendData 300 f.WaitResponse f.Close 5000 e.WaitResponse e.GetExpired "
                      "e.GetDataStr hex 0 4 getsubstr e.Close ]"),
            "#0 '0100'");
}

// Any sender's datagram ends the wait, and its payload stays for GetDataStr.
TEST_F(ETHPortScriptTest, EveryByteValueGoesOutAndComesBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  TUdpSocket peer(TIPVersion::IPv4);
  ASSERT_EQ(peer.Bind("127.0.57.2", 20000), 0);
  TScriptTask* task = StartWaiting("[B /e ETHComPort def e.Open " + Loopback57(2) + " 0 '" + BinToHex(all) +
                                   "' bin e.SendData 0 e.WaitResponse e.GetExpired e.GetDataStr hex e.Close ]");
  ASSERT_TRUE(task);
  pollfd p{peer.Descriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 20000), 1);
  TDatagram d;
  ASSERT_EQ(peer.Receive(d), 0);
  EXPECT_EQ(d.Data, all);
  std::string reversed(all.rbegin(), all.rend());
  ASSERT_EQ(peer.SendTo("127.0.0.1", d.PeerPort(), reversed), 0);
  EXPECT_EQ(Outcome(task), "#0 '" + BinToHex(reversed) + "'");
}

TEST_F(ETHPortScriptTest, WaitsExpireAndClosedPortsStayQuiet) {
  for (const char* cls : {"ETHComPort", "ETHComPort_v6"}) {
    EXPECT_EQ(
        RunScript(std::string("[B /e ") + cls + " def e.Open 200 e.WaitResponse e.GetExpired e.GetDataStr e.Close ]"),
        "#1 ''")
        << cls;
    // Never opened: closing and sending do nothing.
    EXPECT_EQ(RunScript(std::string("[B /e ") + cls + " def e.Close e.GetExpired e.GetIdent ]"), "#0 0") << cls;
  }
  EXPECT_EQ(RunScript("[B /e ETHComPort def " + Loopback57(3) + " 0 'x' e.SendData ]"), "");
  EXPECT_EQ(RunScript("[B /e ETHComPort_v6 def '::1' 20000 'x' '::1' e.SendData e.LastResIP ]"), "''");
}

// A script that ends while its wait is pending leaves the answer nobody to reach, also
// when its object lives on in the System name space.
TEST_F(ETHPortScriptTest, AnAnswerToAnObjectThatWentTouchesNothing) {
  drivesim::TDriveSim sim({"--udp4=127.0.57.4:20000", "--delay=300"});
  for (const char* holder : {"/e", "/System:e"}) {
    TScriptTask* task = StartWaiting(std::string("[B ") + holder + " ETHComPort def e.Open " + Loopback57(4) +
                                     " 0 '@01' e.SendData 0 e.WaitResponse ]");
    ASSERT_TRUE(task) << holder;
    task->Abort();
  }
  Tasks.clear();
  RefObjManager().PurgeAutoReleasePool();
  // The answer comes after the object has gone; the program goes on.
  const auto answered = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
  RunUntil([&] { return std::chrono::steady_clock::now() > answered; });
  EXPECT_EQ(RunScript("[B 1 2 add ]"), "3");
}

}  // namespace
}  // namespace vt::test
