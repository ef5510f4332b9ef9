// The Ethernet scan's requests, the reading of a drive's answer into the found drives
// with the user's choices kept across requests, and a scan server that hands a hundred
// drives' answers (drivesim's, over loopback) to the GUI thread within one answer window.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Launcher.h"
#include "RuntimeTestUtil.h"
#include "TestUtil.h"
#include "runtime/coding/Conversions.h"
#include "shell/ShellLimits.h"
#include "shell/devices/ETHScan.h"
#include "shell/devices/ScanServer.h"

using namespace vt;

namespace {

std::string Hex(const std::string& Bytes) {
  std::string text;
  for (unsigned char c : Bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", c);
    text += digits;
  }
  return text;
}

// A drive's full answer: login state byte, protocol, group 0x0102, name "Axis 7", MAC
// 00:11:22:33:44:55, release "VX2 4.1.0", state 0x8009, type 0x0C01, type text "VX Servo".
std::string FullAnswer(int LoginByte = 0x00, int Protocol = 0x80) {
  std::string a = Bytes({0x05, LoginByte, Protocol, 0x02, 0x01});
  const auto text = [&](const std::string& Text, std::size_t Size) {
    a += Text + std::string(Size - Text.size(), '\0');
  };
  text("Axis 7", 32);
  a += Bytes({0x55, 0x44, 0x33, 0x22, 0x11, 0x00});
  text("VX2 4.1.0", 32);
  a += Bytes({0x09, 0x80, 0x01, 0x0C});
  text("VX Servo", 16);
  return a;
}

TEST(ETHScan, Requests) {
  const struct {
    std::string request, hex;
  } cases[] = {{ScanRequest(true, 300), "05FFFF00"}, {ScanRequest(false, 300), "052C0100"},
               {ScanRequest(false, 0), "05000000"},  {ScanRequest(false, 65534), "05FEFF00"},
               {BlinkRequest(), "05FFFF01"}};
  for (const auto& c : cases) EXPECT_EQ(Hex(c.request), c.hex);
}

TEST(ETHScan, AnswersIntoTheListOfFoundDrives) {
  ASSERT_EQ(FullAnswer().size(), 95u);
  TETHScanLists lists;
  lists.StartRequest();
  lists.AddLogged("192.168.001.020");
  const struct {
    const char* sender;
    std::string data;
    TScanReply result;
  } cases[] = {
      {"192.168.1.7", FullAnswer(), TScanReply::Listed},
      {"192.168.1.7", FullAnswer(), TScanReply::Repeated},                 // listed once
      {"192.168.1.8", FullAnswer().substr(0, 37), TScanReply::Listed},     // name and group only
      {"192.168.1.9", FullAnswer(0x00, 0x70), TScanReply::UnknownProtocol},
      {"192.168.1.10", FullAnswer().substr(0, 2), TScanReply::TooShort},
      {"192.168.1.11", FullAnswer(0xB3, 0xA0), TScanReply::Listed},         // another program logged in
      {"192.168.1.20", FullAnswer(0x00, 0x90), TScanReply::Listed},         // logged in here
      {"fe80::a:1", FullAnswer(), TScanReply::Listed},
  };
  for (const auto& c : cases) EXPECT_EQ(lists.TakeReply(c.sender, c.data), c.result) << c.sender;

  const TETHDeviceList found = lists.Current();
  std::vector<std::string> keys;
  for (const auto& [key, device] : found) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"192.168.001.007", "192.168.001.008", "192.168.001.011",
                                            "192.168.001.020", "FE80:0:0:0:0:0:A:1"}));
  const TETHDeviceInfo& full = *found[0].second;
  EXPECT_EQ(full.IPAddress, 0xC0A80107u);
  EXPECT_EQ(full.IPVersion, 4);
  EXPECT_EQ(full.ProtocolVersion, 0x80);
  EXPECT_EQ(full.Group, 0x0102);
  EXPECT_EQ(full.DeviceName, "Axis 7");
  EXPECT_EQ(full.MACID, 0x001122334455u);
  EXPECT_EQ(full.ReleaseInfo, "VX2 4.1.0");
  EXPECT_EQ(full.DeviceState, 0x8009);
  EXPECT_EQ(full.DeviceType, 0x0C01);
  EXPECT_EQ(full.DeviceTypeStr, "VX Servo");
  EXPECT_EQ(full.LoginState, lsReady);
  EXPECT_EQ(full.UserID, "USER");
  const TETHDeviceInfo& shortAnswer = *found[1].second;
  EXPECT_EQ(shortAnswer.DeviceName, "Axis 7");
  EXPECT_EQ(shortAnswer.Group, 0x0102);
  EXPECT_EQ(shortAnswer.ReleaseInfo, "");
  EXPECT_EQ(shortAnswer.MACID, 0u);
  EXPECT_EQ(shortAnswer.DeviceState, 0);
  EXPECT_EQ(shortAnswer.DeviceType, 0);
  EXPECT_EQ(shortAnswer.DeviceTypeStr, "");
  EXPECT_EQ(found[2].second->LoginState, lsLoggedInElsewhere);
  EXPECT_EQ(found[3].second->LoginState, lsLoggedInHere);
  EXPECT_EQ(found[4].second->IPVersion, 6);
  EXPECT_EQ(found[4].second->IPAddress_v6, "fe80::a:1");
}

TEST(ETHScan, TheUsersChoicesOutliveTheNextRequest) {
  TETHScanLists lists;
  lists.StartRequest();
  lists.TakeReply("10.0.0.1", FullAnswer());
  lists.TakeReply("10.0.0.2", FullAnswer());
  TETHDeviceInfo& ticked = *lists.Current()[0].second;
  ticked.Checked = true;
  ticked.UserID = "SERVICE";
  ticked.Password = "secret";
  lists.AddLogged("010.000.000.009");
  EXPECT_FALSE(lists.NothingFound());

  lists.StartRequest();  // a drive that does not answer now is not listed
  EXPECT_TRUE(lists.NothingFound());
  lists.TakeReply("10.0.0.1", FullAnswer());
  ASSERT_EQ(lists.Current().size(), 1u);
  const TETHDeviceInfo& again = *lists.Current()[0].second;
  EXPECT_TRUE(again.Checked);
  EXPECT_EQ(again.UserID, "SERVICE");
  EXPECT_EQ(again.Password, "secret");
  // One more request in between: the choices are still there.
  lists.StartRequest();
  lists.StartRequest();
  lists.TakeReply("10.0.0.1", FullAnswer());
  EXPECT_EQ(lists.Current()[0].second->UserID, "SERVICE");
}

// A hundred drives answer one request; every answer reaches the GUI thread and is
// listed within the answer window.
TEST(ScanServer, AHundredAnswersInOneWindowAreAllListed) {
  TestApp();
  constexpr int Drives = 100;
  std::vector<std::string> args;
  std::vector<TScanTarget> targets;
  for (int i = 0; i < Drives; ++i) {
    const std::string address = "127.0.57." + std::to_string(100 + i);
    args.push_back("--udp4=" + address + ":" + std::to_string(ScanPort));
    targets.emplace_back(address, ScanPort);
  }
  drivesim::TDriveSim sim(args);
  SetScanTargets([&](const std::string& IP, std::uint16_t) {
    return IP == "127.255.255.255" ? targets : std::vector<TScanTarget>{};
  });
  TETHScanLists lists;
  lists.StartRequest();
  TScanServer server(TIPVersion::IPv4, [&](const TDatagram& d) { lists.TakeReply(d.PeerIP(), d.Data); });
  server.Activate();
  server.Send("127.255.255.255", ScanPort, ScanRequest(true, 0));
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScanAnswerWindowMs);
  while (std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  server.Deactivate();
  SetScanTargets(nullptr);
  EXPECT_EQ(lists.Current().size(), static_cast<std::size_t>(Drives));
  for (const auto& [key, device] : lists.Current()) EXPECT_EQ(device->DeviceName, "Axis 1") << key;
}

}  // namespace
