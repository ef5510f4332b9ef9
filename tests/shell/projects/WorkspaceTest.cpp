// Workspace files: the entries each kind of port gets (offline drives left out), the
// links a read entry gives a device, what a file that is no workspace raises, and the
// time string of proposed file names.
#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "DamageSweep.h"
#include "FileText.h"
#include "ShellFixture.h"
#include "comm/SharedLinkState.h"
#include "devices/DeviceManager.h"
#include "platform/Format.h"
#include "shell/projects/Workspace.h"

using namespace vt;
using namespace vt::test;

namespace {

class Workspace : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    const TRef<TSLObject> profiles(
        Sl("[D /Profiles [D /VorlixOnline [D /DeviceType 'Online' ] /VorlixOffline [D /DeviceType 'Offline' ] ] ]"));
    CreateDeviceManager(CheckedCast<TSLDictionary>(profiles.get()));
  }
  void TearDown() override {
    FreeDeviceManager();
    ShellTest::TearDown();
  }
  TDevice* Drive(const char* Name, const char16_t* Port, const char* Profile = "VorlixOnline") {
    TDevice* device = DeviceManager()->CreateDevice(Name, Profile);
    device->SetStrVar(u"PortName", Port);
    device->SetStrVar(u"UserName", Utf8ToWide(std::string("U_") + Name));
    device->SetStrVar(u"Password", Utf8ToWide(std::string("P_") + Name));
    return device;
  }
  // A drive of each kind of port: serial, IPv4 (named EthPort, at IP), IPv6 and CAN.
  void DrivesOfEachPort(const char16_t* EthPort, std::int32_t IP) {
    Drive("BOX1", u"COM3");
    TDevice* eth = Drive("BOX2", EthPort);
    eth->DeviceIP = IP;
    eth->DeviceMACID = 5;
    eth->DevicePort = 20471;
    TDevice* v6 = Drive("BOX3", u"ETH_v6");
    v6->DeviceIPv6 = u"fe80::1";
    v6->DeviceMACID = 6;
    Drive("BOX4", u"CAN")->DeviceMACID = 7;
  }
  // Every device of the manager, in its order.
  static std::vector<TDevice*> All() {
    std::vector<TDevice*> devices;
    for (int i = 0; i < DeviceManager()->GetDeviceCount(); ++i) devices.push_back(DeviceManager()->GetDeviceAtIndex(i));
    return devices;
  }
};

TEST_F(Workspace, EachPortKindHasItsEntriesAndOfflineDrivesAreLeftOut) {
  DrivesOfEachPort(u"eth", 0x7F00392A);  // the port name in any letter case
  Drive("BOX5", u"", "VorlixOffline");
  WriteWorkspace(AnsiToWide(At("login.vws")), All());
  EXPECT_EQ(ReadText(At("login.vws")),
            "[D /Info [D /Type 'Vorlix Workspace' /Version 1 ] /Devices [A "
            "[D /PortName 'COM3' /UserName 'U_BOX1' /Password 'P_BOX1' ] "
            "[D /PortName 'eth' /IPAddress 2130721066 /DevMACID 5 /UDPPort 20471 /UserName 'U_BOX2' "
            "/Password 'P_BOX2' ] "
            "[D /PortName 'ETH_v6' /IPAddressv6 'fe80::1' /DevMACID 6 /UDPPort 20000 /UserName 'U_BOX3' "
            "/Password 'P_BOX3' ] "
            "[D /PortName 'CAN' /DevMACID 7 /UserName 'U_BOX4' /Password 'P_BOX4' ] ] ] ");
  // The next dialog opens where this file went.
  EXPECT_EQ(OpenSaveWorkspaceDir, PathToWide(Folder) + u"/");
  // Saved again, the file is replaced.
  WriteWorkspace(AnsiToWide(At("login.vws")), {DeviceManager()->GetDevice("BOX4")});
  EXPECT_EQ(ReadWorkspaceDevices(AnsiToWide(At("login.vws")))->Count(), 1);
}

TEST_F(Workspace, ARereadEntryGivesTheDeviceItsLinkAndLogin) {
  Drive("BOX1", u"COM3");
  TDevice* eth = Drive("BOX2", u"eth");
  eth->DeviceIP = 0x7F00392A;
  eth->DeviceMACID = 5;
  eth->DevicePort = 20471;
  TDevice* v6 = Drive("BOX3", u"ETH_v6");
  v6->DeviceIPv6 = u"fe80::1";
  v6->DeviceMACID = 6;
  WriteWorkspace(AnsiToWide(At("login.vws")), All());
  LostList().Add("COM3");
  LostList().Add("COM3");
  const TRef<TSLArray> entries = ReadWorkspaceDevices(AnsiToWide(At("login.vws")));
  ASSERT_EQ(entries->Count(), 3);
  const struct {
    TInterfaceType Interface;
    std::uint32_t EthVersion;
    std::int32_t IP;
    const char16_t* IPv6;
    std::int32_t MACID;
    std::uint32_t Port;
  } expected[] = {{ifRS232, 4, 0, u"", 0, 20000},
                  {ifEthernet, 4, 0x7F00392A, u"", 5, 20471},
                  {ifEthernet, 6, 0, u"fe80::1", 6, 20000}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TDevice& device = *DeviceManager()->CreateDevice("NEW" + std::to_string(i), "VorlixOnline");
    ApplyWorkspaceEntry(device, *CheckedCast<TSLDictionary>(entries->ItemAt(i)));
    const TDevice& old = *DeviceManager()->GetDeviceAtIndex(i);
    EXPECT_EQ(device.GetStrVar(u"PortName"), old.GetStrVar(u"PortName"));
    EXPECT_EQ(device.GetStrVar(u"UserName"), old.GetStrVar(u"UserName"));
    EXPECT_EQ(device.GetStrVar(u"Password"), old.GetStrVar(u"Password"));
    EXPECT_EQ(device.GetStrVar(u"DeviceType"), u"Online");
    EXPECT_EQ(device.InterfaceType, expected[i].Interface);
    EXPECT_EQ(device.EthVersion, expected[i].EthVersion);
    EXPECT_EQ(device.DeviceIP, expected[i].IP);
    EXPECT_EQ(device.DeviceIPv6, expected[i].IPv6);
    EXPECT_EQ(device.DeviceMACID, expected[i].MACID);
    EXPECT_EQ(device.DevicePort, expected[i].Port);
  }
  // A new device on the port starts afresh.
  EXPECT_FALSE(LostList().Contains("COM3"));
}

TEST_F(Workspace, AnEntryOfAnOlderFileGoesToTheDefaultPortAndAnAddressIsTakenEitherWay) {
  TDevice& device = *DeviceManager()->CreateDevice("BOX1", "VorlixOnline");
  device.DevicePort = 20471;
  for (const char* entry : {"[D /PortName 'ETH' /IPAddress -1062731775 /DevMACID 1 /UserName 'U' /Password '' ]",
                            "[D /PortName 'ETH' /IPAddress 3232235521 /DevMACID 1 /UserName 'U' /Password '' ]"}) {
    SCOPED_TRACE(entry);
    const TRef<TSLObject> dict(Sl(entry));
    ApplyWorkspaceEntry(device, *CheckedCast<TSLDictionary>(dict.get()));
    EXPECT_EQ(static_cast<std::uint32_t>(device.DeviceIP), 0xC0A80001u);  // 192.168.0.1
    EXPECT_EQ(device.DevicePort, 20000u);
  }
}

TEST_F(Workspace, AnEntryWithoutTheAddressItsPortNeedsOrOutOfRangeIsRefused) {
  TDevice& device = *DeviceManager()->CreateDevice("BOX1", "VorlixOnline");
  for (const char* entry : {"[D /PortName 'ETH' /DevMACID 1 /UserName 'USER' /Password '' ]",
                            "[D /PortName 'ETH_V6' /IPAddressv6 7 /DevMACID 1 /UserName 'USER' /Password '' ]",
                            "[D /PortName 'COM1' /Password '' ]",
                            // Out of range: they would be cut to another address, MAC id or port.
                            "[D /PortName 'ETH' /IPAddress 4294967296 /DevMACID 1 /UserName 'U' /Password '' ]",
                            "[D /PortName 'ETH' /IPAddress 1 /DevMACID 4294967296 /UserName 'U' /Password '' ]",
                            "[D /PortName 'ETH' /IPAddress 1 /DevMACID 1 /UDPPort 65536 /UserName 'U' /Password '' ]",
                            "[D /PortName 'ETH_v6' /IPAddressv6 '::1' /DevMACID 1 /UDPPort 0 /UserName 'U' "
                            "/Password '' ]"}) {
    SCOPED_TRACE(entry);
    const TRef<TSLObject> dict(Sl(entry));
    EXPECT_THROW(ApplyWorkspaceEntry(device, *CheckedCast<TSLDictionary>(dict.get())), std::exception);
  }
}

TEST_F(Workspace, AFileThatIsNoWorkspaceIsNamedCorrupted) {
  const char* const files[] = {
      "[A ]",
      "[D /Info [D ] ]",
      "[D /Devices [A ] ]",
      "[D /Info 'Vorlix Workspace' /Devices [A ] ]",
      "[D /Info [D ] /Devices [D ] ]",
  };
  for (const char* text : files) {
    SCOPED_TRACE(text);
    WriteFile("bad.vws", std::string(text) + "\r\n");
    try {
      ReadWorkspaceDevices(AnsiToWide(At("bad.vws")));
      ADD_FAILURE() << "read";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "File corrupted!");
    }
  }
  // Type and version are not checked; an empty list is a workspace of no drive.
  WriteFile("empty.vws", "[D /Info [D /Type 'other' ] /Devices [A ] ]\r\n");
  EXPECT_EQ(ReadWorkspaceDevices(AnsiToWide(At("empty.vws")))->Count(), 0);
  // A missing file raises the storage manager's own error.
  EXPECT_THROW(ReadWorkspaceDevices(AnsiToWide(At("none.vws"))), std::exception);
}

// The logins a workspace file gives, as "Open Login..." hands it to the main state machine:
// read whole, then each entry made into a new device. Refused (false) when the reading or an
// entry raises; Logins has the devices' links and logins made up to there.
bool OpenLogins(const std::string& File, std::vector<std::string>& Logins) {
  Logins.clear();
  try {
    const TRef<TSLArray> entries = ReadWorkspaceDevices(AnsiToWide(File));
    for (int i = 0; i < entries->Count(); ++i) {
      TDevice& device = *DeviceManager()->CreateDevice("NEW" + std::to_string(i), "VorlixOnline");
      ApplyWorkspaceEntry(device, *CheckedCast<TSLDictionary>(entries->ItemAt(i)));
      const WideString login = device.GetStrVar(u"PortName") + u"|" + device.GetStrVar(u"UserName") + u"|" +
                               device.GetStrVar(u"Password") + u"|" + device.DeviceIPv6;
      Logins.push_back(WideToUtf8(login) + Format("|%d|%u|%d|%d|%u", static_cast<int>(device.InterfaceType),
                                                  device.EthVersion, device.DeviceIP, device.DeviceMACID,
                                                  device.DevicePort));
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The format carries no check of its values: a character changed inside a text (a port, a
// user name, a password, an IPv6 address) or a number's digit changed to another digit or
// to a blank (which leaves a shorter number) is another login that reads well.
bool ChangesAValue(const TDamage& Damage, const std::vector<std::string>& Pieces) {
  std::size_t piece = 0;
  char to[8] = {};
  if (std::sscanf(Damage.What.c_str(), "line %zu: '%*c' to %7s", &piece, to) != 2) return false;
  const std::string& text = Pieces.at(piece - 1);
  std::size_t quotes = 0;
  for (std::size_t i = 0; i + 1 < piece; ++i) quotes += std::count(Pieces[i].begin(), Pieces[i].end(), '\'');
  if (quotes % 2 == 1 || text.front() == '\'') return true;
  const bool number = std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '-';
  return number && (std::isdigit(static_cast<unsigned char>(to[1])) || std::string(to) == "blank");
}

// Each variant of a workspace of every kind of port is refused before any login is made, or
// gives the logins the valid file gives.
TEST_F(Workspace, DamagedWorkspacesAreRefusedWholeOrGiveTheValidLogins) {
  DrivesOfEachPort(u"ETH", static_cast<std::int32_t>(0xC0A8010Au));  // 192.168.1.10
  const std::string file = At("login.vws");
  WriteWorkspace(AnsiToWide(file), All());
  const std::string valid = FileText(Folder / "login.vws");
  for (TDevice* device : All()) DeviceManager()->DestroyDevice(device);

  std::vector<std::string> fromValid, now;
  ASSERT_TRUE(OpenLogins(file, fromValid));
  ASSERT_EQ(fromValid.size(), 4u);
  const std::vector<std::string> pieces = SplitLines(valid, ' ');
  TDamageTally tally("workspace");
  for (const TDamage& damage : DamagedVariants(valid, 1, ' ')) {
    if (ChangesAValue(damage, pieces)) continue;
    SCOPED_TRACE(damage.What);
    for (TDevice* device : All()) DeviceManager()->DestroyDevice(device);
    WriteFile("login.vws", damage.Text);
    const bool refused = !OpenLogins(file, now);
    ExpectRefusedOrSame(refused, std::vector<std::string>(), fromValid, now);
    tally.Add(refused);
    if (HasFailure()) break;
  }
}

TEST(WorkspaceTime, TheTimeStringFitsAFileName) {
  const QDateTime when(QDate(2026, 12, 9), QTime(14, 5, 9));
  EXPECT_EQ(TimeString(when, QLocale(QLocale::German, QLocale::Germany)), "09_12_26_140509");
  for (const QLocale& locale :
       {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::French, QLocale::France),
        QLocale(QLocale::Japanese), QLocale::system()}) {
    SCOPED_TRACE(locale.name().toStdString());
    const AnsiString text = TimeString(when, locale);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of(". :/"), AnsiString::npos) << text;
  }
  EXPECT_EQ(GetTimeString().find_first_of(". :/"), AnsiString::npos);
}

}  // namespace
