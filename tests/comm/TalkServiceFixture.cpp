// See TalkServiceFixture.h.
#include "TalkServiceFixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "CommTestUtil.h"
#include "comm/SharedLinkState.h"
#include "comm/client/TalkClient.h"
#include "comm/client/TelegramPatterns.h"
#include "comm/ports/CardList.h"
#include "comm/ports/UdpDriver.h"
#include "comm/server/TalkMessages.h"
#include "devices/DeviceManager.h"
#include "platform/Dialogs.h"
#include "runtime/coding/Conversions.h"
#include "runtime/coding/MD5Digests.h"
#include "runtime/settings/SettingsTree.h"
#include "runtime/settings/Translations.h"
#include "sl/values/Scalars.h"

using namespace vt;

namespace {

// The values are bare pointers, so a nested Dict(...).get() is good only while its TRef lives: a
// temporary one lasts to the end of the full expression, which covers the AddObject calls here.
TRef<TSLDictionary> Dict(std::initializer_list<std::pair<const char16_t*, TSLObject*>> Items) {
  auto dict = MakeRef<TSLDictionary>();
  for (const auto& [name, value] : Items) dict->AddObject(name, value);
  return dict;
}

TSLObject* Text(const char16_t* Value) { return new TSLString(false, Value); }

}  // namespace

void TalkServiceFixture::SetUp() {
  RuntimeTest::SetUp();
  TestApp();
  // The server comes before the client and the device manager, and TearDown takes the three down
  // in the opposite order.
  Server = std::make_unique<TTalkServer>();  // its queues first
  Server->AddPortDriver("ETH", std::make_unique<TETHDriver>());
  Server->AddPortDriver("ETH_v6", std::make_unique<TETHDriver_v6>());
  CreateTalkClient();
  RegisterTelegramPatterns(*TalkClient());
  // Held in a local, so that the pointer from profiles.get() stays good through the
  // CreateDeviceManager call below.
  const auto profiles = Dict({{u"VorlixOnline", Dict({{u"DeviceType", Text(u"Online")}}).get()},
                              {u"ZIZADUVUREZEDAVE", Dict({{u"DeviceType", Text(u"Online")}}).get()}});
  CreateDeviceManager(Dict({{u"Profiles", profiles.get()}}).get());
  DeviceManager()->RegisterServiceClass("TalkService", DeviceServiceClassOf<TBasicTalkService>());
  LanguageManager = std::make_unique<TLanguageManager>();
  LanguageManager->InitWithFile(AnsiToWide(VT_DATA_DIR) + u"/LanguageDef/LanguageDef.csv");
  pswDeveloper = MD5Value(DeveloperPassword);
  // With the list fixed to the loopback addresses, the tests don't depend on the network cards of
  // the machine they run on.
  SetFixedCardList(TNetworkCardList{{"127.0.0.1", "::1"}});
  SetMaxNumberOfTries(5);
  SetManualBufferSize(255);
  // The handler answers each box with OK at once, so no test waits for a user. It captures this
  // fixture, which is why TearDown has to take it out again.
  SetMessageDlgHandler([this](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
    Boxes.push_back(WideToUtf8(Text));
    return mrOk;
  });
}

void TalkServiceFixture::TearDown() {
  FreeDeviceManager();  // the services, their tasks and queues
  FreeTalkClient();
  Server.reset();
  LanguageManager.reset();
  SetMessageDlgHandler(nullptr);
  SetFixedCardList(std::nullopt);
  ResetTimeouts();
  // These two lists are reached through global functions and outlive the fixture; cleared, they
  // carry nothing over into the next test.
  ProductInfos().Clear();
  CompanyInfos().Clear();
  RuntimeTest::TearDown();
}

// Call this before making devices, as the current device manager is freed here. The archive has to
// be written before the registry reads from it, and the registry before its "Devices" key can feed
// the new manager.
void TalkServiceFixture::UseBundledProfiles(test::TStorageEnvironment& Storage) {
  std::ifstream in(std::string(VT_DATA_DIR) + "/Archives/Config/Quorvel.ini", std::ios::binary);
  if (!in) throw std::runtime_error("bundled settings file missing");
  std::stringstream text;
  text << in.rdbuf();
  Storage.WriteFile("Archives\\Config.sla", test::ArchiveEntryBytes("Quorvel.ini", text.str()));
  ProgramRegistry = std::make_unique<TProgramRegistry>();
  ProgramRegistry->ReadFromFile("archive://Archives\\Config\\Quorvel.ini");
  FreeDeviceManager();
  CreateDeviceManager(ProgramRegistry->GetDictKey("Devices"));
  // The registration in SetUp went to the manager just freed, so the new one needs its own.
  DeviceManager()->RegisterServiceClass("TalkService", DeviceServiceClassOf<TBasicTalkService>());
}

// The path serves both as the name of the driver added to the server and as the link's Port, which
// is how the device finds it. An Index beyond the drives throws out_of_range.
TalkServiceFixture::TLink TalkServiceFixture::PtyLink(const drivesim::TDriveSim& Sim, int Index) {
  const std::string path = Sim.Ptys().at(Index);
  Server->AddSerialPortDriver(path, 38400);
  return {path};
}

TalkServiceFixture::TLink TalkServiceFixture::Udp4Link(const drivesim::TDriveSim& Sim, int Index) {
  return {"ETH", 4, static_cast<std::int32_t>(IPStrToInt(Sim.Udp4Addresses().at(Index))), "",
          Sim.Udp4Ports().at(Index)};
}

// The address is always the loopback one; Index only picks the UDP port.
TalkServiceFixture::TLink TalkServiceFixture::Udp6Link(const drivesim::TDriveSim& Sim, int Index) {
  return {"ETH_v6", 6, 0, "::1", Sim.Udp6Ports().at(Index)};
}

TDevice* TalkServiceFixture::NewDevice(const TLink& Link, const std::string& User,
                                       const std::string& Password, const std::string& Profile) {
  // The counter gives each device of a test its own name: BOX1, BOX2 and so on.
  TDevice* device = DeviceManager()->CreateDevice("BOX" + std::to_string(++FDevices), Profile);
  device->SetStrVar(u"PortName", AnsiToWide(Link.Port));
  device->SetStrVar(u"UserName", AnsiToWide(User));
  device->SetStrVar(u"Password", AnsiToWide(Password));
  device->EthVersion = Link.EthVersion;
  device->DeviceIP = Link.IPv4;
  device->DeviceIPv6 = AnsiToWide(Link.IPv6);
  device->DevicePort = Link.UdpPort;
  return device;
}

// Replaces the service's earlier status handler and starts from an empty list.
void TalkServiceFixture::Watch(TBasicTalkService* Service) {
  Statuses[Service].clear();
  Service->FOnServiceStatusChange = [this](TDeviceService* Sender, TDeviceServiceStatus Status) {
    Statuses[Sender].push_back(Status);
  };
}

TBasicTalkService* TalkServiceFixture::NewService(const TLink& Link, const std::string& User,
                                                  const std::string& Password, const std::string& Profile) {
  const auto settings = Dict({{u"Name", Text(u"TalkService")}});
  // The cast holds because "TalkService" is registered with TBasicTalkService. NewDevice has
  // filled in port, login and address before the service is created.
  auto* service = static_cast<TBasicTalkService*>(
      NewDevice(Link, User, Password, Profile)->CreateService("TalkService", settings.get()));
  Watch(service);
  return service;
}

// The whole list has to match, in order. A service never watched counts as having an empty list.
bool TalkServiceFixture::StatusesAre(TBasicTalkService* Service, const std::vector<TDeviceServiceStatus>& Expected) {
  return Statuses[Service] == Expected;
}

namespace {

std::string StatusList(const std::vector<TDeviceServiceStatus>& List) {
  std::string s;
  for (TDeviceServiceStatus status : List) s += std::to_string(status) + " ";
  return s;
}

}  // namespace

// The list isn't cleared here, so a start after ShutDown must expect the shutdown statuses first,
// then the new ones. Stepping ends at the first match; a status that comes later goes unnoticed.
void TalkServiceFixture::StartUp(TBasicTalkService* Service, const std::vector<TDeviceServiceStatus>& Expected) {
  bool wait = false;
  Service->StartUp(wait);
  EXPECT_TRUE(StepUntil([&] { return StatusesAre(Service, Expected); }))
      << "statuses: " << StatusList(Statuses[Service]) << "expected: " << StatusList(Expected);
}

// Cleared first, so Expected names only the statuses of the shutdown itself.
void TalkServiceFixture::ShutDown(TBasicTalkService* Service, const std::vector<TDeviceServiceStatus>& Expected) {
  Statuses[Service].clear();
  bool wait = false;
  Service->ShutDown(wait);
  EXPECT_TRUE(StepUntil([&] { return StatusesAre(Service, Expected); }))
      << "statuses: " << StatusList(Statuses[Service]) << "expected: " << StatusList(Expected);
}

bool TalkServiceFixture::LinkOpen(TBasicTalkService* Service) const {
  return Server->LinkWithHandle(Service->PortHandle()) != nullptr;
}

std::vector<std::string> TalkServiceFixture::FramesIn(const drivesim::TDriveSim& Sim, const std::string& Drive) {
  // For "udp4-1", a line ending in " udp4-1 in: 88 00" yields "88 00". The leading space keeps a
  // longer name with the same ending from matching.
  const std::string mark = " " + Drive + " in: ";
  std::vector<std::string> frames;
  for (const std::string& line : Sim.LogLines())
    if (const auto at = line.find(mark); at != std::string::npos) frames.push_back(line.substr(at + mark.size()));
  return frames;
}

// Seen counts matching frames, not log lines, so one counter belongs to one drive and one set of
// commands. With frames 88, 01, 89, 88, commands 88 and 89 and Seen 1, the result is 89, 88 and
// Seen becomes 3.
std::vector<std::string> TalkServiceFixture::NewFramesOf(const drivesim::TDriveSim& Sim, const std::string& Drive,
                                                         std::initializer_list<std::string_view> Commands,
                                                         std::size_t& Seen) {
  std::vector<std::string> frames;
  for (const std::string& frame : FramesIn(Sim, Drive))
    if (std::any_of(Commands.begin(), Commands.end(), [&](std::string_view C) { return frame.starts_with(C); }))
      frames.push_back(frame);
  // The min keeps the start within the list when Seen is larger than the number of matches.
  std::vector<std::string> fresh(frames.begin() + static_cast<long>(std::min(Seen, frames.size())), frames.end());
  Seen = frames.size();
  return fresh;
}

// All interfaces made here raise the same Responses counter, and their handler captures the
// fixture, so they mustn't get answers after it is gone.
std::unique_ptr<TTalkInterface> TalkServiceFixture::Interface(const std::string& DeviceName) {
  if (!TalkInterfaceFactory()) InitTalkInterfaceServer();
  auto talk = TalkInterfaceFactory()->CreateTalkInterface(DeviceName);
  talk->OnResponse = [this](TTalkInterface*) { ++Responses; };
  return talk;
}

void TalkServiceFixture::Await(const std::function<void()>& Command) {
  // Read before the command runs, so that an answer arriving during the command still counts. An
  // answer to any other interface of the fixture ends the wait too.
  const int before = Responses;
  Command();
  EXPECT_TRUE(StepUntil([&] { return Responses > before; }));
}
